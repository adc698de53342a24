// Test support: a temporary application directory with a store built from small tables, and
// a headless program driven on it.
#pragma once

#include "data/schema.h"
#include "data/store.h"
#include "data/table.h"
#include "data/tests/failing_writer.h"
#include "drive/driver.h"
#include "tests/support/files.h"

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace support {

/// The bundled sample store of the source tree (bank/store).
std::filesystem::path sampleStore();

/// Record builders in the field order of each file, for small hand-made banks.
data::Record planEntry(int position, const std::string& type); ///< of qt1d or t1
data::RecordOf<data::Qpsd> psItem(const std::string& id, int level, int correct, int figure = 0);
data::RecordOf<data::Qdsmd> dsItem(const std::string& id, int level, int correct,
                                   const std::string& s1 = "s1", const std::string& s2 = "s2",
                                   int figure = 0, bool tall = false);
data::RecordOf<data::Vsmd> scItem(const std::string& id, int level, int correct);
data::RecordOf<data::Vrmd> crItem(const std::string& id, int level, int correct,
                                  const std::string& st1 = "", const std::string& st2 = "",
                                  const std::string& st3 = "");
data::RecordOf<data::Vcmd> rcQuestion(const std::string& id, int passage, int correct);
data::RecordOf<data::Cdd> passage(int number, int questions, int level);
data::RecordOf<data::Tsgd> testStatus(int test, bool taken);

/// A program on a temporary application directory.
class Scenario {
public:
  Scenario();

  const std::filesystem::path& dir() const { return dir_.path(); }

  /// The store tables written by writeStore(); all empty at first, except a test-status file
  /// of five tests not taken.
  data::Table& store(data::FileId id);
  /// The store table of schema S, seen through its fields.
  template <class S> data::Rows<S> store() { return store(S::kFile); }
  /// Writes the eleven store files and the login file into the directory.
  void writeStore();
  /// Copies the bundled sample store instead.
  void useSampleStore();

  /// The driver (created on first use, after the store is written).
  drive::Driver& driver();
  /// What the program writes its files through, in this run and the next: every write goes
  /// through until the test arms it to fail.
  data::testing::FailingWriter& writer() { return writer_; }
  /// Ends this run of the program (without any handler) and forgets its output; the next
  /// driver() starts a new run on the same directory.
  void restart();
  /// Runs script lines; fails the test on an error event.
  void run(const std::string& lines);
  /// Everything the driver printed so far, one JSON object per line.
  std::vector<nlohmann::json> output() const;
  /// The texts of every message box shown so far.
  std::vector<std::string> messages() const;

  /// Loads a working (.enc) or store (.dll) file as a table.
  data::Table working(data::FileId id) const;
  data::Table stored(data::FileId id) const;
  /// The working file of schema S as a table of its fields.
  template <class S> data::TableOf<S> working() const {
    return data::TableOf<S>(working(S::kFile));
  }
  /// The store file of schema S as a table of its fields.
  template <class S> data::TableOf<S> stored() const { return data::TableOf<S>(stored(S::kFile)); }

private:
  TempDir dir_;
  std::map<data::FileId, data::Table> store_;
  std::ostringstream out_;
  data::testing::FailingWriter writer_;
  std::unique_ptr<drive::Driver> driver_;
};

} // namespace support
