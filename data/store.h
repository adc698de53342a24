// Store and working copies: the store (*.dll) persists between runs; a test runs on the
// working files (*.enc). Start-up copies store to working, leaving from the summary commits
// working to store as one unit, and a section's exit discards the working files.
#pragma once

#include "data/app_dir.h"
#include "data/schema.h"
#include "data/table.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace data {

/// The eleven tables of a store, in kCopyOrder.
struct StoreTables {
  std::array<Table, 11> tables;
  Table& of(FileId id);
  const Table& of(FileId id) const;
  /// The table of schema S, seen through its fields.
  template <class S> Rows<S> rows() { return of(S::kFile); }
  template <class S> ConstRows<S> rows() const { return of(S::kFile); }
};

/// Eleven empty tables with the store's layouts, in kCopyOrder.
StoreTables emptyStore();

/// Reads and checks the eleven store files without writing anything (throws the first
/// DataError in kCopyOrder).
StoreTables readStore(const std::filesystem::path& appDir);

/// Name of the file that marks a commit in progress; while it exists the staged "<store>.new"
/// files are complete and recoverStore finishes the commit.
inline constexpr const char* kCommitMarker = "commit.pending";

/// Finishes or rolls back a commit that a crash interrupted, so the store is whole again, and
/// removes the temporary files interrupted writes left. Called before anything reads the store
/// (decript_codetext and Save_Data_Files call it first), by the one copy that holds the folder.
void recoverStore(const std::filesystem::path& appDir);

/// The files of the store scheme in `dir`, by name: store and login files, working files,
/// staged commit files and the commit marker, in that order (the lock file is none of them).
std::vector<std::string> storeFilesIn(const std::filesystem::path& dir);

/// Copies the eleven store files to their working files in canonical form. Each is read,
/// checked and written beside its working file in turn; only when all eleven are written do
/// they replace the working files, so a store file missing or malformed, a working file that
/// cannot be replaced (read-only, not a regular file) or a write that fails replaces none and
/// leaves nothing behind (throws DataError). An empty store file gives a
/// 0-byte working file. The copies are not flushed to disk: every start makes them again.
StoreTables decript_codetext(AppDir& appDir);
/// The same on the folder `appDir`, written through the system's writer.
StoreTables decript_codetext(const std::filesystem::path& appDir);
/// The name, in the application folder, of the record of the last start-up check (startUpCopy).
inline constexpr const char* kCheckedName = "korvat.checked";

/// What the start-up copy learned of the store.
struct StartUpCopy {
  std::string bankProblem;           ///< "place: message" of the bank's first error; empty: none
  bool taken = false;                ///< the store's test status says the test was taken
  std::optional<StoreTables> tables; ///< the tables copied, when this start parsed them
};
/// The copy of every start (decript_codetext) and the check of its bank (checkStore). With
/// `remember`, when the store files are the very ones the last start found sound (the same
/// files, sizes and times, as kCheckedName records them), they are copied as they are, without
/// being parsed and checked again; otherwise they are parsed and checked, and a sound bank's
/// files recorded for the next start. A store file changed since, by the program's commit or
/// behind its back, is checked afresh. Without `remember` nothing is recorded and a record left
/// is not used. Throws DataError as decript_codetext does.
StartUpCopy startUpCopy(AppDir& appDir, bool remember);
/// Hands the tables decript_codetext returned to the folder to keep (AppDir::keep), so the
/// sections take them instead of parsing the working files again.
void keepWorkingTables(AppDir& appDir, StoreTables&& tables);

/// Thrown by Save_Data_Files when the store took the test but a working file could not be
/// cleared afterwards: the results are saved, and the next start copies the store over the
/// working files anyway.
class WorkingFilesNotCleared : public DataError {
public:
  using DataError::DataError;
};

/// Commits the eleven working files to the store as one unit, then clears the working files.
/// Throws DataError (leaving the old store whole) when a working file is missing, malformed or
/// cleared (a cleared set would otherwise wipe the store), or a write fails; throws
/// WorkingFilesNotCleared, after trying every file, when only the clearing failed. Before each
/// of its numbered steps it tells the folder's writer (Writer::beforeCommitStep): 1-11 stage
/// each "<store>.new" (kCopyOrder), 12 write the marker, 13-23 rename each staged file over its
/// store file, 24 flush the folder, 25 remove the marker, 26-36 clear each working file.
void Save_Data_Files(AppDir& appDir);
/// The same on the folder `appDir`, written through the system's writer.
void Save_Data_Files(const std::filesystem::path& appDir);

/// Number of numbered commit steps (see Save_Data_Files).
inline constexpr int kCommitSteps = 36;

/// What a test's writer throws to stop the commit at a step, as a crash there would.
struct CrashPoint {
  int step;
};

/// Clears the eleven working files (each to one empty line); the store is not touched.
void Clear_Data_Files(AppDir& appDir);
/// The same on the folder `appDir`, written through the system's writer.
void Clear_Data_Files(const std::filesystem::path& appDir);

} // namespace data
