// Writes that the system refuses: an injected failure of any kind, a real full disk (a small
// memory-backed folder), and the commit with each of its writes failing in turn.
#include "data/app_dir.h"
#include "data/store.h"
#include "data/tests/failing_writer.h"
#include "data/tests/sample_store.h"
#include "tests/support/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace data {
namespace {

using support::Snapshot;
using support::snapshot;
using support::storeFiles;
using support::TempDir;

/// While it lives, new temporary folders go to a memory-backed file system when there is one:
/// the commit below runs two dozen times, and on a busy disk its flushes would cost seconds.
class FoldersInMemory {
public:
  FoldersInMemory() {
#ifndef _WIN32
    if (const char* old = std::getenv("TMPDIR"))
      old_ = old;
    if (::access("/dev/shm", W_OK) == 0)
      ::setenv("TMPDIR", "/dev/shm", 1);
#endif
  }
  ~FoldersInMemory() {
#ifndef _WIN32
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
#endif
  }
  FoldersInMemory(const FoldersInMemory&) = delete;
  FoldersInMemory& operator=(const FoldersInMemory&) = delete;

private:
  std::optional<std::string> old_;
};

/// The errors a write can meet; Windows has no disk quota error number.
constexpr int kWriteErrors[] = {ENOSPC, EIO,
#ifdef EDQUOT
                                EDQUOT,
#endif
                                EROFS, EACCES};

TEST(WriteFailure, AFailedWriteKeepsTheOldFileNamesItAndLeavesNoTemporaryFile) {
  testing::FailingWriter writer;
  TempDir dir;
  const auto file = dir.path() / "tdd.enc";
  writeFileAtomic(file, "old\r\n");
  for (int error : kWriteErrors) {
    SCOPED_TRACE(std::strerror(error));
    writer.failAt(1, error);
    try {
      writer.writeFile(file, std::string(10000, 'x'));
      ADD_FAILURE() << "the write did not fail";
    } catch (const DataError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("tdd.enc"), std::string::npos) << m;
      EXPECT_NE(m.find(std::strerror(error)), std::string::npos) << m;
    }
    EXPECT_EQ(snapshot(dir.path()), (Snapshot{{"tdd.enc", "old\r\n"}}));
    EXPECT_EQ(writer.writes(), 1);
  }
  // Only the n-th write fails, unless the failure sticks.
  writer.failAt(2, ENOSPC);
  EXPECT_NO_THROW(writer.writeFile(file, "1"));
  EXPECT_THROW(writer.writeFile(file, "2"), DataError);
  EXPECT_NO_THROW(writer.writeFile(file, "3"));
  writer.failAt(2, ENOSPC, /*sticky=*/true);
  EXPECT_NO_THROW(writer.writeFile(file, "4"));
  EXPECT_THROW(writer.writeFile(file, "5"), DataError);
  EXPECT_THROW(writer.writeFile(file, ""), DataError) << "an empty file fails too";
  EXPECT_EQ(readFile(file), "4");
}

