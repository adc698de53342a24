// The store procedures beside the floor of copying the same bytes: decript_codetext (store to
// working files) against reading each store file and writing it atomically as its working
// file; Save_Data_Files (working files to store, then clearing them) against reading each
// working file, writing it atomically as its store file and writing the cleared working file.
#include "bench/bench_store.h"
#include "bench/sizes.h"
#include "data/store.h"

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;
using data::FileId;

/// An application folder holding a copy of the store of `questions`.
class Folder {
public:
  explicit Folder(int questions) : dir_("app") {
    bench::copyStore(bench::cachedStore(questions), dir_.path());
  }
  const fs::path& path() const { return dir_.path(); }

  /// Puts the working files back as the copy at start-up leaves them.
  void fillWorking() const {
    for (FileId id : data::kCopyOrder)
      bench::floorWrite(data::workingPath(path(), id),
                        bench::floorRead(data::storePath(path(), id)));
  }

private:
  bench::WorkDir dir_;
};

void setBytes(benchmark::State& state, const Folder& folder) {
  state.counters["MB"] = static_cast<double>(bench::storeBytes(folder.path())) / 1e6;
}

void BM_decript_codetext(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    data::StoreTables tables = data::decript_codetext(folder.path());
    // The program keeps the tables a while; freeing them is no part of the copy.
    state.PauseTiming();
    { data::StoreTables done = std::move(tables); }
    state.ResumeTiming();
  }
  setBytes(state, folder);
}

void BM_decript_codetextFloor(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (FileId id : data::kCopyOrder)
      bench::floorWrite(data::workingPath(folder.path(), id),
                        bench::floorRead(data::storePath(folder.path(), id)));
  }
  setBytes(state, folder);
}

void BM_Save_Data_Files(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    folder.fillWorking();
    state.ResumeTiming();
    data::Save_Data_Files(folder.path());
  }
  setBytes(state, folder);
}

void BM_Save_Data_FilesFloor(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    folder.fillWorking();
    state.ResumeTiming();
    for (FileId id : data::kCopyOrder) {
      const fs::path working = data::workingPath(folder.path(), id);
      bench::floorWrite(data::storePath(folder.path(), id), bench::floorRead(working));
      bench::floorWrite(working, "\r\n");
    }
  }
  setBytes(state, folder);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::pair<const char*, void (*)(benchmark::State&)> benches[] = {
      {"decript_codetext", BM_decript_codetext},
      {"decript_codetextFloor", BM_decript_codetextFloor},
      {"Save_Data_Files", BM_Save_Data_Files},
      {"Save_Data_FilesFloor", BM_Save_Data_FilesFloor}};
  for (int questions : bench::benchSizes()) {
    for (const auto& [name, fn] : benches) {
      benchmark::RegisterBenchmark(name, fn)
          ->Arg(questions)
          ->Iterations(questions >= 100000 ? 2 : (questions >= 10000 ? 6 : 20))
          ->Repetitions(bench::repetitionsFor(questions))
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
