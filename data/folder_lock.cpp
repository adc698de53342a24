#include "data/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

enum class Locked { Yes, InUse, Gone, Failed };

/// Opens `file` (made 0600 when missing, never through a link nor blocking on a pipe) and locks
/// it exclusively without waiting. The only system-specific part of the lock. On Yes `handle`
/// is open; Gone: the file was removed meanwhile, try again; on Failed `err` says why (0: the
/// name holds something other than a file).
Locked lockFile(const std::filesystem::path& file, int& handle, int& err) {
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(file.c_str(), O_RDWR | kFlags, 0600);
  if (fd < 0 && errno == EACCES) {
    // A lock file this user may not write still takes a lock.
    fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    err = errno;
    return Locked::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
    ::close(fd);
    return Locked::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    err = 0;
    ::close(fd);
    return Locked::Failed;
  }
  // flock, not fcntl: its lock belongs to this open file, so nothing else the process opens or
  // closes can drop it, and two holders inside one process exclude each other too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Locked::InUse : Locked::Failed;
  }
  // The holder before removed the file as it let go: this lock is on a file no longer in the
  // folder, and the next copy would make a new one. Only the file still in place counts.
  struct stat now {};
  if (::lstat(file.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(fd);
    return Locked::Gone;
  }
  handle = fd;
  return Locked::Yes;
}

/// Removes the lock file and lets go of the lock: the other system-specific part.
void unlockFile(const std::filesystem::path& file, int handle) {
  // Removed while still held, so no other copy takes the name in between; a copy that opened
  // the file just before and locks it after finds it gone from the folder and tries again.
  ::unlink(file.c_str());
  ::close(handle);
}

std::string describe(const std::filesystem::path& dir) {
  return "The folder " + dir.string();
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& dir) : dir_(dir) {
  const std::filesystem::path file = dir / kLockFile;
  for (int attempt = 0;; ++attempt) {
    int err = 0;
    switch (lockFile(file, handle_, err)) {
    case Locked::Yes:
      return;
    case Locked::InUse:
      throw FolderInUse(describe(dir) +
                        " is in use by another copy of KORVAT Diagnostic. Only one copy at a "
                        "time can work on a folder: end the other one first.");
    case Locked::Gone:
      if (attempt < 100) {
        continue;
      }
      throw FolderInUse(describe(dir) + " is in use by other copies of KORVAT Diagnostic, which "
                                        "keep taking it and letting it go.");
    case Locked::Failed:
      if (err == 0) {
        throw DataError(std::string(kLockFile) + " (" + file.string() +
                        "): is not a regular file; move it out of the folder");
      }
      throw DataError(describe(dir) + " cannot be used: " + std::strerror(err));
    }
  }
}

FolderLock::~FolderLock() {
  unlockFile(dir_ / kLockFile, handle_);
}

bool isLockFile(const std::filesystem::path& name) {
  return name.filename() == kLockFile;
}

} // namespace data
