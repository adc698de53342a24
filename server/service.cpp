#include "server/service.h"

#include "server/pages.h"
#include "server/query.h"

namespace server {
namespace {

Reply error(int status, const std::string& detail, std::string note) {
  Reply r;
  r.status = status;
  r.body = errorPage(status, detail);
  r.note = std::move(note);
  return r;
}

Reply badQuery(const QueryError& e) {
  const std::string where = e.key().empty() ? "The address" : "Key " + e.key();
  return error(400, where + ": " + e.what(),
               "refused" + (e.key().empty() ? std::string() : " at " + e.key()));
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'unsafe-inline'; img-src 'none'; base-uri 'none'; "
       "form-action 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  };
  return headers;
}

Service::Service(Storage& storage, ServiceOptions options)
    : storage_(storage), options_(std::move(options)),
      limiter_(options_.perMinute, options_.burst) {}

Reply Service::handle(const Request& request, std::chrono::system_clock::time_point now,
                      RateLimiter::Clock::time_point steadyNow) {
  if (request.target.size() > kMaxTargetBytes) {
    return error(414, "The address is longer than " + std::to_string(kMaxTargetBytes) + " bytes.",
                 "too long");
  }
  const std::size_t q = request.target.find('?');
  const std::string_view path = request.target.substr(0, q);
  const std::string_view query = queryOf(request.target);
  const bool upload = path == "/php/DiagData.php";
  const bool compare = path == "/php/Vantrelcompare.php";
  const bool order = path == "/order.htm";
  const bool items = path == "/api/items";
  if (!upload && !compare && !order && !items)
    return error(404, "There is no page at this address.", "no such page");
  // HEAD is answered only where nothing is stored: the library answers it as GET.
  const bool head = request.method == "HEAD" && order;
  if (request.method != "GET" && !head) {
    Reply r = error(405, "This page is only read (GET).", "method");
    r.headers.emplace_back("Allow", "GET");
    return r;
  }
  if (order) {
    Reply r;
    r.body = options_.orderPage.empty() ? defaultOrderPage() : options_.orderPage;
    r.note = "order page";
    return r;
  }
  const std::string address(request.remoteAddress);
  if (!limiter_.allow(address, steadyNow)) {
    Reply r = error(429, "Too many requests from your address. Please wait a minute and try again.",
                    "rate limited");
    r.headers.emplace_back("Retry-After", std::to_string(limiter_.retryAfter(address, steadyNow)));
    return r;
  }
  const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  try {
    if (items)
      return this->items(query);
    return upload ? this->upload(query, seconds) : this->compare(query, seconds);
  } catch (const QueryError& e) {
    return badQuery(e);
  } catch (const StorageError& e) {
    return error(500, "The results could not be stored or read. Please try again later.",
                 std::string("storage: ") + e.what());
  }
}

Reply Service::upload(std::string_view query, std::int64_t now) {
  const Upload upload = parseUpload(query);
  const bool stored = storage_.addUpload(upload, now);
  Reply r;
  r.body = receivedPage(upload.answers.size(), stored);
  r.note = (stored ? "upload stored, " : "upload already stored, ") +
           std::to_string(upload.answers.size()) + " answers";
  return r;
}

Reply Service::compare(std::string_view query, std::int64_t now) {
  const ScoreLine line = parseScoreLine(query);
  const bool stored = storage_.addScore(line, now, now - options_.sameScoreWindow.count());
  const Distributions real = storage_.distributions();
  const bool showSimulated =
      options_.simulated.has_value() && real.candidates() < kRealScoresEnough;
  Reply r;
  r.body = comparisonPage(line, real, showSimulated ? &*options_.simulated : nullptr);
  r.note = std::string(stored ? "score stored" : "score already stored") + ", compared with " +
           std::to_string(real.candidates()) + (showSimulated ? " and the simulated" : "");
  return r;
}

Reply Service::items(std::string_view query) {
  const bool csv = parseItemsQuery(query);
  const std::vector<ItemStatistics> stats =
      itemStatistics(storage_.itemTotals(options_.itemsMinResponses));
  Reply r;
  if (csv) {
    r.contentType = "text/csv; charset=utf-8";
    r.body = itemsCsv(stats);
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"items.csv\"");
  } else {
    r.contentType = "application/json";
    r.body = itemsJson(stats, options_.itemsMinResponses);
  }
  r.note = "item statistics, " + std::to_string(stats.size()) + " codes";
  return r;
}

} // namespace server
