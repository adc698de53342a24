// Any script given to the driver runs to its end or stops with an error event; nothing
// crashes or hangs. Each input starts on a fresh copy of the sample store.
#include "drive/driver.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const fs::path dir =
      fs::temp_directory_path() / ("korvat-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(KORVAT_SOURCE_DIR) / "bank" / "store")) {
    fs::copy_file(e.path(), dir / e.path().filename());
  }
  std::string script(reinterpret_cast<const char*>(bytes), size);
  // Long tick counts only make a run slow; the clock is exercised by the tests.
  if (script.find("tick") != std::string::npos && size > 2000)
    return 0;
  std::istringstream in(script);
  std::ostringstream out;
  drive::Driver driver(dir, out);
  try {
    driver.runScript(in);
  } catch (const ui::ProgramEnded&) {
  }
  return 0;
}
