// Which folder holds the candidate's files (the store, the working copies and the login file),
// and filling it from the bundled bank at the first start: the same for every front end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace program {

/// Whether `dir` holds a store (its question plan, dqtemp1.dll, marks one).
bool holdsStore(const std::filesystem::path& dir);

struct FolderChoice {
  std::filesystem::path dir;
  /// The bundled bank to fill `dir` from before the first start; empty when `dir` is used as
  /// it is.
  std::filesystem::path fillFrom;
  /// Why no folder could be chosen; empty when `dir` is usable.
  std::string problem;
};

/// The store files (by name) that `dir` lacks.
std::vector<std::string> missingStoreFiles(const std::filesystem::path& dir);

/// The application folder: `option` (--data-dir) when given, filled from the first of
/// `bundles` that holds a store when it holds no store file yet; else `exeDir` when it holds a
/// store; else `userDir`, filled likewise when it holds none yet. A folder holding some of the
/// store files but not all is a problem that names the missing ones.
FolderChoice chooseAppFolder(const std::optional<std::filesystem::path>& option,
                             const std::filesystem::path& exeDir,
                             const std::filesystem::path& userDir,
                             const std::vector<std::filesystem::path>& bundles);

/// Copies every file of `bank` that `dir` lacks into `dir` (created when missing), each file
/// written whole and atomically; files already there are never touched. Returns how many
/// files were copied; throws std::filesystem::filesystem_error or data::DataError on failure.
int fillFromBank(const std::filesystem::path& bank, const std::filesystem::path& dir);

} // namespace program
