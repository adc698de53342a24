// korvat-server as its own process under hostile input: oversized addresses, bad numbers,
// HTML and SQL in every value, a flood from one address. It answers 4xx, keeps running, and
// its database holds only what good requests brought.
#include "server/pages.h"
#include "server/sqlite_storage.h"
#include "server/tests/server_process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>

namespace {

using servertest::get;
using servertest::ServerProcess;

const std::vector<std::pair<std::string, std::string>> kCompareValues = {
    {"vSC", "3"},          {"vRC", "4"},      {"vCR", "5"},     {"vPS", "6"},
    {"vDS", "7"},          {"vVerbal", "20"}, {"vQuant", "18"}, {"vTotal", "460"},
    {"vlogin", "STUDENT"}, {"vchkval", "1"}};

std::string compare(const std::string& key = "", const std::string& value = "") {
  std::string t = "/php/Vantrelcompare.php?";
  for (const auto& [k, v] : kCompareValues)
    t += (t.back() == '?' ? "" : "&") + k + "=" + (k == key ? value : v);
  return t;
}

std::string upload(const std::string& tempval, const std::string& testdata) {
  return "/php/DiagData.php?tempval=" + tempval + "&testdata=" + testdata;
}

class Hostile : public testing::Test {
protected:
  servertest::TempDir dir;
  std::filesystem::path db = dir.path() / "results.sqlite";
  server::Totals totals() { return server::SqliteStorage(db).totals(); }
};

TEST_F(Hostile, OversizedAddressesAreRefusedAndTheServerGoesOn) {
  ServerProcess server(db, {"--rate-limit", "0"});
  for (const std::size_t size : {9000u, 70000u, 1000000u}) {
    const auto r = get(server.port(), upload("1", std::string(size, 'S')));
    EXPECT_TRUE(r.status == 414 || r.status == 400 || r.status == 0) << size << ": " << r.status;
  }
  EXPECT_EQ(get(server.port(), "/order.htm").status, 200);
  EXPECT_TRUE(server.running());
  EXPECT_EQ(totals(), server::Totals{});
}

TEST_F(Hostile, HtmlSqlAndBadNumbersInEveryValue) {
  ServerProcess server(db, {"--rate-limit", "0"});
  const std::vector<std::string> evil = {"%3Cscript%3Ealert(1)%3C%2Fscript%3E",
                                         "'%3B%20DROP%20TABLE%20scores%3B--",
                                         "1%20OR%201%3D1",
                                         "-1",
                                         "1e3",
                                         "0x1F",
                                         "99999999999999999999",
                                         "%",
                                         "%zz",
                                         "1.5",
                                         "",
                                         "%00"};
  int refused = 0;
  for (const auto& [key, good] : kCompareValues) {
    for (const std::string& value : evil) {
      const auto r = get(server.port(), compare(key, value));
      // Only the login is text; it comes back escaped, never as markup.
      if (key == "vlogin" && r.status == 200) {
        EXPECT_EQ(r.body.find("<script"), std::string::npos) << value;
        continue;
      }
      EXPECT_EQ(r.status, 400) << key << "=" << value;
      EXPECT_NE(r.body.find("Key " + key), std::string::npos) << key << "=" << value;
      EXPECT_NE(r.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
      ++refused;
    }
  }
  for (const std::string& value : evil) {
    EXPECT_EQ(get(server.port(), upload(value, "")).status, 400) << value;
    for (const char* field : {"S1,%s,3,4,5,", "S1,2,%s,4,5,", "S1,2,3,%s,5,", "S1,2,3,4,%s,"}) {
      std::string testdata = field;
      testdata.replace(testdata.find("%s"), 2, value);
      EXPECT_EQ(get(server.port(), upload("1", testdata)).status, 400) << testdata;
    }
  }
  // HTML and SQL as a question code are text like any other code: stored as given.
  EXPECT_EQ(get(server.port(), upload("1", "%3Cb%3E'%3B--,2,3,4,5,")).status, 200);
  EXPECT_TRUE(server.running());
  // Nine of the logins were text (all but the broken escapes and the control character),
  // each one score line; nothing else was stored.
  const server::Totals t = totals();
  EXPECT_EQ(t.uploads, 1);
  EXPECT_EQ(t.answers, 1);
  EXPECT_EQ(t.scores, 9);
  EXPECT_GT(refused, 100);
}

TEST_F(Hostile, TenThousandRequestsFromOneAddress) {
  ServerProcess server(db);
  httplib::Client client("127.0.0.1", server.port());
  client.set_url_encode(false);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::map<int, int> statuses;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    // Uploads, comparisons and broken ones, each a different line so none is a repeat.
    std::string target;
    switch (i % 3) {
    case 0:
      target = upload("1", "S1," + std::to_string(i) + ",3,4,5,");
      break;
    case 1:
      target = compare("vVerbal", std::to_string(i % 100));
      target.replace(target.find("vQuant=18"), 9, "vQuant=" + std::to_string(i / 100));
      break;
    default:
      target = compare("vSC", "x" + std::to_string(i));
    }
    auto res = client.Get(target.c_str());
    ++statuses[res ? res->status : 0];
  }
  // The burst of 30 went through, and one more each two seconds; the rest was turned away.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(statuses.size(), 3u) << statuses.size();
  EXPECT_GE(statuses[200] + statuses[400], 30);
  EXPECT_LE(statuses[200] + statuses[400], 30 + static_cast<int>(seconds / 2) + 1);
  EXPECT_EQ(statuses[200] + statuses[400] + statuses[429], 10000);
  EXPECT_TRUE(server.running());
  const server::Totals t = totals();
  EXPECT_EQ(t.uploads + t.scores, statuses[200]);
  EXPECT_EQ(server.stop(), 0);
}

TEST_F(Hostile, StopsCleanlyOnSigtermAndLogsNoValues) {
  ServerProcess server(db);
  EXPECT_EQ(get(server.port(), upload("1", "SECRETCODE,2,3,4,5,")).status, 200);
  EXPECT_EQ(get(server.port(), compare("vlogin", "SECRETNAME")).status, 200);
  EXPECT_EQ(get(server.port(), "/nothing-here").status, 404);
  EXPECT_EQ(server.stop(), 0);
  const std::string log = server.log();
  EXPECT_NE(log.find("GET /php/DiagData.php 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /php/Vantrelcompare.php 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /nothing-here 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
  EXPECT_EQ(totals(), (server::Totals{1, 1, 1, 1}));
}

} // namespace
