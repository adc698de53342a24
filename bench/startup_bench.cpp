// Start-up of the desktop program korvat, from starting the process until its first window is
// shown, beside a Qt Widgets program that shows one empty window (empty_window), both under
// QT_QPA_PLATFORM=offscreen and in the same run; with the peak memory of each up to that
// moment; the same window with one line of text shows what the fonts alone cost. The moment
// a window is shown is taken by a small library loaded into both
// (first_window_probe), which reports the platform's first expose event and ends the program.
#include "bench/bench_store.h"
#include "bench/sizes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::int64_t nowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Start {
  double seconds = 0; ///< until the first window was shown; negative when none was
  double peakMB = 0;
};

/// Starts `argv` with the probe loaded and waits until it reports its first window.
Start startOnce(const std::vector<std::string>& argv) {
  int report[2];
  if (::pipe(report) != 0)
    std::abort();
  const std::int64_t begin = nowNs();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LD_PRELOAD", KORVAT_PROBE, 1);
    ::setenv("KORVAT_PROBE_FD", std::to_string(report[1]).c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(report[1]);
  std::int64_t shown[2] = {0, 0}; // the clock when shown, the peak memory in kB
  ssize_t got = 0;
  do {
    got = ::read(report[0], shown, sizeof shown);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got != sizeof shown)
    ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  Start s;
  s.seconds = got == sizeof shown ? static_cast<double>(shown[0] - begin) / 1e9 : -1;
  s.peakMB = static_cast<double>(shown[1]) / 1024.0;
  return s;
}

void BM_Startup(benchmark::State& state, const std::vector<std::string>& argv) {
  std::vector<double> peaks;
  for (auto _ : state) {
    const Start s = startOnce(argv);
    if (s.seconds < 0) {
      state.SkipWithError(("no window was shown by " + argv[0]).c_str());
      break;
    }
    state.SetIterationTime(s.seconds);
    peaks.push_back(s.peakMB);
  }
  if (!peaks.empty()) {
    std::sort(peaks.begin(), peaks.end());
    state.counters["peak_MB"] = peaks[peaks.size() / 2];
  }
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // korvat on its own folder holding the sample store, as a candidate who installed it starts
  // it; every start copies the store to the working files and checks the bank first.
  static bench::WorkDir folder("startup");
  bench::copyStore(bench::sampleStore(), folder.path());
  const std::vector<std::string> korvat = {KORVAT_PROGRAM, "--data-dir", folder.path().string()};
  const std::vector<std::string> empty = {KORVAT_EMPTY_WINDOW};
  const std::vector<std::string> text = {KORVAT_EMPTY_WINDOW, "--text"};
  for (const auto& [name, program] :
       {std::pair{"StartupEmptyWindow", &empty}, std::pair{"StartupTextWindow", &text},
        std::pair{"StartupKorvat", &korvat}}) {
    benchmark::RegisterBenchmark(name, BM_Startup, *program)
        ->Iterations(5)
        ->Repetitions(bench::repetitionsFor(0))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
