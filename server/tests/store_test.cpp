// The storage, one table of cases run against both back ends: a SQLite file and a real
// PostgreSQL server started for the test. Uploads and scores stored once, the distributions
// and item counts kept with every stored line, the bulk paths counting as the single ones, two
// servers on one database, the schema made and checked when the storage opens.
#include "server/items.h"
#include "server/postgres_connection.h"
#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"
#include "server/tests/postgres_cluster.h"
#include "tests/support/scenario.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sqlite3.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using server::ScoreLine;
using server::SqliteStorage;
using server::Storage;
using server::Totals;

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

enum class Backend { Sqlite, Postgres };

/// The item counts in one order, whatever order the database gave them in.
server::ItemTotals sorted(server::ItemTotals t) {
  std::sort(t.counts.begin(), t.counts.end(), [](const auto& a, const auto& b) {
    return std::tie(a.code, a.level, a.correct, a.chosen, a.band) <
           std::tie(b.code, b.level, b.correct, b.chosen, b.band);
  });
  std::sort(t.seconds.begin(), t.seconds.end(), [](const auto& a, const auto& b) {
    return std::tie(a.code, a.seconds) < std::tie(b.code, b.seconds);
  });
  return t;
}

class ResultsStore : public testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite)
      db_ = (dir_.path() / "results.sqlite").string();
    else
      db_ = servertest::PostgresCluster::shared().createDatabase();
  }
  /// The storage of this test's database (a new one, as another server process would open it).
  std::unique_ptr<Storage> open() const { return server::openStorage(db_, 4); }
  /// Marks the database as made by a later version of the server.
  void setSchemaVersion(int version) const {
    if (GetParam() == Backend::Postgres) {
      server::PostgresConnection c(db_);
      c.run("UPDATE korvat_schema SET version = $1", {std::to_string(version)});
      return;
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &raw), SQLITE_OK);
    const std::string sql = "PRAGMA user_version=" + std::to_string(version);
    sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  }

  support::TempDir dir_;
  std::string db_;
};

TEST_P(ResultsStore, AnUploadIsStoredOnceWithEveryAnswer) {
  auto s = open();
  EXPECT_TRUE(s->addUpload(upload("S1,2,3,4,5,P2,30,1,2,0,"), 1000));
  EXPECT_FALSE(s->addUpload(upload("S1,2,3,4,5,P2,30,1,2,0,"), 1005));
  EXPECT_TRUE(s->addUpload(upload("S1,2,3,4,5,"), 1006));
  EXPECT_EQ(s->totals(), (Totals{2, 3, 0, 3}));
}

TEST_P(ResultsStore, AnUploadThatRepeatsAnEarlierOneCountsOnlyItsNewAnswers) {
  auto s = open();
  // After test 2 the program sends test 1's answers again, then test 2's.
  const std::string test1 = "S1,2,3,4,5,P2,30,1,2,0,";
  const std::string test2 = "C3,40,2,2,2,";
  ASSERT_TRUE(s->addUpload(upload(test1), 1000));
  ASSERT_TRUE(s->addUpload(upload(test1 + test2), 2000));
  EXPECT_EQ(s->totals(), (Totals{2, 5, 0, 3}));
  // A different beginning, or only part of an earlier upload, repeats nothing.
  ASSERT_TRUE(s->addUpload(upload("S1,2,3,4,5,C3,40,2,2,2,"), 3000));
  ASSERT_TRUE(s->addUpload(upload(""), 3000));
  EXPECT_EQ(s->totals(), (Totals{4, 7, 0, 5}));
  // The longest earlier upload it begins with counts: after test 3, tests 1 and 2 repeat.
  ASSERT_TRUE(s->addUpload(upload(test1 + test2 + "R4,50,5,1,1,"), 4000));
  EXPECT_EQ(s->totals(), (Totals{5, 11, 0, 6}));
}

