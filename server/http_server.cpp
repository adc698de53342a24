#include "server/http_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

/// A value fit for one log line: printable ASCII, other bytes as \xNN, at most 200 bytes.
std::string loggable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text.substr(0, 200)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return text.size() > 200 ? out + "..." : out;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

struct AtomicCounters {
  std::atomic<std::uint64_t> accepted{0};
  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::uint64_t> closedIdle{0};
  std::atomic<std::uint64_t> closedSlow{0};
  std::atomic<std::uint64_t> refusedBusy{0};
  std::atomic<std::uint64_t> refusedHeaders{0};
  std::atomic<std::uint64_t> refusedBroken{0};

  HttpCounters read() const {
    return {accepted.load(),    requests.load(),       closedIdle.load(),   closedSlow.load(),
            refusedBusy.load(), refusedHeaders.load(), refusedBroken.load()};
  }
};

Reply plainRefusal(int status, std::string_view detail) {
  Reply r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = std::string(detail) + "\n";
  return r;
}

class Connection;

} // namespace

struct HttpServer::State {
  State(Handler h, Refusal r, std::FILE* l, HttpLimits lim)
      : handler(std::move(h)), refusal(r ? std::move(r) : Refusal(plainRefusal)), log(l),
        limits(lim), contexts(makeContexts(lim.workers)) {
    for (auto& context : contexts)
      work.emplace_back(context->get_executor());
  }

  // The contexts go with their connections' last handlers, which must then post nothing more.
  ~State() { closing = true; }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  /// One single-threaded context per thread: a connection lives on one of them and runs its
  /// handler there, so a reply needs no hand-over between threads; storage that blocks holds up
  /// only the connections of that one thread, and a slow client holds up none.
  static std::vector<std::unique_ptr<asio::io_context>> makeContexts(int threads) {
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (int i = 0; i < std::max(threads, 1); ++i)
      out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }

  void accept();
  void beginStop();
  void forget(Connection* connection) noexcept;
  void finish();
  void logLine(const std::string& line);
  void reportConnections(bool always);
  void scheduleReport();
  asio::io_context& main() { return *contexts.front(); }

  Handler handler;
  Refusal refusal;
  std::FILE* log;
  HttpLimits limits;
  AtomicCounters counters;
  HttpCounters reported;
  std::atomic<bool> stopping{false};
  std::atomic<bool> closing{false};
  // Every open connection, for the shutdown; connections of all threads, hence the lock.
  // Declared before the contexts, whose destruction ends the connections still open, which
  // then take themselves out of this map.
  std::mutex connectionsMutex;
  std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::size_t nextContext = 0; ///< on the main context only
  tcp::acceptor acceptor{main()};
  asio::steady_timer retryAccept{main()};
  asio::steady_timer grace{main()};
  asio::steady_timer report{main()};
  std::mutex logMutex;
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
public:
  Connection(HttpServer::State& state, tcp::socket socket)
      : state_(state), stream_(std::move(socket)),
        buffer_(state.limits.maxRequestLine + state.limits.maxHeaderBytes + 1024) {
    boost::system::error_code ec;
    const tcp::endpoint remote = stream_.socket().remote_endpoint(ec);
    if (!ec)
      remote_ = remote.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Connection() { state_.forget(this); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start() { waitForRequest(); }
  /// The thread's context this connection lives on.
  auto executor() { return stream_.get_executor(); }

  /// At shutdown: a connection that is not answering a request is closed now; one that is
  /// closes once its reply is written.
  void stopSoon() {
    if (!answering_)
      close();
  }

  void close() {
    boost::system::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

private:
  void waitForRequest() {
    if (state_.stopping) {
      close();
      return;
    }
    if (buffer_.size() > 0) {
      readHead(); // a pipelined request is already here
      return;
    }
    // Waiting costs nothing but a timer; the head's own deadline starts at its first byte.
    stream_.expires_after(state_.limits.idleTimeout);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec == beast::error::timeout)
                                ++self->state_.counters.closedIdle;
                              if (ec) {
                                self->close();
                                return;
                              }
                              self->buffer_.commit(n);
                              self->readHead();
                            });
  }

  void readHead() {
    parser_.emplace();
    parser_->header_limit(
        static_cast<std::uint32_t>(state_.limits.maxRequestLine + state_.limits.maxHeaderBytes));
    stream_.expires_after(state_.limits.headDeadline);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
  }

  /// Whether the bytes read so far hold a request line longer than the limit.
  bool requestLineTooLong() const {
    const auto* data = static_cast<const char*>(buffer_.cdata().data());
    const std::string_view bytes(data, buffer_.size());
    const std::size_t end = bytes.find("\r\n");
    return (end == std::string_view::npos ? bytes.size() : end) > state_.limits.maxRequestLine;
  }

