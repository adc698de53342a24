// The start of a candidate with a long history: the program opens on the summary (test 1 of
// the series taken) with N section results, which it lists with their pair totals and one
// review link each. Everything the start does grows with N, so the time should grow in step
// with it: the fitted complexity printed after the runs is the measure (big-O N, and the time
// per record about the same at every N). Measured twice: the screens through the headless
// driver, and the desktop program korvat (offscreen) until its first window is shown, the
// moment told by the probe the start-up benchmark loads into it.
#include "bench/bench_store.h"
#include "drive/driver.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// The sample store with test 1 taken and `records` section results, tests 1 to 5 in turn.
void writeHistory(const fs::path& dir, int records) {
  bench::copyStore(bench::sampleStore(), dir);
  std::string status;
  for (int t = 1; t <= 5; ++t)
    status += std::to_string(t) + (t == 1 ? ",#TRUE#,#FALSE#\r\n" : ",#FALSE#,#FALSE#\r\n");
  data::writeFileAtomic(data::storePath(dir, data::FileId::tsgd), status);
  std::string results;
  for (int r = 0; r < records; ++r) {
    results += std::to_string(r / 2 % 5 + 1) +
               (r % 2 == 0 ? ",\"Quantitative\",2710,21" : ",\"Verbal\",3033,19") +
               ",#2026-03-04#\r\n";
  }
  data::writeFileAtomic(data::storePath(dir, data::FileId::tdd), results);
}

void BM_SummaryAtStart(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const bench::WorkDir dir("summary");
  writeHistory(dir.path(), records);
  for (auto _ : state) {
    std::ostringstream out;
    drive::Driver driver(dir.path(), out);
    driver.run("start");
    const ui::Form* summary = driver.app().existing("frm_summary");
    if (!summary || !summary->visible() || summary->find("Label3", records) == nullptr) {
      state.SkipWithError(("the summary did not list every record: " + out.str()).c_str());
      break;
    }
  }
  state.SetComplexityN(records);
  state.counters["records"] = records;
}

BENCHMARK(BM_SummaryAtStart)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

#ifdef KORVAT_PROGRAM
std::int64_t nowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// Seconds from starting korvat on `dir` until its first window is shown; negative when none
/// was.
double firstWindow(const fs::path& dir) {
  int report[2];
  if (::pipe(report) != 0)
    return -1;
  const std::int64_t begin = nowNs();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LD_PRELOAD", KORVAT_PROBE, 1);
    ::setenv("KORVAT_PROBE_FD", std::to_string(report[1]).c_str(), 1);
    ::execl(KORVAT_PROGRAM, KORVAT_PROGRAM, "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(report[1]);
  std::int64_t shown[2] = {0, 0};
  ssize_t got = 0;
  do {
    got = ::read(report[0], shown, sizeof shown);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got != sizeof shown)
    ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return got == sizeof shown ? static_cast<double>(shown[0] - begin) / 1e9 : -1;
}

void BM_SummaryWindow(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const bench::WorkDir dir("summary-window");
  writeHistory(dir.path(), records);
  for (auto _ : state) {
    const double seconds = firstWindow(dir.path());
    if (seconds < 0) {
      state.SkipWithError("korvat showed no window");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetComplexityN(records);
  state.counters["records"] = records;
}

BENCHMARK(BM_SummaryWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(3)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
