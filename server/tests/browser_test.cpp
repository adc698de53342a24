// A real browser: headless Chromium loads the comparison page from korvat-server; the
// rendered DOM holds the percentile, the counts and the charts, and a screenshot is kept in
// the build folder for a person to look at; axe-core finds no serious or critical fault in
// the pages a candidate is sent to.
#include "server/sqlite_storage.h"
#include "server/tests/server_process.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string chromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(name, X_OK) == 0)
      return name;
  }
  return "";
}

std::vector<std::string> browser(const fs::path& profile) {
  std::vector<std::string> args = {chromium(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--no-first-run",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile.string()};
  // Chromium's sandbox refuses to run as root; a test run as root goes without it.
  if (::geteuid() == 0)
    args.emplace_back("--no-sandbox");
  return args;
}

TEST(Browser, RendersTheComparisonPageWithItsChartsAndNoScript) {
  ASSERT_FALSE(chromium().empty()) << "Chromium is missing: scripts/install-deps.sh installs it";
  support::TempDir dir;
  const fs::path db = dir.path() / "results.sqlite";
  {
    server::SqliteStorage storage(db);
    std::vector<server::ScoreLine> known;
    for (const int t : {300, 350, 400, 420, 440, 460, 480, 500, 540, 600})
      known.push_back({5, 5, 5, 5, 5, 20, 20, t, "KNOWN", 2});
    storage.importScores(known, 1);
  }
  servertest::ServerProcess server(db, {"--reference", KORVAT_REFERENCE});
  const std::string url = server.base() +
                          "/php/Vantrelcompare.php?vSC=8&vRC=9&vCR=7&vPS=14&vDS=8&vVerbal=27"
                          "&vQuant=24&vTotal=525&vlogin=%3Cscript%3Edocument.title%3D1%3C%2Fscript"
                          "%3E&vchkval=1";

  auto args = browser(dir.path() / "profile-dom");
  args.push_back("--dump-dom");
  args.push_back(url);
  int status = 0;
  const std::string dom = servertest::run(args, &status, true);
  ASSERT_EQ(status, 0);
  // 8 of the 10 other stored scores are below 525: percentile rank 80.
  EXPECT_NE(dom.find("Percentile rank <b>80</b>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<b id=\"count\">10</b>"), std::string::npos);
  EXPECT_NE(dom.find("<b id=\"simulated-count\">131</b>"), std::string::npos);
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_NE(dom.find("&lt;script&gt;document.title=1&lt;/script&gt;"), std::string::npos);
  int charts = 0;
  for (auto at = dom.find("<svg"); at != std::string::npos; at = dom.find("<svg", at + 1))
    ++charts;
  EXPECT_EQ(charts, 2);
  EXPECT_NE(dom.find("class=\"yours\""), std::string::npos);

  const fs::path shot = fs::path(KORVAT_SHOT_DIR) / "comparison_page.png";
  fs::remove(shot);
  args = browser(dir.path() / "profile-shot");
  args.push_back("--window-size=900,1900");
  args.push_back("--screenshot=" + shot.string());
  args.push_back(url);
  servertest::run(args, &status, true);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(fs::exists(shot));
  EXPECT_GT(fs::file_size(shot), 20000u);
  EXPECT_EQ(server.stop(), 0);
}

} // namespace

namespace {

TEST(Browser, TheServersPagesHaveNoSeriousOrCriticalAccessibilityViolation) {
  ASSERT_FALSE(chromium().empty()) << "Chromium is missing: scripts/install-deps.sh installs it";
  const fs::path checker = fs::path(KORVAT_BROWSER_TESTS) / "axe_check.mjs";
  ASSERT_TRUE(fs::exists(fs::path(KORVAT_BROWSER_TESTS) / "node_modules" / "axe-core"))
      << "axe-core is missing: scripts/install-deps.sh installs it";
  support::TempDir dir;
  const fs::path db = dir.path() / "results.sqlite";
  {
    server::SqliteStorage storage(db);
    std::vector<server::ScoreLine> known;
    for (const int t : {300, 400, 500, 600})
      known.push_back({5, 5, 5, 5, 5, 20, 20, t, "KNOWN", 2});
    storage.importScores(known, 1);
  }
  servertest::ServerProcess server(db, {"--reference", KORVAT_REFERENCE});
  const std::string compare = "/php/Vantrelcompare.php?vSC=8&vRC=9&vCR=7&vPS=14&vDS=8&vVerbal=27"
                              "&vQuant=24&vTotal=525&vlogin=STUDENT&vchkval=1";
  // The pages a candidate is sent to: the comparison (with its simulated section), the page
  // that says the answers were received, and the order page.
  int status = -1;
  const std::string out =
      servertest::run({"/bin/sh", "-c",
                       "node '" + checker.string() + "' '" + server.base() + compare + "' '" +
                           server.base() + "/php/DiagData.php?tempval=1&testdata=S1,2,3,4,5,' '" +
                           server.base() + "/order.htm' 2>&1"},
                      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("0 violated"), std::string::npos) << out;
}

} // namespace
