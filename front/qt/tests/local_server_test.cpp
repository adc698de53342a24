// korvat starts its own results server when an address on it is about to be opened and
// nothing answers there, and leaves a server that answers alone.
#include "front/qt/local_server.h"
#include "tests/support/scenario.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// A port nothing listens on (the system's choice, given back at once).
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

/// The process whose command line names `db` (the server this test started; it runs
/// detached, so its id is looked up).
pid_t serverUsing(const fs::path& db) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::stringstream cmdline;
    cmdline << in.rdbuf();
    if (cmdline.str().find(db.string()) != std::string::npos)
      return std::stoi(name);
  }
  return -1;
}

TEST(LocalServer, StartsTheServerWhenNothingAnswersAndOnlyThen) {
  support::TempDir dir;
  const int port = freePort();
  front::LocalServer local(KORVAT_SERVER, dir.path(), "127.0.0.1", port);
  ASSERT_FALSE(local.answers());
  ASSERT_TRUE(local.ensureRunning());
  EXPECT_TRUE(local.answers());
  const pid_t pid = serverUsing(dir.path() / "results.sqlite");
  ASSERT_GT(pid, 0);
  // A second open finds it answering and starts nothing more.
  EXPECT_TRUE(local.ensureRunning());
  EXPECT_TRUE(fs::exists(dir.path() / "results.sqlite"));
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100 && local.answers(); ++i)
    ::usleep(20000);
  EXPECT_FALSE(local.answers());
  std::ifstream log(dir.path() / "results-server.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("stopping"), std::string::npos) << text.str();
}

TEST(LocalServer, WithoutTheProgramNothingStarts) {
  support::TempDir dir;
  front::LocalServer local({}, dir.path(), "127.0.0.1", freePort());
  EXPECT_FALSE(local.ensureRunning());
  EXPECT_TRUE(front::findServerProgram(dir.path()).empty() ||
              front::findServerProgram(dir.path()).filename() == "korvat-server");
}

} // namespace
