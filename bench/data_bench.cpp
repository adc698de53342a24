// Load and save of a Problem Solving bank next to the floor for the same bytes: reading the
// file, or writing, flushing and renaming an already formatted buffer.
#include "bench/bench_store.h"
#include "data/schema.h"
#include "data/table.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

/// A bank of `n` questions with texts of a realistic length.
data::Table makeBank(int n) {
  using data::Qpsd;
  // Each record carries a 280-character question plus ", part i", five option texts and a
  // 320-character explanation, so the file size grows with n at a realistic rate.
  data::TableOf<Qpsd> t;
  const std::string question(280, 'q');
  const std::string explanation(320, 'e');
  for (int i = 0; i < n; ++i) {
    data::RecordOf<Qpsd> r;
    // Ids run P1 to Pn, one per record, so no id repeats.
    r.set(Qpsd::id, std::string("P").append(std::to_string(i + 1)));
    r.set(Qpsd::question, question + ", part " + std::to_string(i));
    for (int k = 0; k < 5; ++k) {
      r.set(Qpsd::options[static_cast<std::size_t>(k)],
            "choice " + std::to_string(k * 7 + i % 13) + ", in metres");
    }
    // Level and answer cycle from 1 to 5 and figure from 0 to 5 as i grows; for example, i = 7
    // gives level 3, answer 3 and figure 1.
    r.set(Qpsd::level, static_cast<std::int16_t>(i % 5 + 1));
    r.set(Qpsd::answer, static_cast<std::int16_t>(i % 5 + 1));
    r.set(Qpsd::figure, static_cast<std::int16_t>(i % 6));
    // Every third record, starting at i = 0, is marked used.
    r.set(Qpsd::used, i % 3 == 0);
    r.set(Qpsd::explanation, explanation);
    r.set(Qpsd::shuffleKey, i % 10);
    t.add(r);
  }
  return t;
}

/// A folder on the same disk as the build, so flushes reach a real file system.
class BenchDir {
public:
  BenchDir() {
    // mkdtemp replaces the six X's in place, so afterwards pattern holds the name of the folder it
    // created.
    std::string pattern = (std::filesystem::current_path() / "data-bench-XXXXXX").string();
    // Without its folder no benchmark here can write or read a file, so the run aborts.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
  }
  // The folder and every file in it are removed when the benchmark function returns.
  ~BenchDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path file() const { return path_ / "qpsd.enc"; }

private:
  std::filesystem::path path_;
};

void BM_Save(benchmark::State& state) {
  BenchDir dir;
  data::Table bank = makeBank(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Each pass writes the whole bank to the same file.
    data::saveTable(dir.file(), bank);
  }
  // The byte count per pass comes from the file the last save left, read once after the loop.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(dir.file())));
}

void BM_SaveFloor(benchmark::State& state) {
  BenchDir dir;
  data::Table bank = makeBank(static_cast<int>(state.range(0)));
  // The bytes are formatted once, outside the timed loop, so the floor times only writing them.
  const std::string bytes = data::formatRecords(bank.layout(), bank.records());
  for (auto _ : state) {
    bench::floorWrite(dir.file(), bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_Load(benchmark::State& state) {
  BenchDir dir;
  // The file is saved once before timing, so every pass reads the same bytes.
  data::saveTable(dir.file(), makeBank(static_cast<int>(state.range(0))));
  const data::Layout& layout = data::layoutOf(data::FileId::qpsd);
  for (auto _ : state) {
    // DoNotOptimize keeps the loaded table from being discarded as unused.
    benchmark::DoNotOptimize(data::loadTable(dir.file(), layout));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(dir.file())));
}

void BM_LoadFloor(benchmark::State& state) {
  BenchDir dir;
  data::saveTable(dir.file(), makeBank(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::readFile(dir.file()));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(dir.file())));
}

// Every record changed since the last save: each is formatted anew.
void BM_Format(benchmark::State& state) {
  data::Table bank = makeBank(static_cast<int>(state.range(0)));
  std::int32_t key = 0;
  for (auto _ : state) {
    // Changing each record's shuffleKey is left out of the timing, and the key differs on every
    // pass, so every record has changed again before each format.
    state.PauseTiming();
    ++key;
    for (data::Record& r : bank.records())
      data::Row<data::Qpsd>(r).set(data::Qpsd::shuffleKey, key);
    state.ResumeTiming();
    benchmark::DoNotOptimize(data::formatRecords(bank.layout(), bank.records()));
  }
}

// Nothing changed since the last save: every record's kept line is copied.
void BM_FormatUnchanged(benchmark::State& state) {
  data::Table bank = makeBank(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::formatRecords(bank.layout(), bank.records()));
  }
}

void BM_Parse(benchmark::State& state) {
  data::Table bank = makeBank(static_cast<int>(state.range(0)));
  // The bytes are formatted once with the bank's own layout, so every pass parses the same input.
  const std::string bytes = data::formatRecords(bank.layout(), bank.records());
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::parseRecords(bank.layout(), bytes, "qpsd.enc"));
  }
}

} // namespace

// Each benchmark runs with banks of 500 and of 10,000 questions, reported in microseconds.
BENCHMARK(BM_Load)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFloor)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveFloor)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Format)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatUnchanged)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
