// server/: korvat-server, the results web server the desktop program opens in the browser.
//
// The program sends two addresses after a test: the answer upload (/php/DiagData.php) and
// the score comparison (/php/Vantrelcompare.php); it also opens /order.htm. Bank authors read
// the item statistics at /api/items. Here:
//   query.h       reads the two queries strictly (percent-decoding, ranges, key set)
//   statistics.h  distributions per measure: mean, percentile rank, histogram bins
//   storage.h     the storage interface; sqlite_storage.h its SQLite file, postgres_storage.h
//                 a PostgreSQL database (over postgres_connection.h, libpq)
//   reference.h   the simulated reference population shown while few real scores exist
//   pages.h       the HTML pages with inline SVG charts
//   rate_limit.h  a token bucket per client address
//   items.h       item statistics for bank authors (/api/items)
//   service.h     (this file) a request in, a reply out: routing, limits, storing, pages
//   http_server.h the HTTP side (cpp-httplib): listening, the request log, shutdown
#pragma once

#include "server/rate_limit.h"
#include "server/statistics.h"
#include "server/storage.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct ServiceOptions {
  /// The order page's HTML; empty for the built-in one.
  std::string orderPage;
  /// The simulated population, shown while fewer than kRealScoresEnough real scores exist.
  std::optional<Distributions> simulated;
  /// Uploads and comparisons a minute per client address (0: no limit), and the burst.
  int perMinute = 30;
  int burst = 30;
  /// A score line that comes again within this time is stored once.
  std::chrono::seconds sameScoreWindow{600};
  /// The item statistics list only question codes answered at least this often.
  std::int64_t itemsMinResponses = 30;
};

struct Request {
  std::string_view method;
  std::string_view target; ///< path and query, as sent
  std::string_view remoteAddress;
};

struct Reply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  /// For the request log: what was done (never the values sent).
  std::string note;
};

/// Headers every reply carries: a Content-Security-Policy that allows no script and no
/// outside resource, and no caching of pages that hold scores.
const std::vector<std::pair<std::string, std::string>>& securityHeaders();

class Service {
public:
  Service(Storage& storage, ServiceOptions options);

  /// Answers one request. `now` is the time the request arrived.
  Reply handle(const Request& request, std::chrono::system_clock::time_point now,
               RateLimiter::Clock::time_point steadyNow = RateLimiter::Clock::now());

private:
  Reply upload(std::string_view query, std::int64_t now);
  Reply compare(std::string_view query, std::int64_t now);
  Reply items(std::string_view query);

  Storage& storage_;
  ServiceOptions options_;
  RateLimiter limiter_;
};

} // namespace server
