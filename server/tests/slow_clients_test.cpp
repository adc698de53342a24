// korvat-server against clients that try to wear it down on loopback: slow heads, idle and
// kept-alive connections, floods of header lines, a body on a GET (directly and through the
// nginx set-up the deployment guide gives), pipelined and half-closed requests, a shutdown
// while a client trickles, a second server on the same port. In every case a normal client is
// served meanwhile within 100 ms at the median, and nothing but good requests is stored.
#include "server/sqlite_storage.h"
#include "server/tests/server_process.h"
#include "tests/support/loopback.h"
#include "tests/support/scenario.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using servertest::ServerProcess;

const std::string kUpload = "/php/DiagData.php?tempval=1&testdata=S1,2,3,4,5,";

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// What arrives on `fd` until the server closes it or `timeout` passes; `closed` says which.
std::string readUntilClosed(int fd, std::chrono::milliseconds timeout, bool* closed = nullptr) {
  std::string out;
  const auto deadline = Clock::now() + timeout;
  if (closed)
    *closed = false;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0)
      continue;
    char buffer[8192];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      if (closed)
        *closed = true;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

/// The statuses of the replies in `bytes`, in order.
std::vector<int> statuses(const std::string& bytes) {
  std::vector<int> out;
  for (std::size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos;
       at = bytes.find("HTTP/1.1 ", at + 1))
    out.push_back(std::atoi(bytes.c_str() + at + 9));
  return out;
}

/// A head of `lines` header lines of `bytes` each after the request line of `target`; with
/// `close`, the connection is to end after the reply.
std::string head(const std::string& target, int lines = 0, std::size_t bytes = 40,
                 bool close = false) {
  std::string h = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (close)
    h += "Connection: close\r\n";
  for (int i = 0; i < lines; ++i)
    h += "X-Filler-" + std::to_string(i) + ": " + std::string(bytes, 'f') + "\r\n";
  return h + "\r\n";
}

/// A normal client's median time for a fresh connection's GET of the order page, in ms,
/// sampled while `during` runs (and at least `samples` times).
double medianWhile(int port, const std::function<void()>& during, int samples = 15) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    during();
    done = true;
  });
  std::vector<double> ms;
  while (!done || static_cast<int>(ms.size()) < samples) {
    const auto t0 = Clock::now();
    const int fd = support::connectLoopback(port);
    bool ok = fd >= 0 && sendAll(fd, "GET /order.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Connection: close\r\n\r\n");
    const std::string reply = ok ? readUntilClosed(fd, std::chrono::seconds(30)) : "";
    if (fd >= 0)
      ::close(fd);
    ms.push_back(statuses(reply) == std::vector<int>{200}
                     ? std::chrono::duration<double, std::milli>(Clock::now() - t0).count()
                     : 1e9);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  other.join();
  std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
  return ms[ms.size() / 2];
}

/// The server's resident memory in MB.
double residentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

class SlowClients : public testing::Test {
protected:
  support::TempDir dir;
  fs::path db = dir.path() / "results.sqlite";
  std::int64_t uploads() { return server::SqliteStorage(db).totals().uploads; }
};

TEST_F(SlowClients, SlowHeadsAndIdleConnectionsAreClosedAndStopNobody) {
  ServerProcess server(db, {"--rate-limit", "0"});
  std::vector<int> slow;
  std::vector<int> idle;
  std::vector<int> keptAlive;
  const double median = medianWhile(server.port(), [&] {
    // 200 heads sent a line a second, 50 connections that send nothing, 20 that sent one
    // request, read its reply and keep the connection.
    for (int i = 0; i < 200; ++i) {
      const int fd = support::connectLoopback(server.port());
      ASSERT_GE(fd, 0);
      sendAll(fd, "GET /order.htm HTTP/1.1\r\n");
      slow.push_back(fd);
    }
    for (int i = 0; i < 50; ++i)
      idle.push_back(support::connectLoopback(server.port()));
    for (int i = 0; i < 20; ++i) {
      const int fd = support::connectLoopback(server.port());
      sendAll(fd, head("/order.htm"));
      keptAlive.push_back(fd);
    }
    for (int second = 0; second < 3; ++second) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      for (const int fd : slow)
        sendAll(fd, "X-Slow: " + std::to_string(second) + "\r\n");
    }
  });
  EXPECT_LT(median, 100.0);
  // Every one of them is closed by the server within its deadline (5 s), however it goes on.
  const auto closedBy = [&](std::vector<int>& fds, const char* what) {
    int closed = 0;
    for (const int fd : fds) {
      bool gone = false;
      const std::string bytes = readUntilClosed(fd, std::chrono::seconds(8), &gone);
      closed += gone ? 1 : 0;
      ::close(fd);
      (void)bytes;
    }
    EXPECT_EQ(closed, static_cast<int>(fds.size())) << what;
  };
  closedBy(slow, "slow heads");
  closedBy(idle, "idle connections");
  closedBy(keptAlive, "kept-alive connections");
  EXPECT_EQ(server.stop(), 0);
  // The log counts them rather than writing a line for each.
  const std::string log = server.log();
  EXPECT_NE(log.find("200 closed too slow"), std::string::npos) << log;
  EXPECT_NE(log.find("70 closed idle"), std::string::npos) << log;
}

