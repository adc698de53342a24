// The program's command line, run as a candidate or a script would run it: what it prints and
// how it ends, before any window is opened (no display is needed for the first of these).
#include "data/folder_lock.h"
#include "data/table.h"
#include "tests/support/scenario.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
  int exitCode = -1;
  std::string output; ///< standard output and standard error together
};

Outcome runKorvat(const std::string& arguments) {
  // No display at all: none of these may need one.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " KORVAT_PROGRAM
                              " " +
                              arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return outcome;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    outcome.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status))
    outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

TEST(CommandLine, EachArgumentEndsAsExpectedWithAClearMessage) {
  const struct Case {
    const char* arguments;
    int exitCode;
    std::vector<const char*> says;
  } cases[] = {
      {"--version", 0, {"korvat " KORVAT_VERSION}},
      {"--help",
       0,
       {"Usage: korvat [options]", "--data-dir <DIR>", "--server <URL>",
        "results_server = https://results.example.org", "3. your own data folder"}},
      {"--help-all", 0, {"Usage: korvat [options]"}},
      {"--no-such-option", 2, {"korvat: Unknown option 'no-such-option'", "--help"}},
      {"--data-dir", 2, {"korvat: Missing value after '--data-dir'"}},
      {"--server ftp://example.org",
       2,
       {"korvat: The results server given by --server, \"ftp://example.org\", cannot be used",
        "it must start with http:// or https://"}},
      {"--server http://", 2, {"korvat: The results server given by --server", "names no host"}},
      {"--server https://example.org:99999", 2, {"--server", "port"}},
      {"somefolder", 2, {"korvat: unexpected argument: somefolder"}},
      // Everything else is fine, but there is nothing to show a window on.
      {"--server https://example.org --data-dir /nonexistent", 1, {"korvat: no display"}},
      {"--server HTTP://Example.org/ --data-dir /nonexistent", 1, {"korvat: no display"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = runKorvat(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output;
    for (const char* text : c.says)
      EXPECT_NE(outcome.output.find(text), std::string::npos) << outcome.output;
  }
}

std::map<std::string, std::string> folder(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = data::readFile(e.path());
  return files;
}

// A second copy on a folder another copy holds says so in its box (printed too) and touches
// nothing. The box waits for the candidate, so the test ends the program once it has spoken.
TEST(CommandLine, AFolderHeldByAnotherCopyIsLeftAsItIs) {
  support::TempDir dir;
  for (const auto& e : std::filesystem::directory_iterator(support::sampleStore()))
    std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
  const data::FolderLock other(dir.path());
  const auto before = folder(dir.path());

  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(err[1], 2);
    ::close(err[0]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(KORVAT_PROGRAM, KORVAT_PROGRAM, "--data-dir", dir.path().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  std::string said;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (said.find("in use by another copy") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    pollfd p{err[0], POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0)
      continue;
    char chunk[1024];
    const ssize_t n = ::read(err[0], chunk, sizeof chunk);
    if (n <= 0)
      break;
    said.append(chunk, static_cast<std::size_t>(n));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(err[0]);
  EXPECT_NE(said.find("korvat: The folder " + dir.path().string() + " is in use by another copy"),
            std::string::npos)
      << said;
  EXPECT_EQ(folder(dir.path()), before);
}

} // namespace
