// The SQLite storage: uploads and scores stored once, distributions kept with every stored
// line, the schema made and checked when the file is opened.
#include "server/sqlite_storage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;
using server::ScoreLine;
using server::SqliteStorage;
using server::Totals;

class TempDb {
public:
  TempDb() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("korvat-server-test-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~TempDb() { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "results.sqlite"; }

private:
  fs::path dir_;
};

ScoreLine line(int total, int verbal = 20, const std::string& login = "STUDENT") {
  return {1, 2, 3, 4, 5, verbal, 10, total, login, 1};
}

server::Upload upload(const std::string& testdata) {
  server::Upload u;
  u.tempval = 1;
  u.testdata = testdata;
  u.answers = server::parseTestData(testdata);
  return u;
}

TEST(Storage, AnUploadIsStoredOnceWithEveryAnswer) {
  TempDb db;
  SqliteStorage s(db.file());
  EXPECT_TRUE(s.addUpload(upload("S1,2,3,4,5,P2,30,1,2,0,"), 1000));
  EXPECT_FALSE(s.addUpload(upload("S1,2,3,4,5,P2,30,1,2,0,"), 1005));
  EXPECT_TRUE(s.addUpload(upload("S1,2,3,4,5,"), 1006));
  EXPECT_EQ(s.totals(), (Totals{2, 3, 0, 3}));
}

TEST(Storage, AnUploadThatRepeatsAnEarlierOneCountsOnlyItsNewAnswers) {
  TempDb db;
  SqliteStorage s(db.file());
  // After test 2 the program sends test 1's answers again, then test 2's.
  const std::string test1 = "S1,2,3,4,5,P2,30,1,2,0,";
  const std::string test2 = "C3,40,2,2,2,";
  ASSERT_TRUE(s.addUpload(upload(test1), 1000));
  ASSERT_TRUE(s.addUpload(upload(test1 + test2), 2000));
  EXPECT_EQ(s.totals(), (Totals{2, 5, 0, 3}));
  // A different beginning, or only part of an earlier upload, repeats nothing.
  ASSERT_TRUE(s.addUpload(upload("S1,2,3,4,5,C3,40,2,2,2,"), 3000));
  ASSERT_TRUE(s.addUpload(upload(""), 3000));
  EXPECT_EQ(s.totals(), (Totals{4, 7, 0, 5}));
  // The longest earlier upload it begins with counts: after test 3, tests 1 and 2 repeat.
  ASSERT_TRUE(s.addUpload(upload(test1 + test2 + "R4,50,5,1,1,"), 4000));
  EXPECT_EQ(s.totals(), (Totals{5, 11, 0, 6}));
}

TEST(Storage, AScoreLineIsStoredOnceWithinTheWindowAndCounted) {
  TempDb db;
  SqliteStorage s(db.file());
  EXPECT_TRUE(s.addScore(line(470), 1000, 1000 - 600));
  EXPECT_FALSE(s.addScore(line(470), 1010, 1010 - 600)); // Compare pressed again
  EXPECT_TRUE(s.addScore(line(470, 20, "OTHER"), 1010, 1010 - 600));
  EXPECT_TRUE(s.addScore(line(470), 1700, 1700 - 600)); // the window has passed
  EXPECT_EQ(s.totals().scores, 3);
  const server::Distributions d = s.distributions();
  EXPECT_EQ(d.candidates(), 3);
  EXPECT_EQ(d[server::Measure::Total].counts().at(470), 3);
  EXPECT_EQ(d[server::Measure::Verbal].counts().at(20), 3);
  EXPECT_EQ(d[server::Measure::DS].counts().at(5), 3);
}

TEST(Storage, TheCountsFollowEveryStoredLineAndSurviveAReopen) {
  TempDb db;
  {
    SqliteStorage s(db.file());
    s.importScores({line(300), line(400), line(400), line(660)}, 5);
    s.addScore(line(470), 10, 0);
  }
  SqliteStorage again(db.file());
  const server::Distributions d = again.distributions();
  const auto& total = d[server::Measure::Total];
  EXPECT_EQ(total.count(), 5);
  EXPECT_EQ(total.counts(), (std::map<int, std::int64_t>{{300, 1}, {400, 2}, {470, 1}, {660, 1}}));
  EXPECT_DOUBLE_EQ(total.percentileRank(470), 70); // 3 below, 1 equal, of 5
}

TEST(Storage, HostileTextIsStoredAsTextAndTheTablesStay) {
  TempDb db;
  SqliteStorage s(db.file());
  const std::string evil = "x'); DROP TABLE scores; --";
  EXPECT_TRUE(s.addScore(line(470, 20, evil), 1, 0));
  EXPECT_TRUE(s.addUpload(upload("S'%3B%20DROP%20TABLE%20answers%3B--,2,3,4,5,"), 1));
  EXPECT_EQ(s.totals(), (Totals{1, 1, 1, 1}));
  EXPECT_FALSE(s.addScore(line(470, 20, evil), 2, 0));
}

TEST(Storage, ANewerSchemaIsRefusedAndAnUnreadableFileNamed) {
  TempDb db;
  { SqliteStorage s(db.file()); }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.file().c_str(), &raw), SQLITE_OK);
  sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  try {
    SqliteStorage s(db.file());
    FAIL() << "opened";
  } catch (const server::StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
  EXPECT_THROW(SqliteStorage(db.file().parent_path() / "missing" / "x.sqlite"),
               server::StorageError);
}

TEST(Storage, TheDatabaseIsInWalMode) {
  TempDb db;
  SqliteStorage s(db.file());
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.file().c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

} // namespace
