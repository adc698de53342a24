// Bank sources (YAML, see bank/source/FORMAT.md) to store tables and back.
#pragma once

#include "data/store.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace bank {

enum class Severity { Error, Warning };

/// One problem found in a source or a store. `line` is the 1-based line of a source file, or 0
/// when `file` names a whole file or a store place ("dqpsmast.dll, record 4, field 8 (level)").
struct Finding {
  Severity severity;
  std::string file;
  int line = 0;
  std::string message;
};

/// A finding from a data layer error, whose message begins with its place
/// ("dqpsmast.dll, record 4, line 5, field 8 (level): ..."); `file` when it names none.
Finding errorFinding(const data::DataError& error, const std::string& file);

/// True when any finding is an error.
bool hasErrors(const std::vector<Finding>& findings);
/// "FILE:LINE: error: MESSAGE" (or "FILE: warning: ..." without a line).
std::string formatFinding(const Finding& finding);

/// A place in a source: a file and a 1-based line (0 for the file as a whole).
struct SourcePlace {
  std::string file;
  int line = 0;
};

/// Where each store record and field of a built source came from.
class SourceMap {
public:
  /// Records the place of a field (`field` 0: the record; `record` 0: the file).
  void set(data::FileId id, int record, int field, SourcePlace place);
  /// The place of a field, else of its record, else of its file.
  SourcePlace find(data::FileId id, int record, int field) const;

private:
  std::map<std::tuple<data::FileId, int, int>, SourcePlace> places_;
};

/// Everything a source folder describes, with what was wrong in it.
struct BuiltSource {
  data::StoreTables store = data::emptyStore();
  data::Table login{data::layoutOf(data::FileId::lin)};
  SourceMap places;
  /// Problems only a source can have: YAML syntax, unknown or missing keys, option counts,
  /// answer letters, characters the store cannot hold.
  std::vector<Finding> findings;
  /// Store fields (file, record, field) whose source value was wrong; checks of the built
  /// store say nothing more about them.
  std::set<std::tuple<data::FileId, int, int>> spoiled;
  /// False when a file was missing or not valid YAML, so the built store is partial.
  bool complete = true;
};

/// Reads a source folder into store tables. Never throws for bad content: every problem is a
/// finding, and the tables hold whatever could be read.
BuiltSource readSource(const std::filesystem::path& dir);

/// Writes the twelve store files into `dir` (created when missing), each saved atomically in
/// canonical form.
void writeStore(const data::StoreTables& store, const data::Table& login,
                const std::filesystem::path& dir);

/// What stops a build into `dir`, which the caller holds (data::FolderLock): without `force`,
/// any file of a store, of a test in progress or of an interrupted commit there (the build
/// would replace a candidate's results); with `force`, nothing, once an interrupted commit has
/// been finished or dropped so it cannot later overwrite what the build writes.
std::vector<Finding> prepareBuildFolder(const std::filesystem::path& dir, bool force);

/// Reads the eleven store files of `dir` one by one, so every unreadable file is reported.
/// Returns the tables when all of them read.
std::optional<data::StoreTables> readStoreFiles(const std::filesystem::path& dir,
                                                std::vector<Finding>& findings);

/// Writes the source of the store in `storeDir` into `sourceDir` and rebuilds it to make sure
/// the source gives back the same bank files and plans; whatever a source cannot express (used
/// flags, shuffle keys, history, unusual texts) is reported as a warning. Refuses to overwrite
/// existing source files unless `overwrite` is set.
std::vector<Finding> exportStore(const std::filesystem::path& storeDir,
                                 const std::filesystem::path& sourceDir, bool overwrite);

} // namespace bank
