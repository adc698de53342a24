// A whole test through korvat-drive, as another program drives it through a pipe: start,
// welcome, directions, all 37 Quantitative and 41 Verbal answers, and leaving from the summary
// (the commit to the store). The time of the benchmark is the whole test, from starting the
// process until it has ended with the store committed; the counters give the time per answer
// (each Confirm, from sending it to its reply; the median of every answer of the run) as the
// banks grow.
#include "bench/bench_store.h"
#include "bench/drive_process.h"
#include "bench/sizes.h"
#include "data/store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::DriveProcess;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_WholeTest(benchmark::State& state) {
  const int questions = static_cast<int>(state.range(0));
  std::vector<double> answers, tests;
  double peakMB = 0;
  for (auto _ : state) {
    bench::WorkDir dir("test");
    bench::copyStore(bench::cachedStore(questions), dir.path());
    const auto start = Clock::now();
    DriveProcess drive(dir.path());
    bool ok = true;
    auto run = [&](const std::string& command) { ok = ok && drive.run(command); };
    for (const char* step :
         {"date 2026-12-12", "start", "click frm_Welcome Image1", "click frmDirections Label5"})
      run(step);
    for (const auto& [form, count] : {std::pair{"frm_quant", 37}, std::pair{"frm_verbal", 41}}) {
      const std::string f = form;
      run("click " + f + " CMD_PROCEED");
      for (int q = 0; q < count && ok; ++q) {
        run("click " + f + " Option" + std::to_string(1 + (q * 3) % 5));
        run("click " + f + " cmdnext");
        const auto before = Clock::now();
        run("click " + f + " cmdConfirm");
        answers.push_back(seconds(before, Clock::now()));
      }
    }
    run("answer Yes");
    ok = ok && drive.finish("click frm_summary Image4");
    const double whole = seconds(start, Clock::now());
    if (!ok || data::loadTable(data::storePath(dir.path(), data::FileId::uspd),
                               data::layoutOf(data::FileId::uspd))
                       .size() != 78) {
      state.SkipWithError(("the test did not reach a committed store: " + drive.error()).c_str());
      break;
    }
    tests.push_back(whole);
    peakMB = std::max(peakMB, drive.peakMB());
    state.SetIterationTime(whole);
  }
  if (!answers.empty()) {
    state.counters["answer_ms"] = median(answers) * 1e3;
    double sum = 0;
    for (double a : answers)
      sum += a;
    state.counters["answer_mean_ms"] = sum / static_cast<double>(answers.size()) * 1e3;
    state.counters["answers"] = static_cast<double>(answers.size());
    state.counters["peak_MB"] = peakMB;
  }
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int questions : bench::benchSizes()) {
    benchmark::RegisterBenchmark("WholeTest", BM_WholeTest)
        ->Arg(questions)
        // One run of several tests, so the time per answer is the median of all their answers.
        ->Iterations(bench::repetitionsFor(questions) >= 5 ? 3 : 1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
