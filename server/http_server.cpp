#include "server/http_server.h"

#include "server/pages.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <httplib.h>
#include <utility>

namespace server {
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

// The service's note on the request a worker thread is answering, for its log line: the
// library calls the logger on the same thread right after the reply is written.
thread_local std::string currentNote;

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

void fill(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  for (const auto& [name, value] : securityHeaders())
    res.set_header(name, value);
  for (const auto& [name, value] : reply.headers)
    res.set_header(name, value);
  res.set_content(reply.body, reply.contentType.c_str());
}

} // namespace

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

HttpServer::HttpServer(Service& service, std::FILE* log)
    : service_(service), log_(log), http_(std::make_unique<httplib::Server>()) {
  // Everything goes through the service, which routes itself: cpp-httplib's own routes would
  // answer HEAD as GET, which would store.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const Reply reply = service_.handle({req.method, req.target, req.remote_addr},
                                        std::chrono::system_clock::now());
    fill(res, reply);
    currentNote = reply.note;
    return httplib::Server::HandlerResponse::Handled;
  });
  // Requests the library refuses before routing (a broken request line, an address longer
  // than it reads) get a page of ours too.
  http_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                   httplib::Response& res) {
    if (!res.body.empty())
      return httplib::Server::HandlerResponse::Unhandled;
    Reply reply;
    reply.status = res.status;
    reply.body = errorPage(res.status, res.status == 414 ? "The address is longer than this server "
                                                           "reads."
                                                         : "The request could not be read.");
    fill(res, reply);
    return httplib::Server::HandlerResponse::Handled;
  }));
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const std::string note = std::exchange(currentNote, std::string());
    if (!log_)
      return;
    std::fprintf(log_, "%s %s %s %s %d %zu%s%s\n", timestamp().c_str(),
                 loggable(req.remote_addr).c_str(), loggable(req.method).c_str(),
                 loggable(req.path).c_str(), res.status, res.body.size(), note.empty() ? "" : " ",
                 note.c_str());
    std::fflush(log_);
  });
  // Headers and body go out as separate writes; without this each reply waits for the
  // client's delayed acknowledgement.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(100);
  http_->set_read_timeout(5);
  http_->set_write_timeout(5);
  http_->set_payload_max_length(64 * 1024);
}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const ListenAddress& address, std::string& error) {
  errno = 0;
  if (address.port == 0) {
    port_ = http_->bind_to_any_port(address.host);
    if (port_ > 0)
      return true;
  } else if (http_->bind_to_port(address.host, address.port)) {
    port_ = address.port;
    return true;
  }
  error = errno ? std::strerror(errno) : "the address cannot be used";
  return false;
}

bool HttpServer::run() {
  return http_->listen_after_bind();
}

void HttpServer::stop() {
  http_->stop();
}

} // namespace server
