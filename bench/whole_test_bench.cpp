// A whole test through korvat-drive, as another program drives it through a pipe: start,
// welcome, directions, all 37 Quantitative and 41 Verbal answers, and leaving from the summary
// (the commit to the store). The time of the benchmark is the whole test, from starting the
// process until it has ended with the store committed; the counters give the time per answer
// (each Confirm, from sending it to its reply; the median of every answer of the run) as the
// banks grow.
#include "bench/bench_store.h"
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

/// korvat-drive running on a folder, fed one command at a time.
class DriveProcess {
public:
  explicit DriveProcess(const fs::path& dir) : peak_(peakFile(dir)) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
      std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      // GNU time, a small process of its own, starts the program and reports its peak memory;
      // the resource use this process would see counts what the benchmark held before exec.
      if (::access(kTime, X_OK) == 0) {
        ::execl(kTime, kTime, "-f", "%M", "-o", peak_.c_str(), KORVAT_DRIVE, "--dir", dir.c_str(),
                static_cast<char*>(nullptr));
      }
      ::execl(KORVAT_DRIVE, KORVAT_DRIVE, "--dir", dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~DriveProcess() {
    if (to_)
      std::fclose(to_);
    if (from_)
      std::fclose(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DriveProcess(const DriveProcess&) = delete;
  DriveProcess& operator=(const DriveProcess&) = delete;

  /// Sends `command` and waits until the program has carried it out (its reply to a `forms`
  /// sent behind it). False when the program reported an error or ended.
  bool run(const std::string& command) {
    std::fprintf(to_, "%s\nforms\n", command.c_str());
    std::fflush(to_);
    for (std::string line; readLine(line);) {
      if (line.find("\"event\":\"error\"") != std::string::npos) {
        error_ = line;
        return false;
      }
      if (line.rfind("{\"forms\"", 0) == 0)
        return true;
    }
    return false;
  }

  /// Sends the last command, after which the program ends; waits for its exit.
  bool finish(const std::string& command) {
    std::fprintf(to_, "%s\n", command.c_str());
    std::fclose(to_);
    to_ = nullptr;
    bool ended = false;
    for (std::string line; readLine(line);)
      ended = ended || line.find("\"event\":\"end\"") != std::string::npos;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (std::ifstream in(peak_); in >> peakMB_)
      peakMB_ /= 1024.0;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  const std::string& error() const { return error_; }
  /// Peak resident memory of the program over its run, once it has ended.
  double peakMB() const { return peakMB_; }

private:
  bool readLine(std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(from_)) != EOF;) {
      if (c == '\n')
        return true;
      line += static_cast<char>(c);
    }
    return !line.empty();
  }

  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
  static std::string peakFile(const fs::path& dir) { return (dir / "peak.kb").string(); }
  static constexpr const char* kTime = "/usr/bin/time";

  std::string peak_;
  std::string error_;
  double peakMB_ = 0;
};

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
