// A whole test as the candidate pays for it, against the least work with the same durability,
// side by side in one run. The test: korvat-drive started, the store copied and checked, the
// welcome and directions passed, all 37 Quantitative and 41 Verbal answers, and the program
// ended without leaving from the summary (no commit). The floor: the start-up copy of the eleven
// store files, then every file the test replaced after its start-up, each at the size the test
// left it and each written whole with plain system calls (write, fsync, rename, fsync of the
// folder). Each repetition runs both, in alternating order, so a busy disk or processor weighs
// on both alike; the counters give the medians and their ratio, in wall-clock and processor
// time.
#include "bench/bench_store.h"
#include "bench/drive_process.h"
#include "bench/sizes.h"
#include "data/schema.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The commands of the test, from the start to the last answer.
std::vector<std::string> testCommands() {
  std::vector<std::string> commands = {"date 2026-12-12", "start", "click frm_Welcome Image1",
                                       "click frmDirections Label5"};
  for (const auto& [form, count] : {std::pair{"frm_quant", 37}, std::pair{"frm_verbal", 41}}) {
    const std::string f = form;
    commands.push_back("click " + f + " CMD_PROCEED");
    for (int q = 0; q < count; ++q) {
      commands.push_back("click " + f + " Option" + std::to_string(1 + (q * 3) % 5));
      commands.push_back("click " + f + " cmdnext");
      commands.push_back("click " + f + " cmdConfirm");
    }
  }
  return commands;
}

double cpuNow() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// One run of the test or of its floor.
struct Run {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMB = 0;
  std::string error;
};

/// The test through korvat-drive on a fresh copy of `store`; with `trace`, the files every
/// command after the start-up replaced.
Run runTest(const fs::path& store, bench::WriteTrace* trace) {
  bench::WorkDir dir("test");
  bench::copyStore(store, dir.path());
  std::unique_ptr<bench::RenameWatch> watch;
  if (trace)
    watch = std::make_unique<bench::RenameWatch>(dir.path());
  Run run;
  const auto start = Clock::now();
  bench::DriveProcess drive(dir.path());
  bool ok = true;
  for (const std::string& command : testCommands()) {
    ok = ok && drive.run(command);
    if (trace) {
      auto renamed = watch->take();
      if (command != "start" && !renamed.empty())
        trace->add(dir.path(), renamed);
    }
  }
  ok = drive.quit() && ok;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = drive.cpuSeconds();
  run.peakMB = drive.peakMB();
  run.ok = ok;
  run.error = drive.error();
  return run;
}

/// The floor of the test: the start-up copy, then the traced writes.
Run runFloor(const fs::path& store, const bench::WriteTrace& trace) {
  bench::WorkDir dir("floor");
  bench::copyStore(store, dir.path());
  Run run;
  double wall = 0;
  double cpu = 0;
  auto timed = [&](auto&& work) {
    const double cpuBefore = cpuNow();
    const auto before = Clock::now();
    work();
    wall += std::chrono::duration<double>(Clock::now() - before).count();
    cpu += cpuNow() - cpuBefore;
  };
  for (data::FileId id : data::kCopyOrder) {
    timed([&] {
      bench::floorWrite(data::workingPath(dir.path(), id),
                        bench::floorRead(data::storePath(dir.path(), id)));
    });
  }
  for (const bench::WriteSet& event : trace.events) {
    for (const bench::FileWrite& f : event.files) {
      // Putting the bytes together is not part of the floor.
      std::string bytes = trace.lastBytes.at(f.name);
      bytes.resize(f.size, ' ');
      timed([&] { bench::floorWrite(dir.path() / f.name, bytes); });
    }
  }
  run.ok = true;
  run.seconds = wall;
  run.cpuSeconds = cpu;
  return run;
}

void BM_DurableTest(benchmark::State& state) {
  const int questions = static_cast<int>(state.range(0));
  const fs::path& store = bench::cachedStore(questions);
  bench::WriteTrace trace;
  if (Run traced = runTest(store, &trace); !traced.ok) {
    state.SkipWithError(("the test did not reach its last answer: " + traced.error).c_str());
    return;
  }
  std::vector<double> test, floor, testCpu, floorCpu, ratios;
  double peakMB = 0;
  bool floorFirst = false;
  for (auto _ : state) {
    Run t, f;
    if (floorFirst)
      f = runFloor(store, trace);
    t = runTest(store, nullptr);
    if (!floorFirst)
      f = runFloor(store, trace);
    floorFirst = !floorFirst;
    if (!t.ok) {
      state.SkipWithError(("the test did not reach its last answer: " + t.error).c_str());
      return;
    }
    test.push_back(t.seconds);
    floor.push_back(f.seconds);
    testCpu.push_back(t.cpuSeconds);
    floorCpu.push_back(f.cpuSeconds);
    ratios.push_back(t.seconds / f.seconds);
    peakMB = std::max(peakMB, t.peakMB);
    state.SetIterationTime(t.seconds);
  }
  double writes = 0;
  for (const bench::WriteSet& event : trace.events)
    writes += static_cast<double>(event.files.size());
  state.counters["test_ms"] = median(test) * 1e3;
  state.counters["floor_ms"] = median(floor) * 1e3;
  state.counters["ratio"] = median(ratios);
  state.counters["test_cpu_ms"] = median(testCpu) * 1e3;
  state.counters["floor_cpu_ms"] = median(floorCpu) * 1e3;
  state.counters["writes"] = writes;
  state.counters["peak_MB"] = peakMB;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* env = std::getenv("KORVAT_BENCH_SIZES");
  // The sizes the goal names unless the run asks for others.
  if (env == nullptr || *env == '\0')
    ::setenv("KORVAT_BENCH_SIZES", "200,10000,100000", 1);
  for (int questions : bench::benchSizes()) {
    benchmark::RegisterBenchmark("DurableTest", BM_DurableTest)
        ->Arg(questions)
        ->Iterations(bench::repetitionsFor(questions) >= 5 ? 5 : 3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
