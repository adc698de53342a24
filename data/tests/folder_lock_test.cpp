/*
 * Tests FolderLock, which holds a folder through a file named kLockFile inside it. A second
 * holder, whether in the same process or another, is refused with FolderInUse. When the holder is
 * destroyed the file goes, but a killed holder leaves it behind while still freeing the folder.
 * Pipes, folders or links at that name are refused with a reason and never written through, and
 * isLockFile accepts only that exact file name.
 */
#include "data/folder_lock.h"
#include "tests/support/files.h"

#include <functional>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace data {
namespace {

namespace fs = std::filesystem;
using support::messageOf;
using support::TempDir;

TEST(FolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  {
    const FolderLock first(dir.path());
    EXPECT_TRUE(fs::is_regular_file(dir.path() / kLockFile));
    try {
      const FolderLock second(dir.path());
      ADD_FAILURE() << "two holders of one folder";
    } catch (const FolderInUse& e) {
      EXPECT_NE(std::string(e.what()).find("in use by another copy"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos);
    }
  }
  // This runs after first is destroyed at the end of the block above, so the lock file is gone and
  // a new holder succeeds.
  EXPECT_FALSE(fs::exists(dir.path() / kLockFile)) << "the lock file outlived its holder";
  const FolderLock again(dir.path());
}

// Pipes, links and a holder in another process; windows_files_test.cpp has the same on Windows.
#ifndef _WIN32

// The system lets go of a killed holder's lock: a crash never leaves the folder held, although
// the lock file stays behind.
TEST(FolderLock, AHolderThatWasKilledLeavesTheFolderFree) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  // In the child, the lock is taken and then a byte is written to the pipe. The parent blocks on
  // that byte, so its own attempt runs only while the child holds the lock.
  if (child == 0) {
    const FolderLock held(dir.path());
    const char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_THROW(FolderLock{dir.path()}, FolderInUse);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // SIGKILL gives the holder no chance to remove its file, yet the next line shows the lock itself
  // was released.
  EXPECT_TRUE(fs::exists(dir.path() / kLockFile));
  const FolderLock after(dir.path());
}

TEST(FolderLock, WhatStandsAtTheLockFilesNameIsNeverWaitedOnOrWrittenThrough) {
  TempDir dir;
  const fs::path lock = dir.path() / kLockFile;
  const fs::path victim = dir.path() / "victim";
  writeFileAtomic(victim, "keep\r\n");
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* why;
  } cases[] = {
      {"Pipe", [&] { ::mkfifo(lock.c_str(), 0600); }, "is not a regular file"},
      {"Folder", [&] { fs::create_directory(lock); }, "cannot be used"},
      {"Link", [&] { fs::create_symlink(victim, lock); }, "cannot be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's plant, so each case starts with nothing at the lock's name.
    fs::remove_all(lock);
    c.plant();
    const std::string m = messageOf([&] { FolderLock{dir.path()}; });
    EXPECT_NE(m.find(c.why), std::string::npos) << m;
    // The victim's bytes are unchanged, so the link case did not carry a write to its target.
    EXPECT_EQ(readFile(victim), "keep\r\n");
  }
  fs::remove_all(lock);
  EXPECT_NE(messageOf([&] { FolderLock{dir.path() / "absent"}; }).find("absent cannot be used"),
            std::string::npos);
}

#endif

TEST(FolderLock, OnlyTheLockFileIsTheLockFile) {
  EXPECT_TRUE(isLockFile(fs::path("/some/folder") / kLockFile));
  EXPECT_TRUE(isLockFile(kLockFile));
  // Neither a temporary name nor another store file's name counts as the lock file.
  EXPECT_FALSE(isLockFile("korvat.lock.tmp"));
  EXPECT_FALSE(isLockFile("dqtemp1.dll"));
}

} // namespace
} // namespace data
