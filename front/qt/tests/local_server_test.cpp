// korvat opens the built-in results server only on a server that proves it is the candidate's
// own: it starts one when none of theirs answers, reuses it after, and a listener of someone
// else on the usual port (another user's server, or a squatter) gets nothing but the owner
// check. Run as root, the other listeners belong to another user, as on a shared computer.
#include "front/qt/local_server.h"
#include "tests/support/loopback.h"
#include "tests/support/scenario.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// The processes whose command line names `db` (servers this test started; they run
/// detached, so their ids are looked up).
std::vector<pid_t> serversUsing(const fs::path& db) {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::stringstream cmdline;
    cmdline << in.rdbuf();
    if (cmdline.str().find(db.string()) != std::string::npos &&
        cmdline.str().find("korvat-server") != std::string::npos)
      out.push_back(std::stoi(name));
  }
  return out;
}

void stopServersUsing(const fs::path& db) {
  for (const pid_t pid : serversUsing(db))
    ::kill(pid, SIGTERM);
  for (int i = 0; i < 200 && !serversUsing(db).empty(); ++i)
    ::usleep(20000);
}

/// Another account of this computer when the test runs as root ("nobody"); none otherwise.
const passwd* otherUser() {
  return ::getuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

void becomeOtherUser() {
  if (const passwd* other = otherUser()) {
    if (::setgid(other->pw_gid) != 0 || ::setuid(other->pw_uid) != 0)
      ::_exit(3);
  }
}

/// GET `target` from 127.0.0.1:`port` as a browser would; the status, 0 when no answer came.
int browserGet(int port, const std::string& target) {
  const int fd = support::connectLoopback(port);
  if (fd < 0)
    return 0;
  const std::string request = "GET " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[64] = {};
  const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, MSG_WAITALL);
  ::close(fd);
  return n > 12 ? std::atoi(buffer + 9) : 0;
}

/// A stranger's listener on a port, in a process of its own (another user's when run as
/// root): it answers every request 200 and keeps every byte it was sent.
class Squatter {
public:
  explicit Squatter(int port) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(heard_) != 0)
      throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(heard_[0]);
      becomeOtherUser();
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      const int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
        ::_exit(2);
      (void)::write(ready[1], "r", 1);
      for (;;) {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0)
          continue;
        char buffer[4096];
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n > 0)
          (void)::write(heard_[1], buffer, static_cast<std::size_t>(n));
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 64\r\nConnection: close\r\n\r\n"
                             "0000000000000000000000000000000000000000000000000000000000000000";
        (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(c);
      }
    }
    ::close(ready[1]);
    ::close(heard_[1]);
    char c = 0;
    if (::read(ready[0], &c, 1) != 1)
      throw std::runtime_error("the squatter did not start");
    ::close(ready[0]);
    ::fcntl(heard_[0], F_SETFL, O_NONBLOCK);
  }
  ~Squatter() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(heard_[0]);
  }
  Squatter(const Squatter&) = delete;
  Squatter& operator=(const Squatter&) = delete;

  /// Everything sent to it so far.
  std::string heard() {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(heard_[0], buffer, sizeof buffer)) > 0)
      heard_text_.append(buffer, static_cast<std::size_t>(n));
    return heard_text_;
  }

private:
  pid_t pid_ = -1;
  int heard_[2] = {-1, -1};
  std::string heard_text_;
};

std::uint32_t modeOf(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 0777;
}

const std::string kUpload = "/php/DiagData.php?tempval=1&testdata=S001,45,3,2,2,";

