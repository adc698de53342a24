// A whole test as the candidate pays for it, against the least work with the same durability,
// side by side in one run. The test, replayed through korvat-drive from a script: the process
// started, the store copied and checked, the welcome and directions passed, all 37
// Quantitative and 41 Verbal answers, and the program ended at the end of the script without
// leaving from the summary (no commit). The floor: the start-up copy of the eleven
// store files, then every file the test replaced after its start-up, each at the size the test
// left it and each written whole with plain system calls (write, fsync, rename, fsync of the
// folder). A second floor writes each event's files as one batch, as the program does: every
// file written and flushed, then each renamed, then the folder flushed once. Each repetition
// runs the test and both floors, in turn, so a busy disk or processor weighs on all alike; the
// counters give the medians and their ratios, in wall-clock and processor time. Where strace is
// installed, one more run of the test counts its flushes per answer.
#include "bench/bench_store.h"
#include "bench/drive_process.h"
#include "bench/sizes.h"
#include "data/schema.h"
#include "data/table.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

/// Writes the test's commands as a script in `dir` and returns its path.
fs::path writeTestScript(const fs::path& dir) {
  const fs::path script = dir / "test.script";
  std::ofstream out(script);
  for (const std::string& command : testCommands())
    out << command << "\n";
  return script;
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

/// The test replayed through korvat-drive from a script on a fresh copy of `store`, as one
/// process that reads its commands itself: no reply waited for between commands, so the time
/// is the program's and not that of two processes taking turns on a busy processor.
Run replayTest(const fs::path& store, const char* program = KORVAT_DRIVE) {
  bench::WorkDir dir("test");
  bench::copyStore(store, dir.path());
  const fs::path script = writeTestScript(dir.path());
  Run run;
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::execl(program, program, "--dir", dir.path().c_str(), script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage use{};
  ::wait4(child, &status, 0, &use);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                   static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  run.peakMB = static_cast<double>(use.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           data::loadTable(data::workingPath(dir.path(), data::FileId::uspd),
                           data::layoutOf(data::FileId::uspd))
                   .size() == 78;
  if (!run.ok)
    run.error = "korvat-drive ended with status " + std::to_string(status);
  return run;
}

/// The test through korvat-drive driven through a pipe on a fresh copy of `store`, with
/// `trace` the files every command after the start-up replaced.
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

/// One event's files written as one batch with plain system calls: each written to a temporary
/// file and flushed, then each renamed over its file, then the folder flushed once.
void floorBatch(const fs::path& dir, const std::vector<std::pair<fs::path, std::string>>& files);

/// The floor of the test: the start-up copy, then the traced writes, each file on its own or,
/// `batched`, each event's files as one batch.
Run runFloor(const fs::path& store, const bench::WriteTrace& trace, bool batched = false) {
  bench::WorkDir dir(batched ? "batch" : "floor");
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
    // Putting the bytes together is not part of the floor.
    std::vector<std::pair<fs::path, std::string>> files;
    for (const bench::FileWrite& f : event.files) {
      std::string bytes = trace.lastBytes.at(f.name);
      bytes.resize(f.size, ' ');
      files.emplace_back(dir.path() / f.name, std::move(bytes));
    }
    if (batched) {
      timed([&] { floorBatch(dir.path(), files); });
    } else {
      for (const auto& [file, bytes] : files)
        timed([&] { bench::floorWrite(file, bytes); });
    }
  }
  run.ok = true;
  run.seconds = wall;
  run.cpuSeconds = cpu;
  return run;
}

void floorBatch(const fs::path& dir, const std::vector<std::pair<fs::path, std::string>>& files) {
  for (const auto& [file, bytes] : files) {
    const std::string temp = file.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
      throw std::runtime_error("open " + temp);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0)
        throw std::runtime_error("write " + temp);
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
      throw std::runtime_error("flush " + temp);
  }
  for (const auto& [file, bytes] : files) {
    if (::rename((file.string() + ".tmp").c_str(), file.c_str()) != 0)
      throw std::runtime_error("rename " + file.string());
  }
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0 || ::close(dfd) != 0)
    throw std::runtime_error("flush folder " + dir.string());
}

/// The flushes (fsync and fdatasync) of one replay of the test, counted by strace; -1 when
/// strace is not installed or fails.
int countFlushes(const fs::path& store) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0)
    return -1;
  bench::WorkDir dir("strace");
  bench::copyStore(store, dir.path());
  const fs::path script = writeTestScript(dir.path());
  const fs::path log = dir.path() / "strace.log";
  const std::string command = "strace -f -qq -e trace=fsync,fdatasync -o '" + log.string() + "' '" +
                              KORVAT_DRIVE + "' --dir '" + dir.path().string() + "' '" +
                              script.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    return -1;
  std::ifstream in(log);
  int flushes = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos)
      ++flushes;
  }
  return flushes;
}

void BM_DurableTest(benchmark::State& state) {
  const int questions = static_cast<int>(state.range(0));
  const fs::path& store = bench::cachedStore(questions);
  bench::WriteTrace trace;
  if (Run traced = runTest(store, &trace); !traced.ok) {
    state.SkipWithError(("the test did not reach its last answer: " + traced.error).c_str());
    return;
  }
  // Another build of korvat-drive to run beside this one, as the program was before a change.
  const char* baseline = std::getenv("KORVAT_DRIVE_BASELINE");
  std::vector<double> test, floor, testCpu, floorCpu, ratios, baseRatios, baseCpu, batch,
      batchRatios;
  double peakMB = 0;
  bool floorFirst = false;
  for (auto _ : state) {
    Run t, f, b;
    if (floorFirst) {
      f = runFloor(store, trace);
      b = runFloor(store, trace, true);
    }
    t = replayTest(store);
    if (!floorFirst) {
      b = runFloor(store, trace, true);
      f = runFloor(store, trace);
    }
    floorFirst = !floorFirst;
    if (baseline && *baseline) {
      const Run b = replayTest(store, baseline);
      baseRatios.push_back(b.seconds / f.seconds);
      baseCpu.push_back(b.cpuSeconds);
    }
    if (!t.ok) {
      state.SkipWithError(("the test did not reach its last answer: " + t.error).c_str());
      return;
    }
    test.push_back(t.seconds);
    floor.push_back(f.seconds);
    testCpu.push_back(t.cpuSeconds);
    floorCpu.push_back(f.cpuSeconds);
    ratios.push_back(t.seconds / f.seconds);
    batch.push_back(b.seconds);
    batchRatios.push_back(t.seconds / b.seconds);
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
  state.counters["batch_floor_ms"] = median(batch) * 1e3;
  state.counters["batch_ratio"] = median(batchRatios);
  // Per answer, over the whole test: the start-up's flushes are shared out among the 78.
  if (const int flushes = countFlushes(store); flushes >= 0)
    state.counters["fsyncs_per_answer"] = flushes / 78.0;
  if (!baseRatios.empty()) {
    state.counters["baseline_ratio"] = median(baseRatios);
    state.counters["baseline_cpu_ms"] = median(baseCpu) * 1e3;
  }
  state.counters["peak_MB"] = peakMB;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* env = std::getenv("KORVAT_BENCH_SIZES");
  // The sizes the goals name, and the sample bank (0), unless the run asks for others.
  if (env == nullptr || *env == '\0')
    ::setenv("KORVAT_BENCH_SIZES", "0,200,10000,100000", 1);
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
