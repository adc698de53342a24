// Any script given to the driver runs to its end or stops with an error event; nothing
// crashes or hangs, every output line is one JSON object, and whatever the script did, the
// store it leaves reads back whole. Each input starts on a fresh copy of the sample store.
#include "data/store.h"
#include "data/table.h"
#include "drive/driver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Simulated seconds the script asks for (tick N, answer ... after N). Long runs only make a
/// run slow; the long-run scenario tests cover the clock.
long long ticksAsked(const std::string& script) {
  std::istringstream words(script);
  std::string word, previous;
  long long total = 0;
  while (words >> word) {
    if (previous == "tick" || previous == "after") {
      char* end = nullptr;
      const long long n = std::strtoll(word.c_str(), &end, 10);
      if (n > 0)
        total += n;
      if (total > 1'000'000'000)
        break;
    }
    previous = word;
  }
  return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(bytes), size);
  if (ticksAsked(script) > 20000)
    return 0;

  // The program replaces files whole (a new file renamed over the old), never writes into
  // one, so each run can start from links to one private copy of the sample store.
  static const fs::path base =
      fs::temp_directory_path() / ("korvat-fuzz-" + std::to_string(::getpid()));
  static const fs::path store = [] {
    const fs::path copy = base / "store";
    fs::remove_all(base);
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(fs::path(KORVAT_SOURCE_DIR) / "bank" / "store")) {
      fs::copy_file(e.path(), copy / e.path().filename());
    }
    return copy;
  }();
  const fs::path dir = base / "app";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(store)) {
    fs::create_hard_link(e.path(), dir / e.path().filename());
  }

  std::istringstream in(script);
  std::ostringstream out;
  {
    drive::Driver driver(dir, out);
    driver.runScript(in);
  }

  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line)) {
    if (!nlohmann::json::accept(line))
      std::abort();
  }
  // Only a commit replaces store files; those it replaced must read back whole.
  try {
    data::recoverStore(dir);
    for (data::FileId id : data::kCopyOrder) {
      const fs::path file = data::storePath(dir, id);
      std::error_code ec;
      if (!fs::equivalent(file, store / file.filename(), ec))
        data::loadTable(file, data::layoutOf(id));
    }
  } catch (const data::DataError&) {
    std::abort();
  }
  return 0;
}
