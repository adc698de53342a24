/*
 * Turns one parsed request into a reply. handle calls route, then puts the security headers in
 * front of whatever headers route added. route refuses by Host, target length, path, method, owner
 * nonce, bearer token and per-address rate, in that order. Only after those checks do upload,
 * compare or items read the query and reach storage_, and route turns their QueryError and
 * StorageError into 400 and 500 pages. refusalPage builds its reply without handle, so it appends
 * the security headers itself.
 */
#include "server/service.h"

#include "server/pages.h"
#include "server/query.h"

#include <algorithm>
#include <cctype>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace server {
namespace {

// Builds a refusal from a status, an errorPage body with the detail, and a short note. Headers
// stay empty so callers can add their own, such as Allow or Retry-After.
Reply error(int status, const std::string& detail, std::string note) {
  Reply r;
  r.status = status;
  r.body = errorPage(status, detail);
  r.note = std::move(note);
  return r;
}

Reply badQuery(const QueryError& e) {
  // An empty key means the whole address was refused. The key "sc" gives the detail "Key sc: …"
  // and the note "refused at sc". No key gives "The address: …" and the note "refused".
  const std::string where = e.key().empty() ? "The address" : "Key " + e.key();
  return error(400, where + ": " + e.what(),
               "refused" + (e.key().empty() ? std::string() : " at " + e.key()));
}

bool sameText(std::string_view a, std::string_view b) {
  // Case-insensitive equality. The size test comes first so std::equal stays within b, and the
  // cast to unsigned char keeps std::tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

/// Compares in a time that does not depend on where the two differ.
bool sameSecret(std::string_view given, std::string_view secret) {
  // An empty secret never matches, so an empty token can't pass. Unequal sizes return at once, so
  // only the lengths, not the contents, change how long this takes.
  if (given.size() != secret.size() || secret.empty())
    return false;
  return CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

std::string_view bearerToken(std::string_view authorization) {
  // The scheme is matched without case, so "bearer abc" yields "abc". A header of only "Bearer "
  // or shorter, or one with another scheme, yields an empty view, which sameSecret rejects.
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() <= kScheme.size() ||
      !sameText(authorization.substr(0, kScheme.size()), kScheme))
    return {};
  return authorization.substr(kScheme.size());
}

Reply ownerCheck(std::string_view query, const std::string& secret) {
  constexpr std::string_view kKey = "nonce=";
  // The query must begin with nonce=, and the nonce is everything after it. A second parameter, as
  // in "nonce=…&x=1", therefore fails the hex test.
  const std::string_view nonce =
      query.substr(0, kKey.size()) == kKey ? query.substr(kKey.size()) : std::string_view();
  const bool hex = std::all_of(nonce.begin(), nonce.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  // Only lowercase hex of 32 to 128 digits passes. A query without nonce= gives an empty nonce and
  // so a 400.
  if (nonce.size() < 32 || nonce.size() > 128 || !hex)
    return error(400, "Expected nonce= and 32 to 128 hex digits.", "owner check refused");
  Reply r;
  // The body is the bare proof as plain text: 64 hex digits for SHA-256.
  r.contentType = "text/plain; charset=utf-8";
  r.body = ownerProof(secret, nonce);
  r.note = "owner check";
  return r;
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
  // Built once on the first call and returned by reference to both handle and refusalPage.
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

// limiter_ reads options_, not the moved-from options. This works only because options_ is
// declared before limiter_.
Service::Service(Storage& storage, ServiceOptions options)
    : storage_(storage), options_(std::move(options)),
      limiter_(options_.perMinute, options_.burst) {}

Reply refusalPage(int status, std::string_view detail) {
  // This reply never passes through handle, so the security headers are appended here. The note is
  // always "refused".
  Reply r = error(status, std::string(detail), "refused");
  for (const auto& header : securityHeaders())
    r.headers.push_back(header);
  return r;
}

std::string ownerProof(std::string_view secret, std::string_view nonce) {
  const std::string message = "korvat-owner " + std::string(nonce);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  // Each digest byte becomes two lowercase hex digits, high nibble first: byte 0x3c gives "3c".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

Reply Service::handle(const Request& request, std::chrono::system_clock::time_point now,
                      RateLimiter::Clock::time_point steadyNow) {
  Reply reply = route(request, now, steadyNow);
  // Inserted at the front, so the security headers come before any that route added, such as Allow
  // or Retry-After.
  reply.headers.insert(reply.headers.begin(), securityHeaders().begin(), securityHeaders().end());
  return reply;
}

Reply Service::route(const Request& request, std::chrono::system_clock::time_point now,
                     RateLimiter::Clock::time_point steadyNow) {
  // An empty list answers any Host. Otherwise a Host such as "Example.COM" matches "example.com",
  // and a mismatch is refused before any other check.
  if (!options_.allowedHosts.empty() &&
      std::none_of(options_.allowedHosts.begin(), options_.allowedHosts.end(),
                   [&](const std::string& host) { return sameText(host, request.host); })) {
    return error(421, "This server answers only requests addressed to its own address.",
                 "refused host");
  }
  if (request.target.size() > kMaxTargetBytes) {
    return error(414, "The address is longer than " + std::to_string(kMaxTargetBytes) + " bytes.",
                 "too long");
  }
  // With no '?', q is npos and substr keeps the whole target as the path.
  const std::size_t q = request.target.find('?');
  const std::string_view path = request.target.substr(0, q);
  const std::string_view query = queryOf(request.target);
  const bool upload = path == "/php/DiagData.php";
  const bool compare = path == "/php/Vantrelcompare.php";
  const bool order = path == "/order.htm";
  // An empty token or an empty owner secret turns that page off: its path falls through to the 404
  // below.
  const bool items = path == "/api/items" && !options_.itemsToken.empty();
  const bool owner = path == kOwnerPath && !options_.ownerSecret.empty();
  if (!upload && !compare && !order && !items && !owner)
    return error(404, "There is no page at this address.", "no such page");
  // HEAD is answered only where nothing is stored.
  const bool head = request.method == "HEAD" && order;
  // HEAD passes only for the order page; every other method or page gets a 405 whose Allow names
  // GET alone.
  if (request.method != "GET" && !head) {
    Reply r = error(405, "This page is only read (GET).", "method");
    r.headers.emplace_back("Allow", "GET");
    return r;
  }
  // The owner check is answered before the limiter and storage, so it never uses up the address's
  // tokens.
  if (owner)
    return ownerCheck(query, options_.ownerSecret);
  // A missing, malformed or wrong token all give the same 401 with a Bearer challenge.
  if (items && !sameSecret(bearerToken(request.authorization), options_.itemsToken)) {
    Reply r = error(401,
                    "The item statistics are for the bank's authors: this page needs their "
                    "token.",
                    "items token refused");
    r.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"korvat items\"");
    return r;
  }
  if (order) {
    Reply r;
    // An empty configured page falls back to the built-in one. The order page is also served
    // before the limiter.
    r.body = options_.orderPage.empty() ? defaultOrderPage() : options_.orderPage;
    r.note = "order page";
    return r;
  }
  const std::string address(request.remoteAddress);
  // Only uploads, comparisons and item statistics reach the limiter, keyed by the client address
  // as text.
  if (!limiter_.allow(address, steadyNow)) {
    Reply r = error(429, "Too many requests from your address. Please wait a minute and try again.",
                    "rate limited");
    r.headers.emplace_back("Retry-After", std::to_string(limiter_.retryAfter(address, steadyNow)));
    return r;
  }
  // Storage gets whole seconds since the system clock's epoch; the steady clock serves only the
  // limiter.
  const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  try {
    if (items)
      return this->items(query);
    // Any exception other than QueryError and StorageError passes up to the caller.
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
  // notBefore is now minus the window. At now 1000 with the default 600 seconds, a line stored at
  // 400 or later is not stored again.
  const bool stored = storage_.addScore(line, now, now - options_.sameScoreWindow.count());
  // The candidate's own score is among those stored (now or within the window before): the
  // comparison is with everyone else's.
  Distributions others = storage_.distributions();
  others.removeOne(line);
  // The simulated population is shown only when it is configured and fewer than kRealScoresEnough
  // other candidates remain after the own line is removed.
  const bool showSimulated =
      options_.simulated.has_value() && others.candidates() < kRealScoresEnough;
  Reply r;
  r.body = comparisonPage(line, others, showSimulated ? &*options_.simulated : nullptr);
  r.note = std::string(stored ? "score stored" : "score already stored") + ", compared with " +
           std::to_string(others.candidates()) + (showSimulated ? " and the simulated" : "");
  return r;
}

Reply Service::items(std::string_view query) {
  // The bool from parseItemsQuery selects CSV when true and JSON otherwise.
  const bool csv = parseItemsQuery(query);
  // Storage leaves out codes answered fewer than itemsMinResponses times; the JSON is also told
  // that threshold.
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