TEST_F(SlowClients, HeadsPastTheLimitsAreRefusedAndCostNoMemory) {
  ServerProcess server(db, {"--rate-limit", "0"});
  // 390 answers of 11-character codes: a request line of about 11 KB that the server means
  // to take; past 64 KB of address, 414.
  std::string answers;
  for (int i = 0; i < 390; ++i)
    answers += "Q" + std::string(6, 'x') + std::to_string(1000 + i) + ",45,3,2,2,";
  struct Case {
    const char* name;
    std::string request;
    std::vector<int> status;
  };
  const std::vector<Case> cases = {
      {"390 answers", head("/php/DiagData.php?tempval=1&testdata=" + answers, 0, 0, true), {200}},
      {"a request line past 64 KB",
       head("/order.htm?" + std::string(std::size_t{70} * 1024, 'a'), 0, 0, true),
       {414}},
      {"a request line of 1 MB",
       head("/order.htm?" + std::string(std::size_t{1024} * 1024, 'a')),
       {414}},
      {"100 short header lines", head("/order.htm", 100, 10), {431}},
      {"16 MB of header lines", head("/order.htm", 16 * 1024, 1000), {431}},
  };
  const double before = residentMb(server.pid());
  for (const Case& c : cases) {
    std::string reply;
    bool closed = false;
    const double median = medianWhile(server.port(), [&] {
      const int fd = support::connectLoopback(server.port());
      sendAll(fd, c.request); // a refused flood may be cut short by the server's close

      reply = readUntilClosed(fd, std::chrono::seconds(10), &closed);
      ::close(fd);
    });
    EXPECT_LT(median, 100.0) << c.name;
    EXPECT_EQ(statuses(reply), c.status) << c.name << "\n" << reply.substr(0, 300);
  }
  EXPECT_LT(residentMb(server.pid()) - before, 32.0);
  EXPECT_EQ(uploads(), 1);
  EXPECT_TRUE(server.running());
}