TEST_P(ResultsStore, ACodeBeginningWithALetterOutsideAsciiKeepsTheStatisticsReadable) {
  auto s = open();
  // %E9 is é in the code page the program sends; it arrives as two bytes of UTF-8.
  ASSERT_TRUE(s->addUpload(upload("%E9P1,30,2,2,3,S1,20,1,1,2,"), 1000));
  ASSERT_TRUE(s->addUpload(upload("%E9P1,40,3,2,3,"), 1001));
  const auto stats = server::itemStatistics(s->itemTotals(1));
  ASSERT_EQ(stats.size(), 2u);
  const auto accented = std::find_if(stats.begin(), stats.end(),
                                     [](const auto& item) { return item.code == "\xC3\xA9P1"; });
  ASSERT_NE(accented, stats.end());
  EXPECT_EQ(accented->type, "\xC3\xA9");
  EXPECT_EQ(accented->responses, 2);
  const auto json = nlohmann::json::parse(server::itemsJson(stats, 1));
  ASSERT_EQ(json["items"].size(), 2u);
  EXPECT_EQ(json["items"][1]["code"], "\xC3\xA9P1");
  EXPECT_EQ(json["items"][1]["type"], "\xC3\xA9");
  EXPECT_NE(server::itemsCsv(stats).find("\r\n\xC3\xA9P1,\xC3\xA9,"), std::string::npos);
}

TEST_P(ResultsStore, AScoreLineIsStoredOnceWithinTheWindowAndCounted) {
  auto s = open();
  EXPECT_TRUE(s->addScore(line(470), 1000, 1000 - 600));
  EXPECT_FALSE(s->addScore(line(470), 1010, 1010 - 600)); // Compare pressed again
  EXPECT_TRUE(s->addScore(line(470, 20, "OTHER"), 1010, 1010 - 600));
  EXPECT_TRUE(s->addScore(line(470), 1700, 1700 - 600)); // the window has passed
  EXPECT_EQ(s->totals().scores, 3);
  const server::Distributions d = s->distributions();
  EXPECT_EQ(d.candidates(), 3);
  EXPECT_EQ(d[server::Measure::Total].counts().at(470), 3);
  EXPECT_EQ(d[server::Measure::Verbal].counts().at(20), 3);
  EXPECT_EQ(d[server::Measure::DS].counts().at(5), 3);
}

TEST_P(ResultsStore, TheCountsFollowEveryStoredLineAndSurviveAReopen) {
  {
    auto s = open();
    s->importScores({line(300), line(400), line(400), line(660)}, 5);
    s->addScore(line(470), 10, 0);
  }
  auto again = open();
  const server::Distributions d = again->distributions();
  const auto& total = d[server::Measure::Total];
  EXPECT_EQ(total.count(), 5);
  EXPECT_EQ(total.counts(), (std::map<int, std::int64_t>{{300, 1}, {400, 2}, {470, 1}, {660, 1}}));
  EXPECT_DOUBLE_EQ(total.percentileRank(470), 70); // 3 below, 1 equal, of 5
  EXPECT_EQ(d[server::Measure::SC].counts(), (std::map<int, std::int64_t>{{1, 5}}));
  EXPECT_EQ(d[server::Measure::Quant].counts(), (std::map<int, std::int64_t>{{10, 5}}));
}

TEST_P(ResultsStore, HostileTextIsStoredAsTextAndTheTablesStay) {
  auto s = open();
  const std::string evil = "x'); DROP TABLE scores; --\\t\t";
  EXPECT_TRUE(s->addScore(line(470, 20, evil), 1, 0));
  EXPECT_TRUE(s->addUpload(upload("S'%3B%20DROP%20TABLE%20answers%3B--,2,3,4,5,"), 1));
  // The bulk paths too (COPY's text format has escapes of its own).
  s->importScores({line(480, 20, evil + "\\N")}, 2);
  s->importUploads({upload("A%5CN%5C%5Cb,2,3,4,5,")}, 2);
  EXPECT_EQ(s->totals(), (Totals{2, 2, 2, 2}));
  EXPECT_FALSE(s->addScore(line(470, 20, evil), 2, 0));
  const server::ItemTotals items = sorted(s->itemTotals(1));
  ASSERT_EQ(items.counts.size(), 2u);
  EXPECT_EQ(items.counts[0].code, "A\\N\\\\b");
  EXPECT_EQ(items.counts[1].code, "S'; DROP TABLE answers;--");
}

