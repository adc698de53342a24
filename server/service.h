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
//   exchange.h    the request and reply values the HTTP side and the service share
//   http_server.h the HTTP side (Boost.Beast): connections, their deadlines and limits, the
//                 request log, shutdown
#pragma once

#include "server/exchange.h"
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
  /// The bearer token /api/items asks for; empty: there is no such page (404). The page shows
  /// every answer key, so it is for bank authors only.
  std::string itemsToken;
  /// The Host values this server answers (compared without case); empty: any. A server on a
  /// loopback address names its own here, so a page of another site that a browser reaches
  /// through a DNS name rebound to 127.0.0.1 gets nothing.
  std::vector<std::string> allowedHosts;
  /// The secret of the candidate's own server; not empty: GET /.korvat/owner?nonce=HEX
  /// answers ownerProof(secret, nonce), so the program can tell its own server from another
  /// listener on the port.
  std::string ownerSecret;
};

/// The path of the owner check.
inline constexpr std::string_view kOwnerPath = "/.korvat/owner";

/// Hex HMAC-SHA256 of "korvat-owner " + `nonce` under `secret`.
std::string ownerProof(std::string_view secret, std::string_view nonce);

/// A refused request's page (400, 414, 431, 500), with the security headers.
Reply refusalPage(int status, std::string_view detail);

/// Headers every reply carries: a Content-Security-Policy that allows no script and no
/// outside resource, and no caching of pages that hold scores.
const std::vector<std::pair<std::string, std::string>>& securityHeaders();

class Service {
public:
  Service(Storage& storage, ServiceOptions options);

  /// Sets the Host values answered (see ServiceOptions::allowedHosts); before serving only.
  void allowHosts(std::vector<std::string> hosts) { options_.allowedHosts = std::move(hosts); }

  /// Answers one request, the security headers included. `now` is the time it arrived.
  Reply handle(const Request& request, std::chrono::system_clock::time_point now,
               RateLimiter::Clock::time_point steadyNow = RateLimiter::Clock::now());

private:
  Reply route(const Request& request, std::chrono::system_clock::time_point now,
              RateLimiter::Clock::time_point steadyNow);
  Reply upload(std::string_view query, std::int64_t now);
  Reply compare(std::string_view query, std::int64_t now);
  Reply items(std::string_view query);

  Storage& storage_;
  ServiceOptions options_;
  RateLimiter limiter_;
};

} // namespace server
