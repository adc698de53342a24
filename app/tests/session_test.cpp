#include "app/session.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  const std::pair<const char*, const char*> cases[] = {
      {"# where the comparison pages live\n  results_server = https://example.org/ \n",
       "https://example.org"},
      // Written on Windows, and without a line ending at the end.
      {"# comment\r\nresults_server=https://example.net\r\nother = 1", "https://example.net"},
      {"results_server = https://last.example.org", "https://last.example.org"},
      // An empty value or a line without '=' keeps the default.
      {"results_server =\nresults_server https://no.example.org\n", ""},
  };
  for (const auto& [text, server] : cases) {
    SCOPED_TRACE(text);
    std::ofstream(dir.path() / "korvat.conf", std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(app::loadConfig(dir.path()).resultsServer,
              *server ? std::string(server) : app::Config{}.resultsServer);
  }
  // A folder in the file's place cannot be read: the defaults, no failure.
  std::filesystem::remove(dir.path() / "korvat.conf");
  std::filesystem::create_directory(dir.path() / "korvat.conf");
  EXPECT_EQ(app::loadConfig(dir.path()).resultsServer, app::Config{}.resultsServer);
}

// A pipe in the file's place would block the start before any window; it is passed by as a
// file that cannot be read. Run in a child stopped after ten seconds, so a hang fails the test.
TEST(Config, APipeInTheSettingsFilesPlaceIsNotWaitedOn) {
  support::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "korvat.conf").c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    const bool defaults = app::loadConfig(dir.path()).resultsServer == app::Config{}.resultsServer;
    ::_exit(defaults ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(Login, WritesExactlyOneRecord) {
  support::TempDir dir;
  app::writeLogin(dir.path(), "STUDENT", 1);
  EXPECT_EQ(data::readFile(dir.path() / "dlin.dll"), "\"STUDENT\",1\r\n");
}

} // namespace