// The start-up copy with each of its writes failing in turn, both as a folder that refuses
// new files and as a disk that fills up: no working file is replaced by a partial copy and no
// temporary file is left behind.
TEST(WriteFailure, TheStartUpCopyWithAnyOfItsWritesFailingLeavesTheWorkingFilesAsTheyWere) {
  testing::FailingWriter writer;
  FoldersInMemory inMemory;
  TempDir dir;
  AppDir app(dir.path(), writer);
  support::writeStore(dir.path(), testing::sampleStore());
  for (FileId id : kCopyOrder) {
    writeFileAtomic(workingPath(dir.path(), id), "left from before\r\n");
  }
  const Snapshot before = snapshot(dir.path());
  for (const int err : {EACCES, ENOSPC}) {
    for (int n = 1; n <= static_cast<int>(kCopyOrder.size()); ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " fails with " + std::strerror(err));
      writer.failAt(n, err);
      EXPECT_THROW(decript_codetext(app), DataError);
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
  writer.failAt(0, 0);
  decript_codetext(app);
  for (FileId id : kCopyOrder) {
    EXPECT_EQ(readFile(workingPath(dir.path(), id)), readFile(storePath(dir.path(), id)));
  }
}

// Each write of the commit failing in turn: up to the marker the store is the old one and the
// working files are kept for another try; after it the store holds the test and the failure
// says the results were saved.
TEST(WriteFailure, TheCommitWithAnyOfItsWritesFailingLeavesAWholeStore) {
  testing::FailingWriter writer;
  FoldersInMemory inMemory;
  constexpr int kStaged = 11;
  constexpr int kMarker = kStaged + 1;
  constexpr int kWrites = kMarker + 11;
  for (int n = 1; n <= kWrites; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    TempDir dir;
    support::writeStore(dir.path(), testing::sampleStore());
    decript_codetext(dir.path());
    const Snapshot oldStore = storeFiles(dir.path());
    Snapshot working;
    for (FileId id : kCopyOrder) {
      Table t = loadTable(dir.path(), id);
      t.add(t.empty() ? Record(t.layout()) : t[1]);
      saveTable(dir.path(), id, t);
      working[storeName(id)] = readFile(workingPath(dir.path(), id));
    }

    writer.failAt(n, ENOSPC);
    AppDir app(dir.path(), writer);
    bool saved = false;
    try {
      Save_Data_Files(app);
      ADD_FAILURE() << "the commit did not report the failed write";
    } catch (const WorkingFilesNotCleared& e) {
      saved = true;
      EXPECT_NE(std::string(e.what()).find(".enc"), std::string::npos) << e.what();
    } catch (const DataError&) {
    }
    writer.failAt(0, 0);

    EXPECT_EQ(saved, n > kMarker);
    EXPECT_EQ(storeFiles(dir.path()), saved ? working : oldStore);
    for (const auto& [name, bytes] : snapshot(dir.path())) {
      EXPECT_TRUE(name.ends_with(".dll") || name.ends_with(".enc")) << "left over: " << name;
    }
    if (saved) {
      // Every working file but the one that failed was cleared all the same.
      int cleared = 0;
      for (FileId id : kCopyOrder)
        cleared += readFile(workingPath(dir.path(), id)) == "\r\n";
      EXPECT_EQ(cleared, 10);
    } else {
      EXPECT_NO_THROW(Save_Data_Files(app)) << "another try must succeed";
      EXPECT_EQ(storeFiles(dir.path()), working);
    }
  }
}

/// A memory-backed folder of `bytes` bytes, unmounted at the end; skips the test where the
/// system does not let the test mount one.
class SmallDisk {
public:
  explicit SmallDisk([[maybe_unused]] std::size_t bytes) {
#ifndef _WIN32
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
#endif
  }
  ~SmallDisk() {
#ifndef _WIN32
    if (mounted_)
      ::umount2(dir_.path().c_str(), MNT_DETACH);
#endif
  }
  bool mounted() const {
    return mounted_;
  }
  const std::filesystem::path& path() const {
    return dir_.path();
  }

private:
  TempDir dir_;
  bool mounted_ = false;
};

/// Fills what room is left on the disk of `dir` with one file.
void fill(const std::filesystem::path& dir) {
  const std::string chunk(4096, 'f');
  FILE* f = std::fopen((dir / "filler").string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
  }
  std::fclose(f);
}

TEST(FullDisk, ARealFullDiskFailsTheWriteCleanlyAndTheCommitCanBeTriedAgain) {
  SmallDisk disk(std::size_t{2} * 1024 * 1024);
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a small memory-backed folder here";
  const auto& app = disk.path();
  support::writeStore(app, testing::sampleStore());
  decript_codetext(app);
  for (FileId id : kCopyOrder) {
    Table t = loadTable(app, id);
    t.add(t.empty() ? Record(t.layout()) : t[1]);
    saveTable(app, id, t);
  }
  const Snapshot oldStore = storeFiles(app);
  const std::string before = readFile(workingPath(app, FileId::qpsd));

  fill(app);
  try {
    writeFileAtomic(workingPath(app, FileId::qpsd), before + before);
    ADD_FAILURE() << "a write to a full disk succeeded";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
  }
  EXPECT_EQ(readFile(workingPath(app, FileId::qpsd)), before);
  EXPECT_THROW(Save_Data_Files(app), DataError);
  EXPECT_EQ(storeFiles(app), oldStore);
  EXPECT_FALSE(std::filesystem::exists(storePath(app, FileId::qt1d).string() + ".new"));

  std::filesystem::remove(app / "filler");
  EXPECT_NO_THROW(Save_Data_Files(app));
  EXPECT_NE(storeFiles(app), oldStore);
  for (const auto& [name, bytes] : snapshot(app)) {
    EXPECT_TRUE(name.ends_with(".dll") || name.ends_with(".enc")) << "left over: " << name;
  }
}

} // namespace
} // namespace data

namespace data {
namespace {

TEST(WriteFailure, AnEventsWritesFailingOrCutShortPutNoneOfThemInPlace) {
  // The writes an event puts off are one batch: all new files are written before any replaces
  // its old version, so a failure or a crash at any of them leaves every file as it was.
  for (int at = 1; at <= 3; ++at) {
    for (const bool crash : {false, true}) {
      TempDir dir;
      const std::vector<std::filesystem::path> files = {dir.path() / "a.txt", dir.path() / "b.txt",
                                                        dir.path() / "c.txt"};
      for (const auto& f : files)
        writeFileAtomic(f, "old " + f.filename().string());
      testing::FailingWriter writer;
      AppDir app(dir.path(), writer);
      if (crash)
        writer.crashAt(at);
      else
        writer.failAt(at, ENOSPC);
      const auto event = [&] {
        app.inOneEvent([&] {
          for (const auto& f : files)
            app.writeLast(f, "new " + f.filename().string());
        });
      };
      if (crash)
        EXPECT_THROW(event(), testing::CrashedWrite) << at;
      else
        EXPECT_THROW(event(), DataError) << at;
      for (const auto& f : files)
        EXPECT_EQ(readFile(f), "old " + f.filename().string()) << at << " " << crash;
      if (!crash) {
        // A failure cleans up after itself; a crash leaves its temporary file to the next start.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
          EXPECT_EQ(entry.path().extension(), ".txt") << entry.path();
      }
    }
  }
}

TEST(WriteFailure, AnEventsWritesLandTogetherInTheOrderAskedFor) {
  TempDir dir;
  testing::FailingWriter writer;
  AppDir app(dir.path(), writer);
  app.inOneEvent([&] {
    app.writeLast(dir.path() / "first.txt", "1");
    app.writeLast(dir.path() / "second.txt", "2");
    app.removeLast(dir.path() / "first.txt");
    // Nothing is on disk until the event ends.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "second.txt"));
  });
  EXPECT_EQ(writer.writes(), 1); // the write of first.txt gave way to its removal
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "first.txt"));
  EXPECT_EQ(readFile(dir.path() / "second.txt"), "2");
}

} // namespace
} // namespace data