TEST_F(SlowClients, AGetWithABodyIsRefusedAndItsBodyNeverRunsAsARequest) {
  ServerProcess server(db, {"--rate-limit", "0"});
  const std::string smuggled = head(kUpload);
  struct Case {
    const char* name;
    std::string request;
  };
  for (const Case& c : std::vector<Case>{
           {"Content-Length", "GET /order.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                  std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled},
           {"chunked", "GET /order.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: "
                       "chunked\r\n\r\n" +
                           [&] {
                             char size[16];
                             std::snprintf(size, sizeof size, "%zx", smuggled.size());
                             return std::string(size);
                           }() +
                           "\r\n" + smuggled + "\r\n0\r\n\r\n"},
           {"HEAD", "HEAD /order.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                        std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled}}) {
    std::string reply;
    bool closed = false;
    const double median = medianWhile(server.port(), [&] {
      const int fd = support::connectLoopback(server.port());
      sendAll(fd, c.request);
      reply = readUntilClosed(fd, std::chrono::seconds(5), &closed);
      ::close(fd);
    });
    EXPECT_LT(median, 100.0) << c.name;
    EXPECT_EQ(statuses(reply), std::vector<int>{400}) << c.name << "\n" << reply;
    EXPECT_TRUE(closed) << c.name;
  }
  EXPECT_EQ(uploads(), 0);
}

TEST_F(SlowClients, PipelinedRequestsAreAnsweredInOrderAndAHalfCloseStillGetsItsReply) {
  ServerProcess server(db, {"--rate-limit", "0"});
  std::string pipelined;
  std::string halfClosed;
  const double median = medianWhile(server.port(), [&] {
    int fd = support::connectLoopback(server.port());
    sendAll(fd, head("/order.htm") + head("/nothing-here") + head(kUpload) +
                    "GET /order.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    pipelined = readUntilClosed(fd, std::chrono::seconds(5));
    ::close(fd);
    // The client says all it has to say and closes its side: the upload is stored, and it is
    // told so before the connection ends.
    fd = support::connectLoopback(server.port());
    sendAll(fd, head("/php/DiagData.php?tempval=1&testdata=S2,2,3,4,5,"));
    ::shutdown(fd, SHUT_WR);
    halfClosed = readUntilClosed(fd, std::chrono::seconds(5));
    ::close(fd);
  });
  EXPECT_LT(median, 100.0);
  EXPECT_EQ(statuses(pipelined), (std::vector<int>{200, 404, 200, 200})) << pipelined;
  EXPECT_EQ(statuses(halfClosed), std::vector<int>{200}) << halfClosed;
  EXPECT_EQ(uploads(), 2);
}

TEST_F(SlowClients, SigtermEndsTheServerSoonWhileAClientTrickles) {
  auto server = std::make_unique<ServerProcess>(db);
  const int port = server->port();
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const int fd = support::connectLoopback(port);
    sendAll(fd, "GET /order.htm HTTP/1.1\r\n");
    while (!stop && sendAll(fd, "X"))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(fd);
  });
  EXPECT_LT(medianWhile(port, [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }), 100.0);
  const auto t0 = Clock::now();
  EXPECT_EQ(server->stop(), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  stop = true;
  trickle.join();
  EXPECT_LT(seconds, 5.0);
}

TEST_F(SlowClients, ASecondServerOnATakenPortFailsBeforeOpeningItsDatabase) {
  ServerProcess first(db);
  const fs::path other = dir.path() / "other.sqlite";
  int status = -1;
  const std::string out = servertest::run(
      {"/bin/sh", "-c",
       std::string(KORVAT_SERVER) + " --listen 127.0.0.1:" + std::to_string(first.port()) +
           " --db '" + other.string() + "' 2>&1"},
      &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(
      out.find("cannot listen on 127.0.0.1:" + std::to_string(first.port()) + ": address in use"),
      std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(first.running());
}

/// nginx from the system, started on a loopback port in front of `upstream` with the
/// locations of the deployment guide (TLS left out), stopped when this goes.
class Nginx {
public:
  Nginx(const fs::path& dir, int upstream) : dir_(dir) {
    port_ = support::freeLoopbackPort();
    fs::create_directories(dir_ / "logs");
    std::ofstream conf(dir_ / "nginx.conf");
    conf << "worker_processes 1;\nerror_log " << (dir_ / "logs/error.log").string() << ";\npid "
         << (dir_ / "nginx.pid").string() << ";\n"
         << "events { worker_connections 256; }\nhttp {\n"
         << "  access_log off;\n"
         << "  client_body_temp_path " << (dir_ / "body").string() << ";\n"
         << "  proxy_temp_path " << (dir_ / "proxy").string() << ";\n"
         << "  fastcgi_temp_path " << (dir_ / "fastcgi").string() << ";\n"
         << "  uwsgi_temp_path " << (dir_ / "uwsgi").string() << ";\n"
         << "  scgi_temp_path " << (dir_ / "scgi").string() << ";\n"
         << "  limit_req_zone $binary_remote_addr zone=korvat:10m rate=6000r/m;\n"
         << "  upstream korvat { server 127.0.0.1:" << upstream << "; keepalive 16; }\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
         << "    location /php/ {\n      limit_req zone=korvat burst=30 nodelay;\n"
         << "      limit_req_status 429;\n      proxy_pass http://korvat;\n"
         << "      proxy_http_version 1.1;\n      proxy_set_header Connection \"\";\n    }\n"
         << "    location = /order.htm { proxy_pass http://korvat; }\n"
         << "    location /api/ { allow 192.0.2.0/24; deny all; proxy_pass http://korvat; }\n"
         << "    location / { return 404; }\n  }\n}\n";
    conf.close();
    const std::string config = (dir_ / "nginx.conf").string();
    const std::string prefix = dir_.string() + "/";
    std::vector<std::string> args = {"/usr/sbin/nginx", "-p", prefix, "-c", config, "-g",
                                     "daemon off;"};
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      const int fd = support::connectLoopback(port_);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGQUIT);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  int port() const { return port_; }

private:
  fs::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST_F(SlowClients, ThroughNginxABodyOnAGetStoresNothingAndTheItemsStayDenied) {
  if (!fs::exists("/usr/sbin/nginx"))
    GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
  support::TempDir nginxDir;
  const fs::path token = dir.path() / "items.token";
  servertest::writeSecretFile(token, "authors-token-0123456789");
  ServerProcess server(db, {"--rate-limit", "0", "--items-token", token.string()});
  Nginx nginx(nginxDir.path(), server.port());
  ASSERT_EQ(servertest::get(nginx.port(), "/order.htm").status, 200);
  std::string smuggled;
  for (int i = 0; i < 16; ++i)
    smuggled += head("/php/DiagData.php?tempval=1&testdata=S" + std::to_string(i) + ",2,3,4,5,");
  smuggled += head("/api/items");
  std::string reply;
  const double median = medianWhile(nginx.port(), [&] {
    for (const std::string& target :
         {std::string("/php/DiagData.php"), std::string("/order.htm")}) {
      const int fd = support::connectLoopback(nginx.port());
      sendAll(fd, "GET " + target +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                      std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled);
      reply += readUntilClosed(fd, std::chrono::seconds(3));
      ::close(fd);
    }
  });
  EXPECT_LT(median, 100.0);
  EXPECT_EQ(reply.find("\"items\""), std::string::npos) << reply;
  EXPECT_EQ(uploads(), 0);
  // The guide's own rule still holds: the item statistics are not for the world.
  EXPECT_EQ(servertest::get(nginx.port(), "/api/items",
                            {{"Authorization", "Bearer authors-token-0123456789"}})
                .status,
            403);
  EXPECT_EQ(servertest::get(nginx.port(), kUpload).status, 200);
  EXPECT_EQ(uploads(), 1);
}

} // namespace
