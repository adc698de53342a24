// Whole-file reads and atomic writes, and the Writer every write of the program goes through.
// A run of the program writes through the real file system's writer; tests hand the program a
// writer that fails as a full disk or a read-only folder would, or one that stops the commit
// half-way as a crash would.
#pragma once

#include "data/record.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace data {

/// How far a whole-file write goes before it returns.
enum class Flush {
  /// The file and its folder entry reach the disk: the write survives a power cut.
  ToDisk,
  /// Replaced atomically, written back by the system in its own time: only for a copy of data
  /// that is already safe on disk elsewhere, which a power cut could not make any older.
  Later,
};

class Writer {
public:
  virtual ~Writer() = default;

  /// Writes the bytes of `pieces`, one after another, to the temporary file beside `file`
  /// ("<file>.tmp"), created afresh: whatever stands at that name is removed first, never
  /// written through. The new file takes the mode of the file it will replace, `modeOf` when
  /// given, and a file new to the folder gets 0600. Throws DataError naming the file on any
  /// failure, also when the file to be replaced is read-only or not a regular file, and then
  /// leaves no temporary file behind.
  virtual void writeTemp(const std::filesystem::path& file,
                         std::span<const std::string_view> pieces, Flush flush,
                         const std::filesystem::path& modeOf) = 0;

  /// The commit of the working files to the store is about to take its step `step` (numbered
  /// as kCommitSteps counts them). Nothing to do on a real disk; a test's writer may stop the
  /// commit there as a crash would.
  virtual void beforeCommitStep(int step) { (void)step; }

  /// Writes `bytes` to `file` atomically: writeTemp, then the temporary file renamed over
  /// `file` (see replaceWithTemp). Leaves the old file in place on failure.
  void writeFile(const std::filesystem::path& file, std::string_view bytes,
                 Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
  /// The same for the bytes of `pieces`, one after another, without joining them in memory.
  void writeFile(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                 Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
};

/// The writer of the real file system, the one every run of the program uses.
Writer& systemWriter();

/// The error a failed write of `file` reports: what failed, the file's name and place, and the
/// system's words for `err` ("cannot write tdd.enc (/dir/tdd.enc): No space left on device").
DataError fileError(std::string_view what, const std::filesystem::path& file, int err);

/// Writes `bytes` to `file` atomically through the system's writer (see Writer::writeFile).
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
/// Writes the bytes of `pieces`, one after another, to `file` atomically, as above, without
/// joining them in memory first.
void writeFileAtomic(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                     Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
/// The halves of an atomic write, for writing several files that must all be ready before any
/// of them replaces its old version: writeTempFile writes the temporary file through the
/// system's writer (see Writer::writeTemp); replaceWithTemp puts it in the place of `file`
/// (and flushes the folder unless `flush` is Later); dropTempFile removes one not used.
void writeTempFile(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                   Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
void replaceWithTemp(const std::filesystem::path& file, Flush flush = Flush::ToDisk);
void dropTempFile(const std::filesystem::path& file) noexcept;
/// Puts the temporary file of `file` in its place as replaceWithTemp with Flush::ToDisk does, but
/// leaves the folder to be flushed by flushFolderOf once for several such files: the last step
/// of a batch of writes that must all reach the disk.
void replaceWithTempUnflushed(const std::filesystem::path& file);
/// Flushes the folder of `file`, so the changes of names in it reach the disk. Throws DataError.
void flushFolderOf(const std::filesystem::path& file);
/// Reads a whole file. Throws DataError naming the file when it is missing or unreadable, or
/// when it is not a regular file (a pipe or a device there is never waited on).
std::string readFile(const std::filesystem::path& file);

} // namespace data
