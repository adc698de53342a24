#include "data/store.h"
#include "data/tests/failing_writer.h"
#include "data/tests/sample_store.h"
#include "tests/support/files.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace data {
namespace {

using support::messageOf;
using support::Snapshot;
using support::snapshot;
using support::storeFiles;
using support::TempDir;
using support::workingFiles;

/// An application folder holding the sample store.
class StoreTest : public ::testing::Test {
protected:
  StoreTest() { support::writeStore(app(), testing::sampleStore()); }
  const std::filesystem::path& app() const { return dir_.path(); }

  /// Changes every working file the way a test would (a record more in each), so an old and a
  /// new store differ in every file.
  void changeWorkingFiles() { support::changeWorkingFiles(app()); }

private:
  TempDir dir_;
};

TEST_F(StoreTest, StartUpCopiesStoreToWorkingCanonically) {
  writeFileAtomic(storePath(app(), FileId::tdd), "");
  writeFileAtomic(storePath(app(), FileId::uspd), " P1 , 1,Quantitative,2,3,40,P,3,0\n");
  StoreTables tables = decript_codetext(app());

  EXPECT_EQ(readFile(workingPath(app(), FileId::tdd)), "") << "an empty store gives 0 bytes";
  EXPECT_EQ(readFile(workingPath(app(), FileId::uspd)),
            "\"P1\",1,\"Quantitative\",2,3,40,\"P\",3,0\r\n");
  EXPECT_EQ(readFile(workingPath(app(), FileId::qpsd)), readFile(storePath(app(), FileId::qpsd)));
  EXPECT_EQ(tables.rows<Tsgd>()[1].get(Tsgd::test), 1);
  EXPECT_EQ(tables.of(FileId::vcmd).records(), loadTable(app(), FileId::vcmd).records());

  Snapshot first = workingFiles(app());
  decript_codetext(app());
  EXPECT_EQ(workingFiles(app()), first) << "a second start gives the same working files";
}

TEST_F(StoreTest, StartUpWritesNothingWhenAStoreFileIsUnusable) {
  struct Case {
    const char* name;
    FileId id;
    const char* bytes; // nullptr: the file is missing
    const char* expect;
  } cases[] = {
      {"FirstMissing", FileId::qt1d, nullptr, "dqtemp1.dll ("},
      {"LevelTooBig", FileId::qpsd,
       "\"P1\",\"q\",\"a\",\"b\",\"c\",\"d\",\"e\",70000,1,0,,\"x\",0\r\n",
       "dqpsmast.dll, record 1, line 1, field 8 (level)"},
      {"LastCutShort", FileId::vcmd, "\"C1\",\"q\"\r\n", "dvcmast.dll, record 1, line 1"},
  };
  for (FileId id : kCopyOrder) {
    writeFileAtomic(workingPath(app(), id), "left from before\r\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::writeStore(app(), testing::sampleStore());
    if (c.bytes == nullptr) {
      std::filesystem::remove(storePath(app(), c.id));
    } else {
      writeFileAtomic(storePath(app(), c.id), c.bytes);
    }
    Snapshot before = snapshot(app());
    std::string m = messageOf([&] { decript_codetext(app()); });
    EXPECT_NE(m.find(c.expect), std::string::npos) << m;
    EXPECT_EQ(snapshot(app()), before);
  }
}

TEST_F(StoreTest, ExitClearsWorkingFilesAndLeavesStore) {
  decript_codetext(app());
  Snapshot store = storeFiles(app());
  changeWorkingFiles();
  Clear_Data_Files(app());
  for (const auto& [name, bytes] : workingFiles(app())) {
    EXPECT_EQ(bytes, "\r\n") << name;
  }
  EXPECT_EQ(storeFiles(app()), store);

  decript_codetext(app());
  for (FileId id : kCopyOrder) {
    EXPECT_EQ(readFile(workingPath(app(), id)), store[storeName(id)]) << workingName(id);
  }
}

TEST_F(StoreTest, LeavingFromSummaryCommitsAndClears) {
  decript_codetext(app());
  changeWorkingFiles();
  Snapshot changed = workingFiles(app());
  Save_Data_Files(app());

  for (FileId id : kCopyOrder) {
    EXPECT_EQ(readFile(storePath(app(), id)), changed[workingName(id)]) << storeName(id);
    EXPECT_EQ(readFile(workingPath(app(), id)), "\r\n") << workingName(id);
  }
  for (const auto& [name, bytes] : snapshot(app())) {
    EXPECT_TRUE(name.ends_with(".dll") || name.ends_with(".enc")) << "left over: " << name;
  }
  decript_codetext(app());
  EXPECT_EQ(workingFiles(app()), changed) << "the next start sees the test's changes";
}

TEST_F(StoreTest, CommitWritesWorkingFilesInCanonicalForm) {
  decript_codetext(app());
  writeFileAtomic(workingPath(app(), FileId::uspd), " P1 , 1,Quantitative,2,3,40,P,3,0\n");
  const std::string qpsd = readFile(workingPath(app(), FileId::qpsd));
  Save_Data_Files(app());
  EXPECT_EQ(readFile(storePath(app(), FileId::uspd)),
            "\"P1\",1,\"Quantitative\",2,3,40,\"P\",3,0\r\n");
  EXPECT_EQ(readFile(storePath(app(), FileId::qpsd)), qpsd) << "canonical bytes go as they are";
}

TEST_F(StoreTest, CommitRefusesUnusableWorkingFiles) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
    const char* expect;
  } cases[] = {
      {"Malformed",
       [](const auto& app) { writeFileAtomic(workingPath(app, FileId::tdd), "1,\"V\",x,1,\r\n"); },
       "tdd.enc, record 1, line 1, field 3 (seconds)"},
      {"Missing", [](const auto& app) { std::filesystem::remove(workingPath(app, FileId::vcmd)); },
       "vcmd.enc ("},
      // Committing a cleared set would wipe the whole store.
      {"Cleared", [](const auto& app) { Clear_Data_Files(app); }, "qt1d.enc: the working file was"},
      {"ClearedOne",
       [](const auto& app) { writeFileAtomic(workingPath(app, FileId::cdd), "\r\n"); },
       "cdd.enc: the working file was cleared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decript_codetext(app());
    changeWorkingFiles();
    c.spoil(app());
    Snapshot before = snapshot(app());
    std::string m = messageOf([&] { Save_Data_Files(app()); });
    EXPECT_NE(m.find(c.expect), std::string::npos) << m;
    EXPECT_EQ(snapshot(app()), before);
  }
}

TEST_F(StoreTest, RecoveryDropsUnfinishedStaging) {
  Snapshot store = storeFiles(app());
  writeFileAtomic(app() / "dqpsmast.dll.new", "\"half");
  writeFileAtomic(app() / "dvcmast.dll.new.tmp", "\"half");
  writeFileAtomic(app() / "commit.pending.tmp", "");
  recoverStore(app());
  EXPECT_EQ(snapshot(app()), store);
}

/// Runs the commit, stopped at `step` by the injected crash point: nothing of the commit runs
/// after it, not even the clean-up of a failed commit, as in a process killed there (its files
/// are closed as the system closes them after a kill). Returns 3 when it stopped at the step,
/// 0 when it finished, 1 when it failed otherwise.
int commitDyingAt(const std::filesystem::path& app, int step) {
  testing::FailingWriter writer;
  writer.crashAtCommitStep(step);
  AppDir dir(app, writer);
  try {
    Save_Data_Files(dir);
  } catch (const CrashPoint&) {
    return 3;
  } catch (...) {
    return 1;
  }
  return 0;
}

TEST(CommitCrash, StoreIsWholeOldOrWholeNewAfterACrashAtEveryStep) {
  constexpr int kMarkerStep = 12; // steps before it leave the old store
  for (int step = 1; step <= kCommitSteps + 1; ++step) {
    SCOPED_TRACE("crash at step " + std::to_string(step));
    TempDir dir;
    support::writeStore(dir.path(), testing::sampleStore());
    decript_codetext(dir.path());
    Snapshot oldStore = storeFiles(dir.path());
    for (FileId id : kCopyOrder) {
      Table t = loadTable(dir.path(), id);
      t.add(t.empty() ? Record(t.layout()) : t[1]);
      saveTable(dir.path(), id, t);
    }
    Snapshot newStore;
    for (FileId id : kCopyOrder) {
      newStore[storeName(id)] = readFile(workingPath(dir.path(), id));
    }

    ASSERT_EQ(commitDyingAt(dir.path(), step), step <= kCommitSteps ? 3 : 0);
    recoverStore(dir.path());
    EXPECT_EQ(storeFiles(dir.path()), step <= kMarkerStep ? oldStore : newStore);
    for (const auto& [name, bytes] : snapshot(dir.path())) {
      EXPECT_TRUE(name.ends_with(".dll") || name.ends_with(".enc")) << "left over: " << name;
    }
    EXPECT_NO_THROW(decript_codetext(dir.path()));
  }
}

// The start-up check remembered between starts: the very store files the last start checked
// are copied without being parsed again, and any change to one since, even one that keeps its
// size and puts its old time back, is checked afresh.
class RememberedCheck : public StoreTest {
public:
  using StoreTest::app;
  RememberedCheck() {
    // A file changed in the same tick of the clock of file times as the start that reads it is
    // never vouched for by its stamp: the store is older than that here, as it is in use.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  StartUpCopy start(bool remember = true) {
    AppDir dir(app());
    return startUpCopy(dir, remember);
  }
  std::filesystem::path record() const { return app() / kCheckedName; }
  /// Sets the level of the first Problem Solving question to 7 (one digit for another, the
  /// size unchanged) in place, as an editor would, and puts the file's old time back.
  void breakLevelInPlace() {
    const std::filesystem::path file = storePath(app(), FileId::qpsd);
    const auto time = std::filesystem::last_write_time(file);
    TableOf<Qpsd> bank(loadTable(file, layoutOf(FileId::qpsd)));
    ASSERT_LT(bank[1].get(Qpsd::level), 10);
    bank[1].set(Qpsd::level, std::int16_t{7});
    const std::string bytes = formatRecords(bank.layout(), bank.records());
    ASSERT_EQ(bytes.size(), std::filesystem::file_size(file));
    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << bytes;
    std::filesystem::last_write_time(file, time);
  }
};

TEST_F(RememberedCheck, AnUnchangedStoreIsCopiedWithoutBeingParsedAgain) {
  const StartUpCopy first = start();
  EXPECT_TRUE(first.tables.has_value());
  EXPECT_EQ(first.bankProblem, "");
  ASSERT_TRUE(std::filesystem::exists(record()));
  changeWorkingFiles();
  const StartUpCopy second = start();
  EXPECT_FALSE(second.tables.has_value()) << "the store was parsed again";
  EXPECT_EQ(second.bankProblem, "");
  EXPECT_EQ(second.taken, first.taken);
  for (FileId id : kCopyOrder) {
    EXPECT_EQ(readFile(workingPath(app(), id)), readFile(storePath(app(), id))) << storeName(id);
  }
}

TEST_F(RememberedCheck, AStoreChangedSinceIsCheckedAgain) {
  struct Case {
    const char* name;
    std::function<void(RememberedCheck&)> change;
    bool broken; ///< the change breaks the bank
  };
  const Case cases[] = {
      {"a level edited in place, same size, old time put back",
       [](RememberedCheck& t) { t.breakLevelInPlace(); }, true},
      {"a file replaced by a copy of itself",
       [](RememberedCheck& t) {
         const std::filesystem::path file = storePath(t.app(), FileId::vsmd);
         writeFileAtomic(file, readFile(file));
       },
       false},
      {"the record damaged",
       [](RememberedCheck& t) {
         std::string text = readFile(t.record());
         text[text.size() / 2] = text[text.size() / 2] == '1' ? '2' : '1';
         writeFileAtomic(t.record(), text);
       },
       false},
      {"the record cut short",
       [](RememberedCheck& t) {
         const std::string text = readFile(t.record());
         writeFileAtomic(t.record(), text.substr(0, text.size() / 2));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::writeStore(app(), testing::sampleStore());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(start().bankProblem, "");
    ASSERT_TRUE(std::filesystem::exists(record()));
    c.change(*this);
    const StartUpCopy again = start();
    EXPECT_TRUE(again.tables.has_value()) << "the changed store was not parsed again";
    EXPECT_EQ(again.bankProblem.find("level") != std::string::npos, c.broken) << again.bankProblem;
    if (c.broken) {
      EXPECT_FALSE(std::filesystem::exists(record())) << "a refused bank's check was remembered";
    }
  }
}

TEST_F(RememberedCheck, WithoutRememberingNothingIsRecordedOrUsed) {
  start(false);
  EXPECT_FALSE(std::filesystem::exists(record()));
  start();
  ASSERT_TRUE(std::filesystem::exists(record()));
  EXPECT_TRUE(start(false).tables.has_value());
}

} // namespace
} // namespace data
