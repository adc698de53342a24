// Five tests of the series through `korvat-bank simulate`, as a bank author runs it: one
// candidate of average ability sits every test through the real screens, each test started,
// answered and committed in turn. The time of the benchmark is the whole run, from starting
// the process until it ended; the counters give the time per answer (the whole run over the
// answers it reported) as the banks grow, and the peak memory of the process.
#include "bench/bench_store.h"
#include "bench/sizes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTime = "/usr/bin/time";

/// One finished run of the simulation.
struct Run {
  bool ok = false;
  double seconds = 0;
  int answers = 0;
  double peakMB = 0;
  std::string output;
};

/// Answers the report counts: "quantitative 37 answered, ...; verbal 41 answered, ...".
int answersIn(const std::string& output) {
  static const std::regex kAnswered("([0-9]+) answered");
  int answers = 0;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kAnswered);
       it != std::sregex_iterator(); ++it)
    answers += std::stoi((*it)[1].str());
  return answers;
}

Run simulate(const fs::path& store, const fs::path& work) {
  const fs::path out = work / "simulate.txt";
  const fs::path peak = work / "peak.kb";
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
      ::_exit(126);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // Its temporary copies of the bank go beside the others, on the same disk.
    ::setenv("TMPDIR", work.c_str(), 1);
    const char* args[] = {KORVAT_BANK, "simulate",    store.c_str(), "--tests",
                          "5",         "--abilities", "average=0.6", nullptr};
    if (::access(kTime, X_OK) == 0) {
      // GNU time, a small process of its own, reports the peak memory of the simulation alone.
      ::execl(kTime, kTime, "-f", "%M", "-o", peak.c_str(), args[0], args[1], args[2], args[3],
              args[4], args[5], args[6], static_cast<char*>(nullptr));
    }
    ::execv(KORVAT_BANK, const_cast<char* const*>(args));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ostringstream text;
  text << std::ifstream(out).rdbuf();
  run.output = text.str();
  run.answers = answersIn(run.output);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.answers > 0;
  if (std::ifstream in(peak); in >> run.peakMB)
    run.peakMB /= 1024.0;
  return run;
}

void BM_Series(benchmark::State& state) {
  const int questions = static_cast<int>(state.range(0));
  const fs::path& store = bench::cachedStore(questions);
  double perAnswer = 0;
  double peakMB = 0;
  int answers = 0;
  for (auto _ : state) {
    bench::WorkDir work("series");
    const Run run = simulate(store, work.path());
    if (!run.ok) {
      state.SkipWithError(("korvat-bank simulate failed: " + run.output.substr(0, 400)).c_str());
      break;
    }
    state.SetIterationTime(run.seconds);
    perAnswer = run.seconds / run.answers;
    answers = run.answers;
    peakMB = std::max(peakMB, run.peakMB);
  }
  state.counters["answer_ms"] = perAnswer * 1e3;
  state.counters["answers"] = answers;
  state.counters["peak_MB"] = peakMB;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int questions : bench::benchSizes()) {
    benchmark::RegisterBenchmark("Series", BM_Series)
        ->Arg(questions)
        ->Iterations(1)
        ->Repetitions(bench::repetitionsFor(questions) >= 5 ? 3 : 1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
