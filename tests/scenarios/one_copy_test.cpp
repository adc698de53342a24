// One copy of the program per folder: a second korvat-drive started on a folder where a test is
// being sat says so and touches nothing, and once the first was killed the next start works.
#include "data/folder_lock.h"
#include "tests/support/scenario.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// korvat-drive on `dir` as a child process, its standard input and output through pipes.
class DriveProcess {
public:
  explicit DriveProcess(const fs::path& dir) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(KORVAT_DRIVE, KORVAT_DRIVE, "--dir", dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  DriveProcess(const DriveProcess&) = delete;
  DriveProcess& operator=(const DriveProcess&) = delete;
  ~DriveProcess() {
    kill();
    ::close(in_);
    ::close(out_);
  }

  void send(const std::string& lines) { (void)!::write(in_, lines.data(), lines.size()); }
  /// Ends the script (closes the input) and returns the exit status.
  int finish() {
    ::close(in_);
    in_ = -1;
    return wait();
  }
  /// The next output line; empty when none came within 20 seconds.
  std::string readLine() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (buffered_.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return {};
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0)
        return {};
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
  }
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

private:
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

std::map<std::string, std::string> folder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = data::readFile(e.path());
  return files;
}

TEST(OneCopy, ASecondStartDuringATestChangesNothingAndAStartAfterAKillWorks) {
  support::Scenario s;
  s.useSampleStore();
  DriveProcess first(s.dir());
  first.send("date 2026-12-12\nstart\nclick frm_Welcome Image1\nclick frmDirections Label5\n"
             "click frm_quant CMD_PROCEED\nclick frm_quant Option2\nclick frm_quant cmdnext\n"
             "click frm_quant cmdConfirm\nforms\n");
  ASSERT_NE(first.readLine().find("frm_quant"), std::string::npos);
  const auto during = folder(s.dir());
  ASSERT_TRUE(during.contains(data::kLockFile));

  DriveProcess second(s.dir());
  second.send("start\nforms\n");
  const std::string box = second.readLine();
  EXPECT_EQ(second.finish(), 2);
  EXPECT_NE(box.find("\"event\":\"msgbox\""), std::string::npos) << box;
  EXPECT_NE(box.find("in use by another copy"), std::string::npos) << box;
  EXPECT_EQ(folder(s.dir()), during) << "the second copy touched the folder";

  // The first copy still holds its test: its answer is in its working files, and it goes on.
  first.send("forms\n");
  EXPECT_NE(first.readLine().find("frm_quant"), std::string::npos);
  first.kill();

  // The killed copy's test is offered to go on with, and goes on.
  DriveProcess third(s.dir());
  third.send("answer Yes\nstart\nforms\n");
  EXPECT_NE(third.readLine().find("Interrupted test"), std::string::npos);
  EXPECT_NE(third.readLine().find("frm_quant"), std::string::npos);
  EXPECT_EQ(third.finish(), 0);
  EXPECT_FALSE(fs::exists(s.dir() / data::kLockFile)) << "the lock file outlived the run";
}

} // namespace
