// One request in, one reply out: what the HTTP layer hands a handler and takes back. The
// pages and the storage see only these values, never a connection.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct Request {
  std::string_view method;
  std::string_view target; ///< path and query, as sent
  std::string_view remoteAddress;
  std::string_view host;          ///< the Host header, empty when none was sent
  std::string_view authorization; ///< the Authorization header, empty when none was sent
};

struct Reply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  /// For the request log: what was done (never the values sent).
  std::string note;
};

} // namespace server