TEST_P(ResultsStore, ANewerSchemaIsRefused) {
  open().reset();
  setSchemaVersion(99);
  try {
    open();
    FAIL() << "opened";
  } catch (const server::StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
}

TEST_P(ResultsStore, ItemCountsTakeEachAnswerOnceInItsUploadsAbilityBand) {
  auto s = open();
  // Band: 4 x (levels of the right answers) / answers = 4 x 3 / 2 = 6.
  const std::string test1 = "S1,10,3,2,2,P2,30,1,2,0,";
  ASSERT_TRUE(s->addUpload(upload(test1), 1000));
  // Repeats test 1, adds C3 (right, level 2): 4 x 5 / 3 = 6; S1 and P2 are not counted again.
  ASSERT_TRUE(s->addUpload(upload(test1 + "C3,40,2,2,2,"), 2000));
  // A strong candidate: 4 x 10 / 2 = 20.
  ASSERT_TRUE(s->addUpload(upload("S1,20,5,2,2,P2,60,5,2,2,"), 3000));
  const server::ItemTotals t = sorted(s->itemTotals(1));
  using server::ItemCount;
  EXPECT_EQ(t.counts, (std::vector<ItemCount>{{"C3", 2, 2, 2, 6, 1, 40},
                                              {"P2", 1, 2, 0, 6, 1, 30},
                                              {"P2", 5, 2, 2, 20, 1, 60},
                                              {"S1", 3, 2, 2, 6, 1, 10},
                                              {"S1", 5, 2, 2, 20, 1, 20}}));
  using server::ItemSeconds;
  EXPECT_EQ(t.seconds,
            (std::vector<ItemSeconds>{
                {"C3", 40, 1}, {"P2", 30, 1}, {"P2", 60, 1}, {"S1", 10, 1}, {"S1", 20, 1}}));
  std::array<std::int64_t, server::kAbilityBands> bands{};
  bands[6] = 3;
  bands[20] = 2;
  EXPECT_EQ(t.answersByBand, bands);
  // Only codes answered often enough; the bands still count every code.
  const server::ItemTotals two = sorted(s->itemTotals(2));
  EXPECT_EQ(two.counts.size(), 4u);
  EXPECT_EQ(two.seconds.size(), 4u);
  EXPECT_EQ(two.answersByBand, bands);
  EXPECT_TRUE(s->itemTotals(3).counts.empty());
}

TEST_P(ResultsStore, BulkImportsCountLikeSingleUploadsAndScores) {
  // Random uploads: levels, keys, choices and times of every kind; no two begin alike.
  std::mt19937 random(7);
  std::vector<server::Upload> uploads;
  std::vector<ScoreLine> lines;
  for (int u = 0; u < 40; ++u) {
    std::string data;
    const int answers = 1 + static_cast<int>(random() % 30);
    for (int a = 0; a < answers; ++a) {
      data += std::string(1, "PDSRC"[random() % 5]) +
              std::to_string(static_cast<unsigned long>(u) * 100 + random() % 7) + "," +
              std::to_string(random() % 300) + "," + std::to_string(1 + random() % 5) + "," +
              std::to_string(1 + random() % 5) + "," + std::to_string(random() % 6) + ",";
    }
    uploads.push_back(upload(data));
    lines.push_back({static_cast<int>(random() % 20), static_cast<int>(random() % 20), 3, 4, 5,
                     static_cast<int>(random() % 60), static_cast<int>(random() % 60),
                     200 + 5 * static_cast<int>(random() % 100), "L" + std::to_string(u), 1});
  }
  auto bulk = open();
  bulk->importUploads(uploads, 1);
  bulk->importScores(lines, 1);
  // The same, one at a time, in a database of the same kind beside it.
  const std::string one = GetParam() == Backend::Sqlite
                              ? (dir_.path() / "one.sqlite").string()
                              : servertest::PostgresCluster::shared().createDatabase();
  auto single = server::openStorage(one, 2);
  server::Distributions expected;
  for (std::size_t i = 0; i < uploads.size(); ++i) {
    ASSERT_TRUE(single->addUpload(uploads[i], 1));
    ASSERT_TRUE(single->addScore(lines[i], 1, 0));
    expected.add(lines[i]);
  }
  const server::ItemTotals a = sorted(bulk->itemTotals(1));
  const server::ItemTotals b = sorted(single->itemTotals(1));
  EXPECT_EQ(a.counts, b.counts);
  EXPECT_EQ(a.seconds, b.seconds);
  EXPECT_EQ(a.answersByBand, b.answersByBand);
  EXPECT_FALSE(a.counts.empty());
  EXPECT_EQ(bulk->totals(), single->totals());
  for (const server::Measure m : server::kMeasures) {
    EXPECT_EQ(bulk->distributions()[m].counts(), expected[m].counts());
    EXPECT_EQ(single->distributions()[m].counts(), expected[m].counts());
  }
}

TEST_P(ResultsStore, TwoServersOnOneDatabaseStoreEachUploadAndScoreOnce) {
  auto first = open();
  auto second = open();
  const server::Upload u = upload("S1,10,3,2,2,P2,30,1,2,0,");
  std::atomic<int> stored{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      Storage& s = t % 2 ? *first : *second;
      try {
        for (int i = 0; i < 10; ++i) {
          stored += s.addScore(line(400 + 5 * i), 1000, 0) ? 1 : 0;
          stored += s.addUpload(u, 1000) ? 1 : 0;
        }
      } catch (const server::StorageError&) {
        ++failures;
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(stored, 11); // ten score lines and one upload
  EXPECT_EQ(first->totals(), (Totals{1, 2, 10, 2}));
  EXPECT_EQ(second->distributions().candidates(), 10);
  EXPECT_EQ(first->itemTotals(1).counts.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResultsStore,
                         testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend>& info) {
                           return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
                         });

// What only one of the back ends has.

TEST(SqliteStore, AnUnreadableFileIsNamed) {
  support::TempDir dir;
  EXPECT_THROW(SqliteStorage(dir.path() / "missing" / "x.sqlite"), server::StorageError);
}

TEST(SqliteStore, TheDatabaseIsInWalMode) {
  support::TempDir dir;
  const fs::path file = dir.path() / "results.sqlite";
  SqliteStorage s(file);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

TEST(SqliteStore, AnswersStoredBeforeTheItemCountsExistedAreCountedOnUpgrade) {
  support::TempDir dir;
  const fs::path file = dir.path() / "results.sqlite";
  server::ItemTotals before;
  {
    SqliteStorage s(file);
    ASSERT_TRUE(s.addUpload(upload("S1,10,3,2,2,P2,30,1,2,0,"), 1));
    ASSERT_TRUE(s.addUpload(upload("S1,10,3,2,2,P2,30,1,2,0,C3,40,2,2,2,"), 2));
    ASSERT_TRUE(s.addUpload(upload("S1,20,5,2,2,"), 3));
    before = sorted(s.itemTotals(1));
  }
  // The file as the version before the item counts left it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "DROP TABLE item_counts; DROP TABLE item_seconds; "
                         "PRAGMA user_version=1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  SqliteStorage upgraded(file);
  const server::ItemTotals after = sorted(upgraded.itemTotals(1));
  EXPECT_EQ(after.counts, before.counts);
  EXPECT_EQ(after.seconds, before.seconds);
  EXPECT_EQ(after.answersByBand, before.answersByBand);
}

TEST(PostgresStore, AWrongAddressOrPasswordIsReportedWithoutThePassword) {
  servertest::PostgresCluster& cluster = servertest::PostgresCluster::shared();
  const std::string url = cluster.url("postgres");
  const std::string wrong =
      "postgresql://korvat:not-the-secret@127.0.0.1:" + std::to_string(cluster.port()) +
      "/postgres";
  try {
    server::PostgresStorage s(wrong, 2);
    FAIL() << "connected";
  } catch (const server::StorageError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.find("not-the-secret"), std::string::npos) << message;
    EXPECT_NE(message.find("korvat:***@127.0.0.1"), std::string::npos) << message;
  }
  EXPECT_EQ(server::redactedDatabaseUrl("postgresql://u:p%40ss@h/db?sslmode=require&password=x"),
            "postgresql://u:***@h/db?sslmode=require&password=***");
  EXPECT_EQ(server::redactedDatabaseUrl("postgresql://h/db"), "postgresql://h/db");
  (void)url;
}

TEST(PostgresStore, ConnectionsCutByTheServerAreOpenedAgain) {
  servertest::PostgresCluster& cluster = servertest::PostgresCluster::shared();
  const std::string db = cluster.createDatabase();
  server::PostgresStorage s(db, 2);
  ASSERT_TRUE(s.addScore(line(400), 1, 0));
  // The administrator (or a restart of the server) ends every session of the database.
  server::PostgresConnection admin(cluster.url("postgres"));
  admin.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1",
            {db.substr(db.rfind('/') + 1)});
  EXPECT_TRUE(s.addScore(line(405), 2, 0));
  EXPECT_EQ(s.distributions().candidates(), 2);
}

} // namespace
