// korvat-server processes on one PostgreSQL database, as behind a load balancer: whichever
// process answers, the upload and the score are stored once and the pages are the same.
#include "server/postgres_storage.h"
#include "server/tests/postgres_cluster.h"
#include "server/tests/server_process.h"
#include "tests/support/scenario.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const std::string kCompare = "/php/Vantrelcompare.php?vSC=3&vRC=4&vCR=5&vPS=6&vDS=7&vVerbal=20"
                             "&vQuant=18&vTotal=460&vlogin=STUDENT&vchkval=1";
const std::string kUpload = "/php/DiagData.php?tempval=1&testdata=S001,45,3,2,2,P001,60,2,1,1,";

TEST(PostgresServers, TwoProcessesOnOneDatabaseStoreOnceAndGiveTheSamePages) {
  servertest::PostgresCluster& cluster = servertest::PostgresCluster::shared();
  const std::string db = cluster.createDatabase();
  support::TempDir dir;
  servertest::writeSecretFile(dir.path() / "items.token", "authors-token-0123456789");
  const std::vector<std::string> options = {
      "--db-connections",      "2",
      "--items-min-responses", "1",
      "--items-token",         (dir.path() / "items.token").string()};
  const std::vector<std::pair<std::string, std::string>> authors = {
      {"Authorization", "Bearer authors-token-0123456789"}};
  servertest::ServerProcess a(db, dir.path() / "a.log", options);
  servertest::ServerProcess b(db, dir.path() / "b.log", options);

  const auto upA = servertest::get(a.port(), kUpload);
  const auto upB = servertest::get(b.port(), kUpload);
  ASSERT_EQ(upA.status, 200) << a.log();
  ASSERT_EQ(upB.status, 200) << b.log();
  const auto pageA = servertest::get(a.port(), kCompare);
  const auto pageB = servertest::get(b.port(), kCompare);
  ASSERT_EQ(pageA.status, 200);
  ASSERT_EQ(pageB.status, 200);
  EXPECT_EQ(pageA.body, pageB.body);
  EXPECT_NE(pageA.body.find("candidate's score"), std::string::npos);

  const auto itemsA = servertest::get(a.port(), "/api/items", authors);
  const auto itemsB = servertest::get(b.port(), "/api/items", authors);
  ASSERT_EQ(itemsA.status, 200);
  EXPECT_EQ(itemsA.body, itemsB.body);
  EXPECT_EQ(nlohmann::json::parse(itemsA.body)["items"].size(), 2u);

  server::PostgresStorage storage(db, 1);
  EXPECT_EQ(storage.totals(), (server::Totals{1, 2, 1, 2}));
  EXPECT_EQ(a.stop(), 0);
  EXPECT_EQ(b.stop(), 0);
  // The password stays out of the log.
  const std::string password = db.substr(db.find(':', 13) + 1, db.find('@') - db.find(':', 13) - 1);
  EXPECT_EQ(a.log().find(password), std::string::npos);
  EXPECT_NE(a.log().find("/php/Vantrelcompare.php 200"), std::string::npos) << a.log();
}

TEST(PostgresServers, AnUnreachableDatabaseStopsTheServerWithAMessage) {
  int status = 0;
  const std::string out = servertest::run(
      {"/bin/sh", "-c",
       std::string(KORVAT_SERVER) + " --listen 127.0.0.1:0 --db "
                                    "'postgresql://korvat:secret-word@127.0.0.1:1/none' 2>&1"},
      &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("cannot connect to the database postgresql://korvat:***@127.0.0.1:1/none"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("secret-word"), std::string::npos) << out;
}

} // namespace