  void onHead(beast::error_code ec) {
    if (ec == beast::error::timeout) {
      ++state_.counters.closedSlow;
      close();
      return;
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      ++state_.counters.refusedHeaders;
      const bool lineTooLong = requestLineTooLong();
      refuse(lineTooLong ? 414 : 431,
             lineTooLong ? "The address is longer than this server reads."
                         : "The request's header lines are more than this server reads.");
      return;
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      close();
      return;
    }
    if (ec) {
      ++state_.counters.refusedBroken;
      refuse(400, "The request could not be read.");
      return;
    }
    const auto& head = parser_->get();
    std::size_t lines = 0;
    std::size_t bytes = 0;
    for (const auto& field : head) {
      ++lines;
      bytes += field.name_string().size() + field.value().size() + 4;
    }
    if (lines > state_.limits.maxHeaderLines || bytes > state_.limits.maxHeaderBytes) {
      ++state_.counters.refusedHeaders;
      refuse(431, "The request's header lines are more than this server reads.", true);
      return;
    }
    const bool readOnly = head.method() == http::verb::get || head.method() == http::verb::head;
    const bool framed = head.find(http::field::transfer_encoding) != head.end() ||
                        (parser_->content_length() && *parser_->content_length() > 0);
    // A body on a GET would be read as the next request by whoever parses it differently
    // (a proxy in front of us): refuse it and end the connection.
    if (readOnly && framed) {
      ++state_.counters.refusedBroken;
      refuse(400, "A request that only reads must not carry a body.", true);
      return;
    }
    // Nothing here reads a body, so a request with one is answered and the connection ends
    // rather than its body being taken for the next request.
    keepAlive_ = head.keep_alive() && !framed;
    answer();
  }

  /// Keeps what the log line and the reply need of the head just read.
  void takeHead() {
    const auto& head = parser_->get();
    method_ = std::string(head.method_string());
    target_ = std::string(head.target());
  }

  void answer() {
    takeHead();
    const auto& head = parser_->get();
    version_ = head.version();
    answering_ = true;
    ++state_.counters.requests;
    // The handler runs here, on this connection's thread; it may block on storage, which holds
    // up only the connections of this thread, never a thread per client.
    Reply reply;
    try {
      const auto field = [&](http::field name) {
        const beast::string_view value = head[name];
        return std::string_view(value.data(), value.size());
      };
      reply = state_.handler(
          {method_, target_, remote_, field(http::field::host), field(http::field::authorization)});
    } catch (...) {
      // Never the exception's text: it may say what a client should not learn.
      reply = state_.refusal(500, "The server could not answer this request.");
      reply.note = "failed";
    }
    write(std::move(reply));
  }

  void refuse(int status, std::string_view detail, bool head = false) {
    if (head) {
      takeHead();
    } else {
      method_.clear();
      target_.clear();
    }
    version_ = 11;
    keepAlive_ = false;
    answering_ = true;
    write(state_.refusal(status, detail));
  }

  void write(Reply reply) {
    response_ = {};
    response_.version(version_);
    response_.result(static_cast<unsigned>(reply.status));
    response_.set(http::field::content_type, reply.contentType);
    for (const auto& [name, value] : reply.headers)
      response_.set(name, value);
    const bool head = method_ == "HEAD";
    response_.body() = std::move(reply.body);
    response_.keep_alive(keepAlive_ && !state_.stopping);
    response_.prepare_payload();
    const std::size_t size = response_.body().size();
    if (head)
      response_.body().clear(); // the length stays that of the page a GET would get
    logRequest(response_.result_int(), size, reply.note);
    stream_.expires_after(state_.limits.writeDeadline);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->answering_ = false;
                        if (ec == beast::error::timeout)
                          ++self->state_.counters.closedSlow;
                        if (ec || !self->response_.keep_alive()) {
                          self->close();
                          return;
                        }
                        self->waitForRequest();
                      });
  }

  void logRequest(unsigned status, std::size_t size, const std::string& note) {
    if (!state_.log)
      return;
    const std::string path = target_.substr(0, target_.find('?'));
    char tail[64];
    std::snprintf(tail, sizeof tail, " %u %zu", status, size);
    state_.logLine(timestamp() + " " + loggable(remote_) + " " +
                   loggable(method_.empty() ? "-" : method_) + " " +
                   loggable(path.empty() ? "-" : path) + tail + (note.empty() ? "" : " ") + note);
  }

  HttpServer::State& state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  std::string remote_;
  std::string method_;
  std::string target_;
  unsigned version_ = 11;
  bool keepAlive_ = false;
  bool answering_ = false;
};

} // namespace

void HttpServer::State::accept() {
  asio::io_context& context = *contexts[nextContext];
  nextContext = (nextContext + 1) % contexts.size();
  acceptor.async_accept(context, [this, &context](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (stopping || ec == asio::error::operation_aborted)
        return;
      // Out of descriptors, most likely: try again shortly rather than spin.
      retryAccept.expires_after(std::chrono::milliseconds(50));
      retryAccept.async_wait([this](beast::error_code waited) {
        if (!waited && !stopping)
          accept();
      });
      return;
    }
    ++counters.accepted;
    std::unique_lock lock(connectionsMutex);
    if (connections.size() >= limits.maxConnections) {
      lock.unlock();
      ++counters.refusedBusy;
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      auto connection = std::make_shared<Connection>(*this, std::move(socket));
      connections.emplace(connection.get(), connection);
      lock.unlock();
      asio::post(context, [connection] { connection->start(); });
    }
    accept();
  });
}

