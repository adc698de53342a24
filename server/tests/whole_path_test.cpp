// The whole path: korvat-drive sits a test on the sample bank against a korvat-server on an
// ephemeral loopback port, and every address the program opens is fetched from that server.
#include "server/sqlite_storage.h"
#include "server/tests/server_process.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using servertest::ServerProcess;

/// A script that sits the next test (from the welcome screen, or from the summary) and presses
/// Compare `compares` times.
std::string sitTestAndCompare(int compares, bool fromSummary = false) {
  std::ostringstream s;
  s << (fromSummary ? "click frm_summary Command1\n"
                    : "date 2026-12-12\nstart\nclick frm_Welcome Image1\n")
    << "click frmDirections Label5\n";
  auto section = [&](const char* form, int questions, int pickStep) {
    s << "click " << form << " CMD_PROCEED\n";
    for (int q = 1; q <= questions; ++q) {
      s << "tick 30\nclick " << form << " Option" << 1 + (q * pickStep) % 5 << "\nclick " << form
        << " cmdnext\nclick " << form << " cmdConfirm\n";
    }
  };
  section("frm_quant", 37, 1);
  section("frm_verbal", 41, 3);
  for (int i = 0; i < compares; ++i)
    s << "answer Yes\nclick frm_summary Image3\n";
  return s.str();
}

/// The addresses the program opened, in order.
std::vector<std::string> opened(const fs::path& appDir, const std::string& script) {
  const fs::path file = appDir / "script.txt";
  std::ofstream(file) << script;
  int status = 0;
  const std::string out =
      servertest::run({KORVAT_DRIVE, "--dir", appDir.string(), file.string()}, &status);
  EXPECT_EQ(status, 0) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  std::vector<std::string> addresses;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("event", "") == "open")
      addresses.push_back(j["address"]);
  }
  return addresses;
}

class WholePath : public testing::Test {
protected:
  WholePath() {
    fs::create_directories(appDir);
    for (const auto& entry : fs::directory_iterator(KORVAT_SAMPLE_STORE))
      fs::copy_file(entry.path(), appDir / entry.path().filename());
  }
  /// Points the program at the server, as korvat.conf does.
  void useServer(const ServerProcess& server) {
    std::ofstream(appDir / "korvat.conf") << "results_server = " << server.base() << "\n";
  }
  /// The path and query of an address on the server.
  static std::string target(const ServerProcess& server, const std::string& address) {
    EXPECT_EQ(address.rfind(server.base(), 0), 0u) << address;
    return address.substr(server.base().size());
  }

  support::TempDir dir;
  fs::path appDir = dir.path() / "app";
  fs::path db = dir.path() / "results.sqlite";
};

TEST_F(WholePath, CompareTwiceStoresTheUploadAndTheScoreOnce) {
  ServerProcess server(db, {"--no-reference"});
  useServer(server);
  const auto addresses = opened(appDir, sitTestAndCompare(2));
  ASSERT_EQ(addresses.size(), 4u);
  std::vector<std::string> pages;
  for (const std::string& address : addresses) {
    const auto r = servertest::get(server.port(), target(server, address));
    EXPECT_EQ(r.status, 200) << address << "\n" << r.body;
    pages.push_back(r.body);
  }
  EXPECT_NE(pages[0].find("78 answers stored"), std::string::npos) << pages[0];
  // The only score stored is the candidate's own: nobody to compare with, said plainly, and
  // never "above 50% of the 1 scores".
  for (const int page : {1, 3}) {
    EXPECT_NE(pages[page].find("No other candidate's score is stored on this server yet"),
              std::string::npos)
        << pages[page];
    EXPECT_NE(pages[page].find("<b id=\"count\">0</b>"), std::string::npos) << pages[page];
    EXPECT_EQ(pages[page].find("Percentile rank <b>"), std::string::npos) << pages[page];
  }
  EXPECT_NE(pages[2].find("they are stored once"), std::string::npos) << pages[2];
  EXPECT_EQ(server::SqliteStorage(db).totals(), (server::Totals{1, 78, 1, 78}));
}

TEST_F(WholePath, TheSecondTestsUploadStoresItsOwnAnswersAsNew) {
  ServerProcess server(db, {"--no-reference"});
  useServer(server);
  // The program sends every answer of the series: after test 2, test 1's come again first.
  const auto addresses = opened(appDir, sitTestAndCompare(1) + sitTestAndCompare(1, true));
  ASSERT_EQ(addresses.size(), 4u);
  for (const std::string& address : addresses)
    EXPECT_EQ(servertest::get(server.port(), target(server, address)).status, 200) << address;
  EXPECT_EQ(server::SqliteStorage(db).totals(), (server::Totals{2, 78 + 156, 2, 156}));
}

TEST_F(WholePath, ThePageRanksTheScoreAmongKnownScores) {
  ServerProcess server(db, {"--no-reference"});
  useServer(server);
  const auto addresses = opened(appDir, sitTestAndCompare(1));
  ASSERT_EQ(addresses.size(), 2u);
  const std::string compare = target(server, addresses[1]);
  const auto at = compare.find("vTotal=");
  ASSERT_NE(at, std::string::npos);
  const int total = std::stoi(compare.substr(at + 7));
  ASSERT_GT(total, 200);
  // Six scores below the candidate's, two equal, one above, against the others only (the
  // candidate's own stored score left out): (6 + 2/2) of 9, percentile rank 78.
  {
    server::SqliteStorage storage(db);
    std::vector<server::ScoreLine> known;
    for (const int t : {200, 200, 200, 200, total - 5, total - 5, total, total, total + 5})
      known.push_back({1, 1, 1, 1, 1, 10, 10, t, "KNOWN", 2});
    storage.importScores(known, 1);
  }
  const auto r = servertest::get(server.port(), compare);
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("Percentile rank <b>78</b>: your scaled score of " + std::to_string(total)),
            std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("<b id=\"count\">9</b>"), std::string::npos);
  EXPECT_NE(r.body.find("above 78% of the 9 other candidates' scores"), std::string::npos);
}

} // namespace
