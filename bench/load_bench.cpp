// korvat-server under load on loopback: comparison pages and answer uploads a second, with the
// median and 99th-percentile time of a request, on a database of 100,000 stored scores and
// 1,000,000 stored answers, for SQLite (one server process) and PostgreSQL (one, two and four
// server processes on one database, the connections spread over them evenly as a load
// balancer would). The floor is the same HTTP layer serving a static page of the comparison
// page's size. Every request of the comparison is a new candidate's score (stored, counted,
// then the page drawn from the counts); every upload is a new test's 78 answers.
//
// Also, without HTTP: the time the service takes for a comparison with 1,000 and with
// 100,000 stored scores, which should differ by no more than the database's index lookups.
//
//   load_bench [--seconds S] [--connections N] [--out FILE.json]
//
// Each run is bounded by S seconds (default 5) and 200,000 requests; the whole program takes
// about two minutes. PostgreSQL 15 is started in a temporary folder for the run (see
// server/tests/postgres_cluster.h) with its own durable commits, as SQLite's WAL mode with
// synchronous=FULL has: an upload is acknowledged once it is on the disk.
#include "server/http_server.h"
#include "server/postgres_storage.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
#include "server/tests/postgres_cluster.h"
#include "server/tests/server_process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

namespace {

int kStoredScores = 100000;
int kStoredAnswers = 1000000;
constexpr int kAnswersPerUpload = 78;
constexpr long kMaxRequests = 200000;
constexpr const char* kTypes = "PDSRC";

server::ScoreLine randomScore(std::mt19937& random, const std::string& login) {
  std::normal_distribution<double> marks(24, 9);
  std::uniform_int_distribution<int> count(0, 20);
  const int verbal = std::clamp(static_cast<int>(marks(random)), 0, 62);
  const int quant = std::clamp(static_cast<int>(marks(random)), 0, 65);
  const int sum = verbal + quant;
  return {count(random), count(random),
          count(random), count(random),
          count(random), verbal,
          quant,         sum < 2 ? 200 : 5 * sum + 270,
          login,         2};
}

/// A test's answers as the program sends them, on a bank of 1,000 questions (200 of each type),
/// each question with its own level and key; a candidate answers right a little over half the
/// time (as an adaptive test makes it), else takes another option or none.
std::string randomTestData(std::mt19937& random) {
  std::string data;
  for (int i = 0; i < kAnswersPerUpload; ++i) {
    const int type = static_cast<int>(random() % 5);
    const int number = 1 + static_cast<int>(random() % 200);
    const int level = 1 + (number * 7 + type) % 5;
    const int key = 1 + (number * 3 + type) % 5;
    const int chosen = random() % 100 < 55 ? key : static_cast<int>(random() % 6);
    data += std::string(1, kTypes[type]) + std::to_string(number) + "," +
            std::to_string(20 + random() % 280) + "," + std::to_string(level) + "," +
            std::to_string(key) + "," + std::to_string(chosen) + ",";
  }
  return data;
}

server::Upload uploadOf(const std::string& testdata) {
  server::Upload u;
  u.tempval = 1;
  u.testdata = testdata;
  u.answers = server::parseTestData(testdata);
  return u;
}

std::string compareTarget(const server::ScoreLine& l) {
  return "/php/Vantrelcompare.php?vSC=" + std::to_string(l.sc) + "&vRC=" + std::to_string(l.rc) +
         "&vCR=" + std::to_string(l.cr) + "&vPS=" + std::to_string(l.ps) +
         "&vDS=" + std::to_string(l.ds) + "&vVerbal=" + std::to_string(l.verbal) +
         "&vQuant=" + std::to_string(l.quant) + "&vTotal=" + std::to_string(l.total) +
         "&vlogin=" + l.login + "&vchkval=1";
}

/// Fills a storage: `scores` score lines and `answers` answers, through the bulk paths.
void seed(server::Storage& storage, int scores, int answers, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<server::ScoreLine> lines;
  for (int i = 0; i < scores; ++i)
    lines.push_back(randomScore(random, "S" + std::to_string(seed) + "-" + std::to_string(i)));
  storage.importScores(lines, 1);
  std::vector<server::Upload> uploads;
  for (int stored = 0; stored < answers; stored += kAnswersPerUpload) {
    uploads.push_back(uploadOf(randomTestData(random)));
    if (uploads.size() == 2000) {
      storage.importUploads(uploads, 1);
      uploads.clear();
    }
  }
  if (!uploads.empty())
    storage.importUploads(uploads, 1);
}

enum class Page { Comparison, Upload, Static };

const char* nameOf(Page p) {
  switch (p) {
  case Page::Comparison:
    return "comparison";
  case Page::Upload:
    return "upload";
  case Page::Static:
    return "static";
  }
  return "";
}

struct Result {
  std::string backend;
  int processes = 0;
  Page page = Page::Comparison;
  long requests = 0;
  long failures = 0;
  double seconds = 0;
  double p50 = 0;
  double p99 = 0;
  std::size_t bytes = 0;
  double perSecond() const { return seconds > 0 ? static_cast<double>(requests) / seconds : 0; }
};

/// Drives `connections` keep-alive connections, spread over `ports`, for `seconds`. Every run
/// sends scores and uploads of its own, so none is one an earlier run stored already.
Result drive(const std::vector<int>& ports, Page page, int connections, double seconds) {
  static int runs = 0;
  const int run = ++runs;
  std::atomic<long> issued{0};
  std::atomic<long> failures{0};
  std::atomic<std::size_t> bytes{0};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(c) % ports.size()]);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_url_encode(false);
      client.set_read_timeout(30);
      std::mt19937 random(static_cast<unsigned>(run * 1000 + c));
      auto& mine = latencies[static_cast<std::size_t>(c)];
      for (long i = 0; Clock::now() < deadline && issued++ < kMaxRequests; ++i) {
        std::string target;
        if (page == Page::Comparison)
          target =
              compareTarget(randomScore(random, "L" + std::to_string(run) + "-" +
                                                    std::to_string(c) + "-" + std::to_string(i)));
        else if (page == Page::Upload)
          target = "/php/DiagData.php?tempval=1&testdata=" + randomTestData(random);
        else
          target = "/static.htm";
        const auto t0 = Clock::now();
        const auto res = client.Get(target.c_str());
        const auto t1 = Clock::now();
        if (!res || res->status != 200) {
          ++failures;
          continue;
        }
        bytes = res->body.size();
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  Result r;
  r.page = page;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (const auto& l : latencies)
    all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  r.requests = static_cast<long>(all.size());
  r.failures = failures;
  r.bytes = bytes;
  if (!all.empty()) {
    r.p50 = all[all.size() / 2];
    r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return r;
}

/// Leaves a freshly seeded database as a long-running one would be: statistics gathered, the
/// write-ahead log written back, so no background work of the seeding weighs on a measurement.
void settle(const std::string& db) {
  if (server::isPostgresAddress(db)) {
    server::PostgresConnection c(db);
    c.script("VACUUM ANALYZE");
    c.script("CHECKPOINT");
    return;
  }
  sqlite3* raw = nullptr;
  if (sqlite3_open(db.c_str(), &raw) == SQLITE_OK)
    sqlite3_exec(raw, "ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

/// The service's own time for one comparison (a new score stored and the page drawn), median
/// of `n`, in milliseconds.
double serviceTime(server::Storage& storage, int n) {
  server::ServiceOptions options;
  options.perMinute = 0;
  server::Service service(storage, options);
  std::mt19937 random(99);
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    const std::string target = compareTarget(randomScore(random, "T" + std::to_string(i)));
    const auto t0 = Clock::now();
    const auto reply =
        service.handle({"GET", target, "127.0.0.1"}, std::chrono::system_clock::now());
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (reply.status != 200)
      throw std::runtime_error("the comparison failed: " + reply.note);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void print(const Result& r, double staticRate) {
  std::printf("%-10s %2d  %-10s %8ld requests %6.1f s  %8.0f /s  p50 %7.2f ms  p99 %7.2f ms  "
              "%6zu bytes  %5.2f of static%s\n",
              r.backend.c_str(), r.processes, nameOf(r.page), r.requests, r.seconds, r.perSecond(),
              r.p50, r.p99, r.bytes, staticRate > 0 ? r.perSecond() / staticRate : 0.0,
              r.failures ? (" (" + std::to_string(r.failures) + " failed)").c_str() : "");
  std::fflush(stdout);
}

} // namespace

/// What a normal client waits for a fresh connection's order page while `slow` connections
/// each send a head a line a second (the way a slow-head attack holds a server), over `seconds`.
Json slowClients(const fs::path& dir, int slow, double seconds) {
  servertest::ServerProcess server(dir / "slow.sqlite",
                                   std::vector<std::string>{"--rate-limit", "0"});
  const auto open = [&]() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  };
  std::vector<int> fds;
  for (int i = 0; i < slow; ++i) {
    const int fd = open();
    if (fd >= 0 && ::send(fd, "GET /order.htm HTTP/1.1\r\n", 25, MSG_NOSIGNAL) == 25)
      fds.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int line = 0; !done; ++line) {
      for (const int fd : fds) {
        const std::string header = "X-Slow-" + std::to_string(line) + ": 1\r\n";
        (void)::send(fd, header.data(), header.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      for (int i = 0; i < 10 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::vector<double> waits;
  long failures = 0;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    const auto t0 = Clock::now();
    const servertest::Response r = servertest::get(server.port(), "/order.htm");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r.status == 200)
      waits.push_back(ms);
    else
      ++failures;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  done = true;
  trickle.join();
  for (const int fd : fds)
    ::close(fd);
  std::sort(waits.begin(), waits.end());
  const auto at = [&](double q) {
    return waits.empty() ? 0.0 : waits[static_cast<std::size_t>(q * (waits.size() - 1))];
  };
  std::printf("%d slow clients: a normal client waits p50 %.2f ms, p99 %.2f ms (%zu served, %ld "
              "failed)\n",
              slow, at(0.5), at(0.99), waits.size(), failures);
  return {{"slow_clients", static_cast<int>(fds.size())},
          {"requests", waits.size()},
          {"failures", failures},
          {"p50_ms", at(0.5)},
          {"p99_ms", at(0.99)}};
}

int main(int argc, char** argv) {
  double seconds = 5;
  int connections = 8;
  bool perProcess = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::stod(argv[++i]);
    else if (a == "--connections" && i + 1 < argc)
      connections = std::stoi(argv[++i]);
    else if (a == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (a == "--small") {
      // A quick look: 2,000 scores and 20,000 answers.
      kStoredScores = 2000;
      kStoredAnswers = 20000;
    } else if (a == "--connections-per-process")
      perProcess = true;
    else {
      std::fprintf(stderr, "usage: load_bench [--seconds S] [--connections N] [--out FILE.json]\n");
      return 2;
    }
  }
  double load = 0; // the load average before anything of ours runs
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1)
      load = 0;
    std::fclose(f);
  }
  const fs::path dir = fs::temp_directory_path() / ("korvat-load-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Json runs = Json::array();
  Json serviceTimes = Json::array();
  Json slowRuns = Json::array();
  try {
    std::printf("starting PostgreSQL and seeding %d scores and %d answers in each database\n",
                kStoredScores, kStoredAnswers);
    std::fflush(stdout);
    servertest::PostgresCluster cluster({true, {"shared_buffers=256MB"}});
    const std::string pg = cluster.createDatabase();
    const std::string sqlite = (dir / "results.sqlite").string();
    for (const auto& [name, db] : {std::pair<std::string, std::string>{"SQLite", sqlite},
                                   std::pair<std::string, std::string>{"PostgreSQL", pg}}) {
      const auto t0 = Clock::now();
      auto storage = server::openStorage(db, 2);
      seed(*storage, 1000, 0, 1);
      const double small = serviceTime(*storage, 300);
      seed(*storage, kStoredScores - 1000 - 300, kStoredAnswers, 2);
      const double large = serviceTime(*storage, 300);
      std::printf("%-10s seeded in %.1f s; a comparison in the service: %.3f ms at 1,000 "
                  "scores, %.3f ms at 100,000\n",
                  name.c_str(), std::chrono::duration<double>(Clock::now() - t0).count(), small,
                  large);
      serviceTimes.push_back({{"backend", name}, {"ms_at_1000", small}, {"ms_at_100000", large}});
      storage.reset();
      settle(db);
    }

    // The floor: the HTTP layer serving the comparison page's bytes as a static page.
    std::string pageBytes;
    {
      auto storage = server::openStorage(sqlite, 1);
      server::ServiceOptions options;
      options.perMinute = 0;
      server::Service service(*storage, options);
      pageBytes = service
                      .handle({"GET", compareTarget({8, 9, 7, 14, 8, 27, 24, 525, "STUDENT", 1}),
                               "127.0.0.1"},
                              std::chrono::system_clock::now())
                      .body;
    }
    // The same HTTP layer answering with the comparison page's bytes and nothing else to do.
    server::HttpServer staticServer(
        [&](const server::Request&) {
          server::Reply r;
          r.body = pageBytes;
          r.headers = server::securityHeaders();
          return r;
        },
        server::refusalPage, nullptr);
    std::string bindError;
    if (!staticServer.bind({"127.0.0.1", 0}, bindError))
      throw std::runtime_error("bind: " + bindError);
    const int staticPort = staticServer.port();
    std::thread staticThread([&] { staticServer.run(); });
    Result floor = drive({staticPort}, Page::Static, connections, seconds);
    staticServer.stop();
    staticThread.join();
    floor.backend = "static";
    floor.processes = 1;
    print(floor, floor.perSecond());
    std::vector<Result> results = {floor};

    struct Setup {
      std::string backend;
      std::string db;
      int processes;
    };
    for (const Setup& s : {Setup{"SQLite", sqlite, 1}, Setup{"PostgreSQL", pg, 1},
                           Setup{"PostgreSQL", pg, 2}, Setup{"PostgreSQL", pg, 4}}) {
      std::vector<std::unique_ptr<servertest::ServerProcess>> servers;
      std::vector<int> ports;
      for (int p = 0; p < s.processes; ++p) {
        servers.push_back(std::make_unique<servertest::ServerProcess>(
            s.db, dir / ("server" + std::to_string(p) + ".log"),
            std::vector<std::string>{"--rate-limit", "0", "--db-connections", "8"}));
        ports.push_back(servers.back()->port());
      }
      // A second of each first, unmeasured: connections opened, caches warm.
      drive(ports, Page::Comparison, connections, 1);
      drive(ports, Page::Upload, connections, 1);
      for (const Page page : {Page::Comparison, Page::Upload}) {
        Result r =
            drive(ports, page, perProcess ? connections * s.processes : connections, seconds);
        r.backend = s.backend;
        r.processes = s.processes;
        print(r, floor.perSecond());
        results.push_back(r);
      }
    }
    slowRuns.push_back(slowClients(dir, 200, seconds));
    for (const Result& r : results) {
      runs.push_back(
          {{"backend", r.backend},
           {"processes", r.processes},
           {"page", nameOf(r.page)},
           {"requests", r.requests},
           {"failures", r.failures},
           {"seconds", r.seconds},
           {"per_second", r.perSecond()},
           {"p50_ms", r.p50},
           {"p99_ms", r.p99},
           {"page_bytes", r.bytes},
           {"of_static", floor.perSecond() > 0 ? r.perSecond() / floor.perSecond() : 0}});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "load_bench: %s\n", e.what());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  if (!out.empty()) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S%z", std::localtime(&now));
    Json j = {{"context",
               {{"date", date},
                {"host_name", host},
                {"num_cpus", std::thread::hardware_concurrency()},
                {"load_avg_start", load},
                {"seconds_per_run", seconds},
                {"connections", connections},
                {"stored_scores", kStoredScores},
                {"stored_answers", kStoredAnswers}}},
              {"service", serviceTimes},
              {"slow_clients", slowRuns},
              {"runs", runs}};
    std::ofstream(out) << j.dump(1) << "\n";
  }
  return 0;
}