TEST(LocalServer, StartsTheCandidatesOwnServerAndReusesIt) {
  support::TempDir dir;
  const int port = support::freeLoopbackPort();
  front::LocalServer local(KORVAT_SERVER, dir.path(), "127.0.0.1", port);
  EXPECT_FALSE(local.isOwn(port));
  const std::string base = local.ensureRunning();
  ASSERT_EQ(base, "http://127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(local.isOwn(port));
  ASSERT_EQ(serversUsing(dir.path() / "results.sqlite").size(), 1u);
  // A second open finds it and starts nothing more.
  EXPECT_EQ(local.ensureRunning(), base);
  EXPECT_EQ(serversUsing(dir.path() / "results.sqlite").size(), 1u);
  // The secret and the database are the candidate's alone.
  EXPECT_EQ(modeOf(dir.path() / "results-server.secret"), 0600u);
  EXPECT_EQ(modeOf(dir.path() / "results.sqlite"), 0600u);
  // The browser's requests carry the server's own address, and are answered.
  EXPECT_EQ(browserGet(port, "/order.htm"), 200);
  stopServersUsing(dir.path() / "results.sqlite");
  EXPECT_FALSE(local.answers(port));
  std::ifstream log(dir.path() / "results-server.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("stopping"), std::string::npos) << text.str();
}

TEST(LocalServer, AStrangerOnTheUsualPortGetsNothingButTheOwnerCheck) {
  support::TempDir dir;
  const int usual = support::freeLoopbackPort();
  Squatter squatter(usual);
  front::LocalServer local(KORVAT_SERVER, dir.path(), "127.0.0.1", usual);
  EXPECT_FALSE(local.isOwn(usual));
  const std::string base = local.ensureRunning();
  ASSERT_FALSE(base.empty());
  ASSERT_NE(base, "http://127.0.0.1:" + std::to_string(usual));
  const int own = std::stoi(base.substr(base.rfind(':') + 1));
  EXPECT_TRUE(local.isOwn(own));
  // The answers go where korvat points the browser: the candidate's own server and database.
  const std::string address = front::rebase("http://127.0.0.1:" + std::to_string(usual) + kUpload,
                                            "http://127.0.0.1:" + std::to_string(usual), base);
  EXPECT_EQ(address, base + kUpload);
  EXPECT_EQ(browserGet(own, kUpload), 200);
  // The squatter heard owner checks, fresh numbers each, and no answer or score.
  const std::string heard = squatter.heard();
  EXPECT_NE(heard.find("/.korvat/owner?nonce="), std::string::npos) << heard;
  EXPECT_EQ(heard.find("DiagData"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("Vantrelcompare"), std::string::npos) << heard;
  // Next time the folder's own server is found on its port at once.
  EXPECT_EQ(local.ensureRunning(), base);
  stopServersUsing(dir.path() / "results.sqlite");
}

TEST(LocalServer, AnotherCandidatesServerIsNotTaken) {
  const passwd* other = otherUser();
  if (!other)
    GTEST_SKIP() << "needs root to run the other candidate's server as another user";
  // Candidate A's folder and server, as the other user, on the usual port.
  support::TempDir dirA;
  support::TempDir dirB;
  ASSERT_EQ(::chown(dirA.path().c_str(), other->pw_uid, other->pw_gid), 0);
  const int usual = support::freeLoopbackPort();
  const pid_t a = ::fork();
  if (a == 0) {
    becomeOtherUser();
    front::LocalServer localA(KORVAT_SERVER, dirA.path(), "127.0.0.1", usual);
    ::_exit(localA.ensureRunning().empty() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(a, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(serversUsing(dirA.path() / "results.sqlite").size(), 1u);

  // Candidate B: A's server does not prove B's secret, so B gets a server of B's own.
  front::LocalServer localB(KORVAT_SERVER, dirB.path(), "127.0.0.1", usual);
  EXPECT_FALSE(localB.isOwn(usual));
  const std::string base = localB.ensureRunning();
  ASSERT_FALSE(base.empty());
  const int own = std::stoi(base.substr(base.rfind(':') + 1));
  EXPECT_NE(own, usual);
  EXPECT_EQ(browserGet(own, kUpload), 200);
  // A's server answers only its own address: B's upload could not land there even by a
  // browser sent to the usual port under another name.
  EXPECT_EQ(serversUsing(dirB.path() / "results.sqlite").size(), 1u);
  stopServersUsing(dirB.path() / "results.sqlite");
  stopServersUsing(dirA.path() / "results.sqlite");
  // A's database holds nothing of B's and nobody but A can read it.
  EXPECT_EQ(modeOf(dirA.path() / "results.sqlite"), 0600u);
  std::ifstream logA(dirA.path() / "results-server.log");
  std::stringstream textA;
  textA << logA.rdbuf();
  EXPECT_EQ(textA.str().find("DiagData"), std::string::npos) << textA.str();
}

TEST(LocalServer, WithoutTheProgramNothingStarts) {
  support::TempDir dir;
  front::LocalServer local({}, dir.path(), "127.0.0.1", support::freeLoopbackPort());
  EXPECT_EQ(local.ensureRunning(), "");
  EXPECT_TRUE(front::findServerProgram(dir.path()).empty() ||
              front::findServerProgram(dir.path()).filename() == "korvat-server");
}

} // namespace
