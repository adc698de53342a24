// What Windows puts in the way of the program's files: names outside the ANSI code page and past
// the old length limit, the read-only attribute, folders and devices where files go, files
// another program holds open, and a second copy of the program in another process.
#include "data/folder_lock.h"
#include "data/os_files.h"
#include "data/store.h"
#include "data/tests/sample_store.h"
#include "tests/support/files.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace data {
namespace {

namespace fs = std::filesystem;
using support::changeWorkingFiles;
using support::messageOf;
using support::Snapshot;
using support::storeFiles;
using support::TempDir;

/// The folder holds the sample store, copied to its working files.
void startOn(const fs::path& dir) {
  support::writeStore(dir, testing::sampleStore());
  decript_codetext(dir);
}

DWORD attributesOf(const fs::path& file) {
  return ::GetFileAttributesW(file.c_str());
}

void setReadOnly(const fs::path& file, bool readOnly) {
  const DWORD now = attributesOf(file);
  ::SetFileAttributesW(file.c_str(),
                       readOnly ? now | FILE_ATTRIBUTE_READONLY : now & ~FILE_ATTRIBUTE_READONLY);
}

// Greek, Cyrillic, Japanese and a character past the first 65536 (a surrogate pair in UTF-16):
// no ANSI code page holds them all, so only the wide calls find these names.
const char* const kForeignName = "Pr\xC3\xBC"
                                 "fung \xCE\x9A\xCE\xBF \xD0\xA2\xD0\xB5\xD1\x81\xD1"
                                 "\x82 \xE8\xA9\xA6\xE9\xA8\x93 \xF0\x9F\x93\x9D";

TEST(WindowsNames, AFolderNamedOutsideTheAnsiCodePageHoldsAWholeTestAndItsCommit) {
  TempDir root;
  const fs::path dir = root.path() / os::pathFromUtf8(kForeignName);
  ASSERT_TRUE(fs::create_directory(dir));
  const FolderLock lock(dir);
  startOn(dir);
  changeWorkingFiles(dir);
  Snapshot staged;
  for (FileId id : kCopyOrder) {
    staged[storeName(id)] = readFile(workingPath(dir, id));
  }
  Save_Data_Files(dir);
  EXPECT_EQ(storeFiles(dir), staged);

  // Messages name the folder in UTF-8, every character kept.
  const std::string m = messageOf([&] { readFile(dir / "absent.dll"); });
  EXPECT_NE(m.find(std::string(kForeignName) + "\\absent.dll"), std::string::npos) << m;
  EXPECT_EQ(os::utf8Name(dir.filename()), kForeignName);
}

TEST(WindowsNames, AFolderPastTheOldLengthLimitWorks) {
  TempDir root;
  // Built with the long-name prefix: some versions of the C library behind std::filesystem
  // stop at 260 characters.
  std::wstring deep = L"\\\\?\\" + fs::absolute(root.path()).make_preferred().native();
  while (deep.size() < 300) {
    deep += L"\\a-folder-name-of-forty-characters-or-so";
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
  }
  const fs::path dir = fs::path(deep.substr(4)); // as a caller names it, without the prefix
  startOn(dir);
  changeWorkingFiles(dir);
  Save_Data_Files(dir);
  EXPECT_EQ(loadTable(storePath(dir, FileId::tsgd), layoutOf(FileId::tsgd)).size(), 4);
  { const FolderLock lock(dir); }
  std::error_code ec;
  fs::remove_all(fs::path(L"\\\\?\\" + fs::absolute(root.path()).make_preferred().native()), ec);
}

TEST(WindowsAttributes, AReadOnlyStoreFileIsReportedAndNotReplaced) {
  TempDir dir;
  startOn(dir.path());
  changeWorkingFiles(dir.path());
  const Snapshot before = storeFiles(dir.path());
  const fs::path store = storePath(dir.path(), FileId::qpsd);
  setReadOnly(store, true);
  const std::string m = messageOf([&] { Save_Data_Files(dir.path()); });
  EXPECT_NE(m.find("dqpsmast.dll ("), std::string::npos) << m;
  EXPECT_NE(m.find("read-only"), std::string::npos) << m;
  EXPECT_EQ(storeFiles(dir.path()), before);
  EXPECT_NE(attributesOf(store) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(fs::exists(dir.path() / kCommitMarker));

  // Writable again, the same commit goes through.
  setReadOnly(store, false);
  Save_Data_Files(dir.path());
  EXPECT_NE(storeFiles(dir.path()), before);
}

TEST(WindowsAttributes, AHiddenFileStaysHiddenWhenItIsReplaced) {
  TempDir dir;
  const fs::path file = dir.path() / "kept.txt";
  writeFileAtomic(file, "one\r\n");
  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
  writeFileAtomic(file, "two\r\n");
  EXPECT_EQ(readFile(file), "two\r\n");
  EXPECT_NE(attributesOf(file) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_FALSE(fs::exists(dir.path() / "kept.txt.tmp"));
}

// Nothing stands in the way unseen: a folder or a device where a file goes is named as not a
// file, and a read never waits on a device or a pipe.
TEST(WindowsKinds, FoldersDevicesAndPipesAreNotFiles) {
  TempDir dir;
  startOn(dir.path());
  const std::wstring pipeName =
      L"\\\\.\\pipe\\korvat-test-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0,
                                   0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    fs::path file;
  } cases[] = {
      {"folder", dir.path() / "afolder"},
      {"device", fs::path(L"NUL")},
      {"pipe", fs::path(pipeName)},
  };
  fs::create_directory(dir.path() / "afolder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t0 = std::chrono::steady_clock::now();
    const std::string m = messageOf([&] { readFile(c.file); });
    EXPECT_NE(m.find("is not a regular file"), std::string::npos) << m;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  }
  ::CloseHandle(pipe);

  // A folder at a temporary file's name is named itself, and the start-up copy replaces nothing.
  const std::string before = readFile(workingPath(dir.path(), FileId::qpsd));
  fs::create_directory(dir.path() / "qpsd.enc.tmp");
  const std::string m = messageOf([&] { decript_codetext(dir.path()); });
  EXPECT_NE(m.find("qpsd.enc.tmp ("), std::string::npos) << m;
  EXPECT_EQ(readFile(workingPath(dir.path(), FileId::qpsd)), before);
}

// Another program holding a file open without sharing it (an editor, a backup tool) is named,
// and the file it holds is left as it was.
TEST(WindowsSharing, AFileAnotherProgramHoldsIsNamedAndKept) {
  TempDir dir;
  const fs::path file = dir.path() / "held.txt";
  writeFileAtomic(file, "old\r\n");
  HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string read = messageOf([&] { readFile(file); });
  EXPECT_NE(read.find("held.txt ("), std::string::npos) << read;
  EXPECT_NE(read.find("in use by another program"), std::string::npos) << read;
  const std::string save = messageOf([&] { writeFileAtomic(file, "new\r\n"); });
  EXPECT_NE(save.find("held.txt ("), std::string::npos) << save;
  ::CloseHandle(held);
  EXPECT_EQ(readFile(file), "old\r\n");
  EXPECT_FALSE(fs::exists(dir.path() / "held.txt.tmp"));

  // A reader that lets others read does not stop the program reading; while the program reads
  // or writes a file, nothing else may change it.
  held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(readFile(file), "old\r\n");
  ::CloseHandle(held);
  os::File writing;
  ASSERT_EQ(os::createNew(dir.path() / "new.txt", os::newFileMode(), writing), 0);
  EXPECT_EQ(::CreateFileW((dir.path() / "new.txt").c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST(WindowsFolderLock, WhatStandsAtTheLockFilesNameIsNamedAndAReadOnlyOneStillLocks) {
  TempDir dir;
  const fs::path lock = dir.path() / kLockFile;
  fs::create_directory(lock);
  EXPECT_NE(messageOf([&] { FolderLock{dir.path()}; }).find("cannot be used"), std::string::npos);
  fs::remove(lock);

  writeFileAtomic(lock, "");
  setReadOnly(lock, true);
  {
    const FolderLock first(dir.path());
    EXPECT_THROW(FolderLock{dir.path()}, FolderInUse);
  }
  const FolderLock again(dir.path());
}

/// The folder a helper process holds (see HelperHoldsTheFolder below), passed down to it.
constexpr const wchar_t* kHoldEnv = L"KORVAT_TEST_HOLD_FOLDER";

// Run in a child process by the test below: holds the folder, says so, and waits to be killed
// (and ends by itself after two minutes, should the kill go wrong).
TEST(WindowsFolderLock, DISABLED_HelperHoldsTheFolder) {
  wchar_t folder[32768];
  if (::GetEnvironmentVariableW(kHoldEnv, folder, 32768) == 0) {
    GTEST_SKIP() << "only run as the helper of another test";
  }
  const FolderLock held{fs::path(folder)};
  writeFileAtomic(fs::path(folder) / "holding", "");
  ::Sleep(120000);
}

// The system lets go of a killed holder's lock: a crash never leaves the folder held.
TEST(WindowsFolderLock, AHolderInAnotherProcessIsRefusedUntilItIsKilled) {
  TempDir dir;
  wchar_t self[MAX_PATH * 4];
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=WindowsFolderLock.DISABLED_HelperHoldsTheFolder";
  ::SetEnvironmentVariableW(kHoldEnv, dir.path().c_str());
  // Its output goes nowhere: this test's own output stays readable.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE nowhere =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION child{};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child);
  ::SetEnvironmentVariableW(kHoldEnv, nullptr);
  ::CloseHandle(nowhere);
  ASSERT_TRUE(started);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir.path() / "holding") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(dir.path() / "holding"));
  const std::string m = messageOf([&] { FolderLock{dir.path()}; });
  EXPECT_NE(m.find("in use by another copy"), std::string::npos) << m;

  ::TerminateProcess(child.hProcess, 9);
  EXPECT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  EXPECT_TRUE(fs::exists(dir.path() / kLockFile)) << "the lock file stays after a kill";
  const FolderLock after(dir.path());
}

} // namespace
} // namespace data
