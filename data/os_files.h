// The file calls that differ between systems, behind one interface, so the data code above it
// (whole-file reads and atomic writes, the store's commit, the folder lock) is the same
// everywhere. os_files_posix.cpp implements it with POSIX calls, os_files_windows.cpp with the
// wide-character Win32 calls, so any file or folder name the system allows works.
//
// Every call reports failure as an error number of <cerrno> (ENOENT, EACCES, ENOSPC, ...) on
// every system: the callers, their messages and the injected failures of the tests speak one
// language, and the Windows layer maps its own codes onto those numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace data::os {

/// An open file, closed once whatever path leaves the scope.
class File {
public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool isOpen() const { return handle_ != kNone; }
  /// Closes now and returns the error closing gives (a delayed write error shows up here), or 0.
  int close();

  /// The system's handle: a descriptor on POSIX, a HANDLE on Windows.
  std::intptr_t native() const { return handle_; }
  void adopt(std::intptr_t handle);

private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

/// What a name in a folder holds, the name itself looked at (a link is not followed).
enum class Kind { Missing, Regular, Link, Other };

/// Permission bits as the system keeps them: the mode on POSIX; on Windows the attributes a
/// file's new version takes over (the read-only attribute never: such a file is not replaced).
using FileMode = std::uint32_t;

struct Status {
  Kind kind = Kind::Missing;
  /// For Regular: this process may replace the file's contents; a read-only file may not be.
  bool writable = false;
  FileMode mode = 0;
};

/// Looks at `name` without following a link. Returns 0 (also for a missing name, then Kind
/// Missing) or the error that kept it from looking.
int statusOf(const std::filesystem::path& name, Status& status);

/// Mode of a file new to the folder: for the owner alone, as the folder holds personal results.
FileMode newFileMode();

/// What tells one version of a file from another without reading it: the file itself (its
/// volume and number there), its size and the times of its last change of contents and of
/// state, as finely as the system keeps them. A file replaced by another, written to or
/// touched gives another stamp, unless the change fell within the same tick of the system's
/// clock of file times, which is why a stamp alone never vouches for a file's bytes.
struct Stamp {
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0; ///< in the system's own units
  std::int64_t changed = 0;  ///< the same; on a system that keeps no such time, 0
  bool operator==(const Stamp&) const = default;
};
/// The stamp of `file` (links followed, as reading follows them). ENOENT when it is missing.
int stampOf(const std::filesystem::path& file, Stamp& stamp);

/// Opens `file` for reading, following links. Never waits: a pipe or a device at the name
/// opens at once (or fails), so that readingKind can refuse it.
int openForReading(const std::filesystem::path& file, File& out);
/// Kind (Regular or Other) and size of an open file.
int kindAndSize(const File& file, Kind& kind, std::uint64_t& size);
/// Reads up to `size` bytes; `got` is 0 at the end of the file.
int readSome(const File& file, char* buffer, std::size_t size, std::size_t& got);

/// Creates `file` for writing, for this process's exclusive use. Fails with EEXIST when the
/// name holds anything, a link included: nothing planted there is ever written through.
int createNew(const std::filesystem::path& file, FileMode mode, File& out);
/// Writes the pieces in order; `written` says how many bytes the system took, which may be
/// fewer than all on a full disk (the next call then reports the error).
int writeSome(const File& file, std::span<const std::string_view> pieces, std::size_t& written);
/// Flushes the file's contents to the disk.
int flushFile(const File& file);

/// Replaces `to` by `from` (the old `to`, if any, goes). With `durable` in one step, and the
/// change of names has reached the disk when the call returns where the system can promise that
/// itself (Windows: write-through); elsewhere flushFolder completes it. Without it, for a copy
/// that need not survive a crash, `to` may be gone for a moment before `from` takes its name.
int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, bool durable);
/// Flushes a folder, so a change of names inside it survives a power cut. Systems and file
/// systems that cannot flush a folder, or need not, report success.
int flushFolder(const std::filesystem::path& dir);
/// Removes the name `file` (a link itself, never what it points to). ENOENT when it is missing.
int removeFile(const std::filesystem::path& file);

/// The outcome of lockFile.
enum class Locked { Yes, InUse, NotRegular, Gone, Failed };
/// Opens `file` (creating it when missing, never through a link, never waiting on a pipe) and
/// takes an exclusive lock on it without waiting, which the system drops when the process
/// ends. Yes: `out` holds the lock. InUse: another holder has it. NotRegular: something else
/// stands at the name. Gone: the file left the folder meanwhile (its holder removed it while
/// letting go); try again. Failed: `err` says why.
Locked lockFile(const std::filesystem::path& file, File& out, int& err);

/// Text for an error number of this layer.
std::string errorText(int err);

/// A name as UTF-8 text for messages, whatever the system's own encoding of names.
std::string utf8Name(const std::filesystem::path& name);
/// The name that UTF-8 text (a command-line argument, a script's word) stands for.
std::filesystem::path pathFromUtf8(std::string_view text);
/// The program's command-line arguments as UTF-8 text (on Windows taken from the system's
/// wide command line, which keeps every character of a name).
std::vector<std::string> utf8Arguments(int argc, char** argv);

} // namespace data::os
