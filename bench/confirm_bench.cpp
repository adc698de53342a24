// The Confirm click of each section, the whole of it (the answer recorded, the files saved,
// the next item chosen and laid out), beside the floor for the same disk work: each file the
// click rewrote, written once at the size the click left it, by plain system calls.
//
// One repetition is one sitting: the section is entered afresh and every Confirm that leads
// to another question is timed (36 in the Quantitative section, 40 in the Verbal one); the
// floor replays the same sitting's writes. KORVAT_BENCH_SIZES (e.g. "0,1000") limits the bank
// sizes; 0 is the sample store.
#include "app/journal.h"
#include "bench/bench_store.h"
#include "bench/sizes.h"
#include "drive/driver.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Section {
  std::string name;
  std::string form;
  int confirms; ///< Confirms that lead to another question
  std::string enter;
};

const std::string kStart =
    "date 2026-12-12\nstart\nclick frm_Welcome Image1\nclick frmDirections Label5\n";

const Section kQuant{"Quant", "frm_quant", 36, kStart + "click frm_quant CMD_PROCEED\n"};
// The Verbal section is reached the way a candidate who ends the first section early does.
const Section kVerbal{"Verbal", "frm_verbal", 40,
                      kStart + "click frm_quant CMD_PROCEED\nanswer Yes\n"
                               "click frm_quant cmdexitsection\n"
                               "click frm_verbal CMD_PROCEED\n"};

/// A program sitting one section on an application folder.
class Sitting {
public:
  Sitting(const fs::path& dir, const Section& section) : section_(section) {
    // Each sitting starts a fresh test on the folder: an earlier sitting left its section
    // running, and its start would be offered to go on with.
    fs::remove(dir / app::kJournalFile);
    driver_ = std::make_unique<drive::Driver>(dir, out_);
    run(section.enter);
  }

  /// Chooses an answer to question `q` (0-based) and presses Next.
  void prepare(int q) {
    run("click " + section_.form + " Option" + std::to_string(1 + (q * 3) % 5) + "\nclick " +
        section_.form + " cmdnext");
  }
  void confirm() { run("click " + section_.form + " cmdConfirm"); }
  /// A field of the section screen as the driver dumps it; empty when the screen is gone.
  std::string field(const std::string& name) const {
    const auto value = driver_->dump(section_.form)["fields"][name];
    return value.is_string() ? value.get<std::string>() : std::string();
  }
  bool failed() const { return failed_; }
  std::string output() const { return out_.str(); }
  void clearOutput() { out_.str(""); }

private:
  void run(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
      if (!driver_->run(line))
        failed_ = true;
    }
  }

  const Section& section_;
  std::ostringstream out_;
  std::unique_ptr<drive::Driver> driver_;
  bool failed_ = false;
};

/// The writes of every timed Confirm of one sitting, in order.
const bench::WriteTrace& confirmWrites(const Section& section, int questions) {
  static std::map<std::pair<std::string, int>, bench::WriteTrace> cache;
  auto& trace = cache[{section.name, questions}];
  if (!trace.events.empty())
    return trace;
  const fs::path& dir = bench::cachedStore(questions);
  Sitting sitting(dir, section);
  bench::RenameWatch watch(dir);
  for (int q = 0; q < section.confirms; ++q) {
    sitting.prepare(q);
    watch.take();
    sitting.confirm();
    trace.add(dir, watch.take());
  }
  return trace;
}

void setCounters(benchmark::State& state, const bench::WriteTrace& trace) {
  double writes = 0, files = 0, bytes = 0;
  for (const auto& set : trace.events) {
    writes += set.writes;
    files += static_cast<double>(set.files.size());
    bytes += static_cast<double>(set.bytes());
  }
  const auto n = static_cast<double>(trace.events.size());
  state.counters["writes"] = writes / n;
  state.counters["files"] = files / n;
  state.counters["MB"] = bytes / n / 1e6;
}

void BM_Confirm(benchmark::State& state, const Section* section) {
  const int questions = static_cast<int>(state.range(0));
  const auto& trace = confirmWrites(*section, questions);
  Sitting sitting(bench::cachedStore(questions), *section);
  int q = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sitting.prepare(q);
    sitting.clearOutput();
    const std::string before = sitting.field("q_no");
    state.ResumeTiming();
    sitting.confirm();
    state.PauseTiming();
    if (sitting.failed() || before.empty() || sitting.field("q_no") == before) {
      state.SkipWithError(("the Confirm did not lead to the next question after " + before + ": " +
                           sitting.output())
                              .c_str());
      break;
    }
    ++q;
    state.ResumeTiming();
  }
  setCounters(state, trace);
}

/// The floor: each file the click rewrote, written once.
void BM_ConfirmFloor(benchmark::State& state, const Section* section) {
  const int questions = static_cast<int>(state.range(0));
  const auto& trace = confirmWrites(*section, questions);
  bench::WorkDir dir("floor");
  std::size_t q = 0;
  for (auto _ : state) {
    // Putting the bytes together is not part of the floor.
    state.PauseTiming();
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& f : trace.events[q % trace.events.size()].files) {
      files.emplace_back(dir.path() / f.name, trace.lastBytes.at(f.name));
      files.back().second.resize(f.size, ' ');
    }
    state.ResumeTiming();
    for (const auto& [path, bytes] : files)
      bench::floorWrite(path, bytes);
    ++q;
  }
  setCounters(state, trace);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const Section* section : {&kQuant, &kVerbal}) {
    for (int questions : bench::benchSizes()) {
      const int reps = bench::repetitionsFor(questions);
      auto add = [&](const std::string& name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), fn, section, args...)
            ->Arg(questions)
            ->Iterations(section->confirms)
            ->Repetitions(reps)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
      };
      add("Confirm" + section->name, BM_Confirm);
      add("Confirm" + section->name + "Floor", BM_ConfirmFloor);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
