// korvat-server's comparison page against the floor of its HTTP library: requests a second
// of the comparison with 100,000 stored scores, and of the same HTTP layer serving a static page of
// the same size, both over one keep-alive loopback connection. Prints the ratio at the end;
// for a steadier one on a busy machine:
//   server_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// The comparison reads the stored counts per value, never the scores themselves, so its cost
// should not grow with the number of scores.
#include "server/http_server.h"
#include "server/pages.h"
#include "server/service.h"
#include "server/sqlite_storage.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <httplib.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kStoredScores = 100000;
const std::string kCompare = "/php/Vantrelcompare.php?vSC=8&vRC=9&vCR=7&vPS=14&vDS=8&vVerbal=27"
                             "&vQuant=24&vTotal=525&vlogin=STUDENT&vchkval=1";

/// The comparison server over a database of kStoredScores scores, and a static server with a
/// page of the same size; both on loopback ports, made once for all benchmarks.
struct Servers {
  Servers() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("korvat-server-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    storage = std::make_unique<server::SqliteStorage>(dir / "results.sqlite");
    std::mt19937 random(1);
    std::normal_distribution<double> marks(24, 9);
    std::uniform_int_distribution<int> count(0, 20);
    std::vector<server::ScoreLine> lines;
    for (int i = 0; i < kStoredScores; ++i) {
      const int verbal = std::clamp(static_cast<int>(marks(random)), 0, 62);
      const int quant = std::clamp(static_cast<int>(marks(random)), 0, 65);
      const int sum = verbal + quant;
      lines.push_back({count(random), count(random), count(random), count(random), count(random),
                       verbal, quant, sum < 2 ? 200 : 5 * sum + 270, "C" + std::to_string(i), 2});
    }
    storage->importScores(lines, 1);

    server::ServiceOptions options;
    options.perMinute = 0;
    service = std::make_unique<server::Service>(*storage, options);
    comparison = std::make_unique<server::HttpServer>(
        [this](const server::Request& request) {
          return service->handle(request, std::chrono::system_clock::now());
        },
        server::refusalPage, nullptr);
    std::string error;
    if (!comparison->bind({"127.0.0.1", 0}, error))
      throw std::runtime_error("bind: " + error);
    comparisonThread = std::thread([this] { comparison->run(); });

    // The static page: the comparison page's own bytes and headers, prepared once.
    const auto reply =
        service->handle({"GET", kCompare, "127.0.0.1"}, std::chrono::system_clock::now());
    staticPage = reply.body;
    pageBytes = staticPage.size();
    // The same HTTP layer answering with those bytes and nothing else to do.
    staticServer = std::make_unique<server::HttpServer>(
        [this](const server::Request&) {
          server::Reply r;
          r.body = staticPage;
          r.headers = server::securityHeaders();
          return r;
        },
        server::refusalPage, nullptr);
    if (!staticServer->bind({"127.0.0.1", 0}, error))
      throw std::runtime_error("bind: " + error);
    staticPort = staticServer->port();
    staticThread = std::thread([this] { staticServer->run(); });
  }
  ~Servers() {
    comparison->stop();
    staticServer->stop();
    comparisonThread.join();
    staticThread.join();
    comparison.reset();
    service.reset();
    storage.reset();
    fs::remove_all(dir);
  }

  fs::path dir;
  std::unique_ptr<server::SqliteStorage> storage;
  std::unique_ptr<server::Service> service;
  std::unique_ptr<server::HttpServer> comparison;
  std::thread comparisonThread;
  std::unique_ptr<server::HttpServer> staticServer;
  std::string staticPage;
  std::size_t pageBytes = 0;
  int staticPort = 0;
  std::thread staticThread;
};

Servers& servers() {
  static Servers s;
  return s;
}

void requests(benchmark::State& state, int port, const std::function<std::string(int)>& target) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_url_encode(false);
  int i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto res = client.Get(target(i++).c_str());
    if (!res || res->status != 200) {
      state.SkipWithError("a request failed");
      break;
    }
    bytes = res->body.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

/// The comparison a candidate sees again (Compare pressed twice): nothing new is stored.
void ComparisonPage(benchmark::State& state) {
  requests(state, servers().comparison->port(), [](int) { return kCompare; });
}

/// Every request a new candidate: the score is stored and counted before the page is drawn.
void ComparisonPageNewScore(benchmark::State& state) {
  requests(state, servers().comparison->port(), [](int i) {
    std::string t = kCompare;
    t.replace(t.find("vlogin=STUDENT"), 14, "vlogin=N" + std::to_string(i));
    return t;
  });
}

/// The service alone, without HTTP: what the page costs to store, read and draw.
void ComparisonWithoutHttp(benchmark::State& state) {
  server::Service& service = *servers().service;
  for (auto _ : state) {
    auto reply = service.handle({"GET", kCompare, "127.0.0.1"}, std::chrono::system_clock::now());
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}

void StaticPage(benchmark::State& state) {
  requests(state, servers().staticPort, [](int) { return std::string("/static.htm"); });
}

BENCHMARK(ComparisonPage)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);
BENCHMARK(ComparisonPageNewScore)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);
BENCHMARK(ComparisonWithoutHttp)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1);
BENCHMARK(StaticPage)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

/// Keeps the requests a second of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of repetitions when there are some, else the one run.
    for (const Run& run : runs) {
      const auto it = run.counters.find("items_per_second");
      if (it == run.counters.end())
        continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && !medians.contains(run.benchmark_name())))
        perSecond[run.run_name.function_name] = it->second.value;
      if (median)
        medians.insert(run.benchmark_name());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perSecond;
  std::set<std::string> medians;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double floor = reporter.perSecond["StaticPage"];
  std::printf("\n%d stored scores, page of %zu bytes\n", kStoredScores, servers().pageBytes);
  for (const char* name : {"ComparisonPage", "ComparisonPageNewScore"}) {
    const double rate = reporter.perSecond[name];
    if (floor > 0 && rate > 0) {
      std::printf("%-24s %9.0f requests/s, static page %9.0f requests/s: %.2f of the static "
                  "rate (the static page is %.2f times as fast)\n",
                  name, rate, floor, rate / floor, floor / rate);
    }
  }
  benchmark::Shutdown();
  return 0;
}
