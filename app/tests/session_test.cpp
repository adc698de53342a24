/*
 * Tests the app's session helpers: checked 16-bit arithmetic, half-to-even rounding of scores, the
 * section state of a run of tests, the settings file, and the login record. The settings tests
 * each work in a fresh support::TempDir. They write korvat.conf by hand and read it back through
 * app::loadConfig, or write it through app::saveSetting and compare the exact bytes. The results
 * server address is tested twice: on its own through serverAddressProblem and
 * resultsServerSetting, and again as it is read from the file.
 */
#include "app/session.h"
#include "data/table.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The edge values of the signed 16-bit range, 32767 and -32768, are still reached. One step past
// them throws std::overflow_error instead of wrapping. to16 refuses -32769, one below the range.
TEST(Checked16, OverflowIsAnErrorNeverAWrapAround) {
  EXPECT_EQ(app::add16(32766, 1), 32767);
  EXPECT_EQ(app::add16(-32767, -1), -32768);
  EXPECT_THROW(app::add16(32767, 1), std::overflow_error);
  EXPECT_THROW(app::to16(-32769), std::overflow_error);
}

// Only exact halves go to the even neighbour: 0.5 and 2.5 go down, 1.5 and 3.5 go up. Values off
// the half, such as 2.49, 2.51 and 13.25, round to the nearest whole mark.
TEST(Marks, HalvesRoundToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2}, {3.5, 4},
                                          {2.49, 2}, {2.51, 3}, {0.0, 0}, {13.25, 13}};
  for (auto [score, marks] : cases)
    EXPECT_EQ(app::roundHalfEven(score), marks) << score;
}

// The steps share one TestProgress, so each expectation holds only after every step before it. For
// example, resumedIn(true) leaves quantitative over and verbal not, whatever the previous state
// was.
TEST(TestProgress, EachTransitionLeavesTheSectionsWhereTheTestStands) {
  struct Step {
    const char* name;
    void (*apply)(app::TestProgress&);
    bool quantitativeOver, verbalOver;
  };
  const Step steps[] = {
      {"a test begins", [](app::TestProgress& p) { p.begin(); }, false, false},
      {"quantitative ends", [](app::TestProgress& p) { p.quantitativeEnded(); }, true, false},
      {"verbal ends", [](app::TestProgress& p) { p.verbalEnded(); }, true, true},
      {"the next test begins", [](app::TestProgress& p) { p.begin(); }, false, false},
      {"resumed in verbal", [](app::TestProgress& p) { p.resumedIn(true); }, true, false},
      {"resumed in quantitative", [](app::TestProgress& p) { p.resumedIn(false); }, false, false},
  };
  app::TestProgress progress;
  // Every step from the state the one before left, as a run of tests goes.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(progress);
    EXPECT_EQ(progress.quantitativeOver(), step.quantitativeOver);
    EXPECT_EQ(progress.verbalOver(), step.verbalOver);
  }
}

// With no file in the folder, the defaults come back. In each case the file holds exactly the
// given text. The expected "" of the last case stands for the default, which the comparison at the
// loop's end substitutes. The first case shows that spaces around key and value are trimmed and a
// trailing slash is dropped.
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
    // Binary mode writes the "\r\n" pairs as given on every platform, so the CR handling of the
    // reader is what is tested.
    std::ofstream(dir.path() / "korvat.conf", std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(app::loadConfig(dir.path()).resultsServer,
              *server ? std::string(server) : app::Config{}.resultsServer);
  }
  // A folder in the file's place cannot be read: the defaults, no failure.
  std::filesystem::remove(dir.path() / "korvat.conf");
  // Turning korvat.conf into a directory makes it exist but fail to read as a file.
  std::filesystem::create_directory(dir.path() / "korvat.conf");
  EXPECT_EQ(app::loadConfig(dir.path()).resultsServer, app::Config{}.resultsServer);
}

