// The program's command line, run as a candidate or a script would run it: what it prints and
// how it ends, before any window is opened (no display is needed for any of these).
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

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

} // namespace
