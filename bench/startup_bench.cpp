// Start-up of the desktop program korvat, from starting the process until its first window is
// shown, beside a Qt Widgets program that shows one empty window (empty_window), both under
// QT_QPA_PLATFORM=offscreen and in the same run; with the peak memory of each up to that
// moment and the processor time it took; the same window with one line of text shows what the
// fonts alone cost. The moment
// a window is shown is taken by a small library loaded into both
// (first_window_probe), which reports the platform's first expose event and ends the program.
#include "bench/bench_store.h"
#include "bench/sizes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void BM_Startup(benchmark::State& state, const std::vector<std::string>& argv) {
  std::vector<double> peaks, cpu;
  for (auto _ : state) {
    const bench::FirstWindow s = bench::firstWindow(KORVAT_PROBE, argv);
    if (s.seconds < 0) {
      state.SkipWithError(("no window was shown by " + argv[0]).c_str());
      break;
    }
    state.SetIterationTime(s.seconds);
    peaks.push_back(s.peakMB);
    cpu.push_back(s.cpuSeconds);
  }
  if (!peaks.empty()) {
    std::sort(peaks.begin(), peaks.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["peak_MB"] = peaks[peaks.size() / 2];
    state.counters["cpu_ms"] = cpu[cpu.size() / 2] * 1e3;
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