// A kept address is normalised: the scheme is lowercased, the host keeps its case, trailing
// slashes go and a path stays. Addresses are refused when they have no host, another scheme, a
// port outside 1 to 65535 or one that is not a number, user info, a query, a fragment, a space, an
// unclosed bracket or a character not allowed in a host.
TEST(Config, ResultsServerIsAnHttpOrHttpsAddressWithAHost) {
  const struct Case {
    const char* given;
    const char* kept; // nullptr: refused
  } cases[] = {
      {"http://results.example.org", "http://results.example.org"},
      {"https://results.example.org/", "https://results.example.org"},
      {"HTTP://Results.Example.org", "http://Results.Example.org"},
      {"hTTpS://x", "https://x"},
      {"https://results.example.org:8443//", "https://results.example.org:8443"},
      {"http://10.0.0.7", "http://10.0.0.7"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"https://example.org/korvat/", "https://example.org/korvat"},
      {"https://my_host.local", "https://my_host.local"},
      {"http://", nullptr},
      {"https:///", nullptr},
      {"http://:8080", nullptr},
      {"", nullptr},
      {"results.example.org", nullptr},
      {"ftp://results.example.org", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"http:/results.example.org", nullptr},
      {"https://results example.org", nullptr},
      {"https://r\xe9sultats.example", nullptr},
      {"https://results.example.org:0", nullptr},
      {"https://results.example.org:65536", nullptr},
      {"https://results.example.org:http", nullptr},
      {"https://user@results.example.org", nullptr},
      {"https://results.example.org/?x=1", nullptr},
      {"https://results.example.org#top", nullptr},
      {"https://[::1", nullptr},
      {"https://bad!host", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // An empty problem text means the address is accepted. On failure the problem text is printed
    // to show why.
    EXPECT_EQ(app::serverAddressProblem(c.given).empty(), c.kept != nullptr)
        << app::serverAddressProblem(c.given);
    if (c.kept) {
      EXPECT_EQ(app::resultsServerSetting(c.given, "--server"), c.kept);
      continue;
    }
    // A refused address must throw ConfigError. Its message names the option, quotes the given
    // value and carries the same problem text serverAddressProblem gives.
    try {
      app::resultsServerSetting(c.given, "--server");
      ADD_FAILURE() << "accepted";
    } catch (const app::ConfigError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("--server"), std::string::npos) << message;
      EXPECT_NE(message.find(std::string("\"") + c.given + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(app::serverAddressProblem(c.given)), std::string::npos) << message;
    }
  }
}

// An unusable address in the file is an error, not a silent fallback to the default. The message
// names the key and the full file path. The rewritten file then loads, with "HTTPS" lowercased and
// the trailing slash dropped.
TEST(Config, AResultsServerThatCannotBeUsedIsRefusedWhenTheFileIsRead) {
  support::TempDir dir;
  std::ofstream(dir.path() / "korvat.conf") << "# comparison pages\nresults_server = http://\n";
  try {
    app::loadConfig(dir.path());
    ADD_FAILURE() << "accepted";
  } catch (const app::ConfigError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("results_server in " + (dir.path() / "korvat.conf").string()),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("names no host"), std::string::npos) << message;
  }
  std::ofstream(dir.path() / "korvat.conf", std::ios::trunc)
      << "results_server = HTTPS://ok.example/\n";
  EXPECT_EQ(app::loadConfig(dir.path()).resultsServer, "https://ok.example");
}

#ifndef _WIN32 // pipes in a folder and fork are POSIX's
// A pipe in the file's place would block the start before any window; it is passed by as a
// file that cannot be read. Run in a child stopped after ten seconds, so a hang fails the test.
TEST(Config, APipeInTheSettingsFilesPlaceIsNotWaitedOn) {
  support::TempDir dir;
  // The FIFO takes the settings file's name, so opening it for reading would block until a writer
  // appears.
  ASSERT_EQ(::mkfifo((dir.path() / "korvat.conf").c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    const bool defaults = app::loadConfig(dir.path()).resultsServer == app::Config{}.resultsServer;
    ::_exit(defaults ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The test passes only if the child ended normally with status 0, that is, it found the defaults
  // and did not hang.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
#endif

// A missing file is created holding only the one setting. The cases then show how other lines
// fare. A value is replaced on its own line. A new key goes at the end, with a line break added
// first to an unterminated last line. Only the first of two lines for the key stays, and a
// commented-out line is untouched. An empty value removes the line while CRLF endings elsewhere
// remain. "zoomed" is not taken for "zoom".
TEST(Config, ASettingIsWrittenInPlaceKeepingEveryOtherLine) {
  support::TempDir dir;
  const auto file = dir.path() / "korvat.conf";
  auto text = [&] { return data::readFile(file); };
  app::saveSetting(dir.path(), "zoom", "150");
  EXPECT_EQ(text(), "zoom = 150\n") << "a missing file is written afresh";
  EXPECT_EQ(app::loadConfig(dir.path()).zoom, "150");

  const struct {
    const char* name;
    const char* before;
    const char* value;
    const char* after;
  } cases[] = {
      {"replaced where it stands", "# mine\nzoom = 125\nresults_server = https://a.example\n",
       "175", "# mine\nzoom = 175\nresults_server = https://a.example\n"},
      {"added at the end", "results_server = https://a.example", "200",
       "results_server = https://a.example\nzoom = 200\n"},
      {"a second line of it goes", "zoom=100\nzoom = 125\n# zoom = 1\n", "150",
       "zoom = 150\n# zoom = 1\n"},
      {"removed by an empty value", "zoom = 150\r\nresults_server = x\r\n", "",
       "results_server = x\r\n"},
      {"a key that only starts alike stays", "zoomed = yes\n", "100", "zoomed = yes\nzoom = 100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.before;
    app::saveSetting(dir.path(), "zoom", c.value);
    EXPECT_EQ(text(), c.after);
  }
}

// The record is the quoted text and the number, separated by a comma and ended by CRLF, with
// nothing after it.
TEST(Login, WritesExactlyOneRecord) {
  support::TempDir dir;
  data::AppDir folder(dir.path());
  app::writeLogin(folder, "STUDENT", 1);
  EXPECT_EQ(data::readFile(dir.path() / "dlin.dll"), "\"STUDENT\",1\r\n");
}

} // namespace
