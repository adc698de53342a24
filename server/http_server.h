// The HTTP side of korvat-server: cpp-httplib listens, every request goes to the Service,
// one log line is written per request (the path, never the query's values).
#pragma once

#include "server/service.h"

#include <cstdio>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace server {

/// A listening address, "HOST:PORT" or "[IPv6]:PORT".
struct ListenAddress {
  std::string host;
  int port = 0;
};

/// Reads "HOST:PORT" or "[IPv6]:PORT" (port 0: any free port); false when malformed.
bool parseListenAddress(const std::string& text, ListenAddress& out);

class HttpServer {
public:
  /// `log` receives one line per request (null: no log).
  HttpServer(Service& service, std::FILE* log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Binds the address; false (with errno's reason in `error`) when it cannot.
  bool bind(const ListenAddress& address, std::string& error);
  /// The port bound (the real one when 0 was asked for).
  int port() const { return port_; }
  /// Serves until stop(); requests under way when it is called are finished first.
  bool run();
  /// Safe from any thread.
  void stop();

private:
  Service& service_;
  std::FILE* log_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
};

} // namespace server
