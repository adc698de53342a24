// In-memory tables: slot 0 unused, records from slot 1 in file order, and the next free slot.
#pragma once

#include "data/files.h"
#include "data/record.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace data {

/// A whole file held in memory. Slots run from 1 to next() - 1; the table grows past 500
/// records instead of cutting anything off.
class Table {
public:
  explicit Table(const Layout& layout);
  Table(const Table&) = default;
  Table(Table&&) = default;
  Table& operator=(const Table&) = default;
  Table& operator=(Table&&) = default;
  /// A table that goes before its event ends takes its pending save (saveLater) with it.
  ~Table();

  const Layout& layout() const { return *layout_; }
  /// Next free slot: records held + 1 (1 for an empty table).
  int next() const { return static_cast<int>(records_.size()) + 1; }
  int size() const { return static_cast<int>(records_.size()); }
  bool empty() const { return records_.empty(); }

  Record& operator[](int slot);             ///< slot in 1 .. next() - 1
  const Record& operator[](int slot) const; ///< slot in 1 .. next() - 1
  /// Appends at slot next().
  void add(Record record);
  void clear() { records_.clear(); }

  const std::vector<Record>& records() const { return records_; }
  std::vector<Record>& records() { return records_; }

private:
  const Layout* layout_;
  std::vector<Record> records_;
};

/// Reads a whole file. Throws DataError naming the file when it is missing, unreadable or
/// malformed. A cleared working file (one empty line) loads as an empty table.
Table loadTable(const std::filesystem::path& file, const Layout& layout);
Table loadTable(const std::filesystem::path& appDir, FileId id); ///< the working file of `id`

/// Writes a whole table atomically (temporary file, flush, rename, folder flush).
void saveTable(const std::filesystem::path& file, const Table& table);
void saveTable(const std::filesystem::path& appDir, FileId id, const Table& table);

/// Runs `event` (one event of the program) with the saves it asks for through saveLater put
/// off to its end, so a table saved several times in one event (an answer's used flag, then
/// the shuffle of the next choice in the same bank) is written once, with its last contents.
/// Nothing can tell: reading a file (readFile, loadTable) first writes its pending save, and
/// writing a file directly drops its pending save. A failed write throws DataError after the
/// event; when `event` throws, what is pending is dropped (the event failed or ended the
/// program, and every start copies the working files afresh) and the exception goes on.
/// Events may nest (a timer tick while a message box is open); the outermost one writes.
void inOneEvent(const std::function<void()>& event);
/// Saves `table` as the working file of `id`: at the end of the event inside inOneEvent, at
/// once outside one. The table must live until the event ends (a screen's own table does).
void saveLater(const std::filesystem::path& appDir, FileId id, const Table& table);

/// How far a whole-file write goes before it returns.
enum class Flush {
  /// The file and its folder entry reach the disk: the write survives a power cut.
  ToDisk,
  /// Replaced atomically, written back by the system in its own time: only for a copy of data
  /// that is already safe on disk elsewhere, which a power cut could not make any older.
  Later,
};

/// Writes `bytes` to `file` atomically through a temporary file beside it ("<file>.tmp"),
/// created afresh: whatever stands at that name is removed first, never written through.
/// The new file keeps the mode of the file it replaces, `modeOf` when given (a staged file
/// takes the mode of the file it will replace in turn), and a file new to the folder gets 0600.
/// Throws DataError naming the file on any failure, also when the file it replaces is read-only
/// or is not a regular file, and leaves the old file in place.
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
/// Writes the bytes of `pieces`, one after another, to `file` atomically, as above, without
/// joining them in memory first.
void writeFileAtomic(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                     Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
/// The two halves of writeFileAtomic, for writing several files that must all be ready before
/// any of them replaces its old version: writeTempFile writes the bytes beside `file` (counted
/// and failing as a whole-file write does) and removes what it wrote on failure;
/// replaceWithTemp puts them in its place; dropTempFile removes a temporary file not used.
void writeTempFile(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                   Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
void replaceWithTemp(const std::filesystem::path& file, Flush flush = Flush::ToDisk);
void dropTempFile(const std::filesystem::path& file) noexcept;
/// Reads a whole file. Throws DataError naming the file when it is missing or unreadable, or
/// when it is not a regular file (a pipe or a device there is never waited on).
std::string readFile(const std::filesystem::path& file);

/// Test hook: the `n`-th whole-file write from now on (1-based, counting every writeFileAtomic)
/// fails with the error number `err`, as the system would report it: EACCES, EPERM and EROFS
/// when the temporary file is created, any other (ENOSPC, EIO, ...) after half the bytes were
/// written. With `sticky` every later write fails the same way (a disk that stays full).
/// n = 0 turns the hook off. Either way the count of writes starts again from 0.
void setWriteFailure(int n, int err, bool sticky = false);
/// Whole-file writes begun since the last setWriteFailure call (or the program start).
int writesSoFar();

} // namespace data