void HttpServer::State::forget(Connection* connection) noexcept {
  bool last = false;
  {
    std::lock_guard lock(connectionsMutex);
    connections.erase(connection);
    last = stopping && connections.empty();
  }
  if (last && !closing) {
    try {
      asio::post(main(), [this] { finish(); });
    } catch (...) {
      // The contexts are going away already.
    }
  }
}

void HttpServer::State::finish() {
  // Nothing is left to wait for: the contexts end once their last handlers have run.
  grace.cancel();
  report.cancel();
  retryAccept.cancel();
  work.clear();
}

void HttpServer::State::beginStop() {
  if (stopping.exchange(true))
    return;
  beast::error_code ignored;
  acceptor.close(ignored);
  retryAccept.cancel();
  report.cancel();
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(connectionsMutex);
    for (const auto& [raw, weak] : connections) {
      if (auto c = weak.lock())
        open.push_back(std::move(c));
    }
  }
  if (open.empty()) {
    finish();
    return;
  }
  // Each connection is closed on its own thread: one waiting for a request at once, one
  // answering once its reply is written.
  for (auto& c : open)
    asio::post(c->executor(), [c] { c->stopSoon(); });
  open.clear();
  grace.expires_after(limits.stopGrace);
  grace.async_wait([this](beast::error_code ec) {
    if (ec)
      return;
    for (auto& context : contexts)
      context->stop();
  });
}

void HttpServer::State::logLine(const std::string& line) {
  std::lock_guard lock(logMutex);
  std::fprintf(log, "%s\n", line.c_str());
  std::fflush(log);
}

void HttpServer::State::reportConnections(bool always) {
  const HttpCounters now = counters.read();
  if (!log ||
      (!always && now.closedIdle == reported.closedIdle && now.closedSlow == reported.closedSlow &&
       now.refusedBusy == reported.refusedBusy && now.refusedHeaders == reported.refusedHeaders &&
       now.refusedBroken == reported.refusedBroken))
    return;
  reported = now;
  char line[256];
  std::snprintf(line, sizeof line,
                " connections: %llu accepted, %llu requests, %llu closed idle, %llu closed too "
                "slow, %llu refused while busy, %llu refused headers, %llu refused unreadable",
                static_cast<unsigned long long>(now.accepted),
                static_cast<unsigned long long>(now.requests),
                static_cast<unsigned long long>(now.closedIdle),
                static_cast<unsigned long long>(now.closedSlow),
                static_cast<unsigned long long>(now.refusedBusy),
                static_cast<unsigned long long>(now.refusedHeaders),
                static_cast<unsigned long long>(now.refusedBroken));
  logLine(timestamp() + line);
}

void HttpServer::State::scheduleReport() {
  // Closed and refused connections are counted in a line a minute, not one line each: a
  // flood of slow clients must not also flood the log.
  report.expires_after(std::chrono::seconds(60));
  report.async_wait([this](beast::error_code ec) {
    if (ec || stopping)
      return;
    reportConnections(false);
    scheduleReport();
  });
}

bool parseListenAddress(const std::string& text, ListenAddress& out) {
  std::string host;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon)
      return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty() || port.empty() || port.size() > 5)
    return false;
  int value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535)
    return false;
  out = {host, value};
  return true;
}

std::string formatListenAddress(const ListenAddress& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

HttpServer::HttpServer(Handler handler, Refusal refusal, std::FILE* log, HttpLimits limits)
    : state_(std::make_unique<State>(std::move(handler), std::move(refusal), log, limits)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const ListenAddress& address, std::string& error) {
  beast::error_code ec;
  const asio::ip::address ip = asio::ip::make_address(address.host, ec);
  if (ec) {
    error = "not a numeric IP address";
    return false;
  }
  const tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port));
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR lets a restarted server bind while old connections linger in TIME_WAIT; on
  // Linux it never lets two sockets listen on one port (SO_REUSEPORT would, and is not set).
  if (!ec)
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec)
    acceptor.bind(endpoint, ec);
  if (!ec)
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec == asio::error::address_in_use ? "address in use" : ec.message();
    beast::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  port_ = acceptor.local_endpoint().port();
  return true;
}

bool HttpServer::run() {
  State& s = *state_;
  if (!s.acceptor.is_open())
    return false;
  s.accept();
  s.scheduleReport();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < s.contexts.size(); ++i)
    threads.emplace_back([&s, i] { s.contexts[i]->run(); });
  s.main().run();
  for (std::thread& t : threads)
    t.join();
  s.reportConnections(true);
  return true;
}

void HttpServer::stop() {
  asio::post(state_->main(), [s = state_.get()] { s->beginStop(); });
}

HttpCounters HttpServer::counters() const {
  return state_->counters.read();
}

} // namespace server
