// One copy of the program per application folder. Two copies on one folder would copy the store
// over each other's working files and commit each other's tests, so every program that works on
// a folder (korvat, korvat-drive, korvat-bank build and simulate) holds it for its whole run.
#pragma once

#include "data/os_files.h"
#include "data/record.h"

#include <filesystem>

namespace data {

/// Name of the lock file in the application folder. It is there while a copy holds the folder
/// (and after one was killed, when it holds nothing); no tool reads, copies or compares it.
inline constexpr const char* kLockFile = "korvat.lock";

/// Thrown when another copy holds the folder; the message says so, naming the folder.
class FolderInUse : public DataError {
public:
  using DataError::DataError;
};

/// Holds an application folder while it lives: an advisory lock on the lock file, which the
/// system releases whenever the process ends, so a crash never leaves the folder held. Take it
/// before touching any file of the folder.
class FolderLock {
public:
  /// Takes `dir`, which must exist, without waiting. Throws FolderInUse when another copy holds
  /// it, and DataError naming the folder when the lock file cannot be made or locked.
  explicit FolderLock(const std::filesystem::path& dir);
  /// Removes the lock file and releases the folder.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

private:
  std::filesystem::path dir_;
  os::File handle_;
};

/// True for the lock file's name, which tools that copy or compare a folder leave out.
bool isLockFile(const std::filesystem::path& name);

} // namespace data
