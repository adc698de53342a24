#include "app/session.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(Checked16, OverflowIsAnErrorNeverAWrapAround) {
  EXPECT_EQ(app::add16(32766, 1), 32767);
  EXPECT_EQ(app::add16(-32767, -1), -32768);
  EXPECT_THROW(app::add16(32767, 1), std::overflow_error);
  EXPECT_THROW(app::to16(-32769), std::overflow_error);
}

TEST(Marks, HalvesRoundToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2}, {3.5, 4},
                                          {2.49, 2}, {2.51, 3}, {0.0, 0}, {13.25, 13}};
  for (auto [score, marks] : cases)
    EXPECT_EQ(app::roundHalfEven(score), marks) << score;
}

TEST(Config, ResultsServerComesFromTheSettingsFile) {
  support::TempDir dir;
  EXPECT_EQ(app::loadConfig(dir.path()).resultsServer, app::Config{}.resultsServer);
  std::ofstream(dir.path() / "korvat.conf")
      << "# where the comparison pages live\n  results_server = https://example.org/ \n";
  EXPECT_EQ(app::loadConfig(dir.path()).resultsServer, "https://example.org");
}

TEST(Login, WritesExactlyOneRecord) {
  support::TempDir dir;
  app::writeLogin(dir.path(), "STUDENT", 1);
  EXPECT_EQ(data::readFile(dir.path() / "dlin.dll"), "\"STUDENT\",1\r\n");
}

} // namespace
