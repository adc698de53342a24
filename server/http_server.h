// The HTTP side of our servers, on Boost.Beast: it accepts connections, reads each request's
// head under a deadline and within size limits, hands the request to a handler on the thread
// the connection lives on, writes the reply and writes one log line per request (the path,
// never the query's values). No thread waits on a client: a slow or idle connection costs a
// socket and a timer, and is closed when its time is up.
#pragma once

#include "server/exchange.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server {

/// A listening address, "HOST:PORT" or "[IPv6]:PORT".
struct ListenAddress {
  std::string host;
  int port = 0;
};

/// Reads "HOST:PORT" or "[IPv6]:PORT" (port 0: any free port); false when malformed.
bool parseListenAddress(const std::string& text, ListenAddress& out);

/// "HOST:PORT", with brackets round an IPv6 host.
std::string formatListenAddress(const ListenAddress& address);

struct HttpLimits {
  /// From a request's first byte to the end of its head.
  std::chrono::milliseconds headDeadline{5000};
  /// How long a connection may wait for its next request (its first one included).
  std::chrono::milliseconds idleTimeout{5000};
  /// How long the client may take to read a reply.
  std::chrono::milliseconds writeDeadline{10000};
  /// The request line may be this long (an upload's answers ride in its query).
  std::size_t maxRequestLine = std::size_t{64} * 1024 + 64;
  /// The header lines after the request line, in bytes and in number.
  std::size_t maxHeaderBytes = std::size_t{16} * 1024;
  std::size_t maxHeaderLines = 64;
  /// Open connections at most; more are closed as soon as they are accepted.
  std::size_t maxConnections = 2000;
  /// Threads, each serving its share of the connections and running their handler there
  /// (storage may block one; clients never do).
  int workers = 4;
  /// After stop(), requests under way get this long to finish before every connection closes.
  std::chrono::milliseconds stopGrace{3000};
};

/// What the server did with connections, for its log and for tests.
struct HttpCounters {
  std::uint64_t accepted = 0;
  std::uint64_t requests = 0;
  std::uint64_t closedIdle = 0;     ///< waited longer than the idle timeout for a request
  std::uint64_t closedSlow = 0;     ///< sent a head, or read a reply, slower than its deadline
  std::uint64_t refusedBusy = 0;    ///< came while maxConnections were open
  std::uint64_t refusedHeaders = 0; ///< a head past the limits (414, 431)
  std::uint64_t refusedBroken = 0;  ///< a head that could not be read, or a GET with a body (400)
};

class HttpServer {
public:
  using Handler = std::function<Reply(const Request&)>;
  /// The page for a request refused before it reached the handler (400, 414, 431, 500).
  using Refusal = std::function<Reply(int status, std::string_view detail)>;

  /// `handler` answers every request that got through the limits (from several threads at
  /// once); `refusal` (null: a line of plain text) the others; `log` receives one line per
  /// request (null: no log).
  HttpServer(Handler handler, Refusal refusal, std::FILE* log, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Binds the address; false, with the reason in `error`, when it cannot. An address another
  /// socket listens on is refused ("address in use"), never shared.
  bool bind(const ListenAddress& address, std::string& error);
  /// The port bound (the real one when 0 was asked for).
  int port() const { return port_; }
  /// Serves until stop(); returns after every connection has closed.
  bool run();
  /// Safe from any thread: stops accepting, lets requests under way finish within the grace
  /// time, closes every connection.
  void stop();

  HttpCounters counters() const;

  /// What a connection shares with its server; opaque outside the implementation.
  struct State;

private:
  std::unique_ptr<State> state_;
  int port_ = 0;
};

} // namespace server
