#include "data/folder_lock.h"

#include "data/os_files.h"

#include <cerrno>
#include <string>

namespace data {

namespace {

std::string describe(const std::filesystem::path& dir) {
  return "The folder " + os::utf8Name(dir);
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& dir) : dir_(dir) {
  const std::filesystem::path file = dir / kLockFile;
  for (int attempt = 0;; ++attempt) {
    int err = 0;
    switch (os::lockFile(file, handle_, err)) {
    case os::Locked::Yes:
      return;
    case os::Locked::InUse:
      throw FolderInUse(describe(dir) +
                        " is in use by another copy of KORVAT Diagnostic. Only one copy at a "
                        "time can work on a folder: end the other one first.");
    case os::Locked::Gone:
      // The holder before removed the file as it let go: this lock was on a file no longer in
      // the folder, and the next try makes a new one.
      if (attempt < 100) {
        continue;
      }
      throw FolderInUse(describe(dir) + " is in use by other copies of KORVAT Diagnostic, which "
                                        "keep taking it and letting it go.");
    case os::Locked::NotRegular:
      throw DataError(std::string(kLockFile) + " (" + os::utf8Name(file) +
                      "): is not a regular file; move it out of the folder");
    case os::Locked::Failed:
      throw DataError(describe(dir) + " cannot be used: " + os::errorText(err));
    }
  }
}

FolderLock::~FolderLock() {
  // Removed while still held, so no other copy takes the name in between; a copy that opened
  // the file just before and locks it after finds it gone from the folder and tries again.
  os::removeFile(dir_ / kLockFile);
  handle_.close();
}

bool isLockFile(const std::filesystem::path& name) {
  return name.filename() == kLockFile;
}

} // namespace data
