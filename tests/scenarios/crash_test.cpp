// Kills the headless program at random moments of a scripted whole test and its commit, and
// checks after each kill that the next start sees a whole store (the old one or the new one,
// never a mix) and that the program starts on it. KORVAT_KILLS sets the number of kills
// (a handful by default; thousands for a long run outside CI).
#include "app/journal.h"
#include "tests/support/scenario.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using data::FileId;

using support::storeFiles;

std::string wholeTestScript() {
  std::string s = "date 2026-12-12\nstart\nclick frm_Welcome Image1\nclick frmDirections Label5\n";
  for (const auto& [form, n] : {std::pair{"frm_quant", 37}, std::pair{"frm_verbal", 41}}) {
    s += std::string("click ") + form + " CMD_PROCEED\n";
    for (int q = 1; q <= n; ++q) {
      s += "tick 5\nclick " + std::string(form) + " Option" + std::to_string(1 + q % 5) + "\n";
      s += "click " + std::string(form) + " cmdnext\nclick " + std::string(form) + " cmdConfirm\n";
    }
  }
  return s + "answer Yes\nclick frm_summary Image4\n";
}

// Runs korvat-drive on `dir` with `script` on its standard input; kills it after `delay`
// unless it ends first. Returns true when it ran to its end.
bool runDrive(const fs::path& dir, const fs::path& script, std::chrono::microseconds delay) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(script.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execl(KORVAT_DRIVE, KORVAT_DRIVE, "--dir", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + delay;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status);
    ::usleep(200);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

TEST(Crash, KilledAtAnyMomentTheNextStartSeesAWholeStore) {
  support::TempDir work;
  const fs::path script = work.path() / "test.script";
  std::ofstream(script) << wholeTestScript();

  support::Scenario reference;
  reference.useSampleStore();
  const auto oldStore = storeFiles(reference.dir());
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(runDrive(reference.dir(), script, std::chrono::seconds(120)));
  const auto fullRun =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  const auto newStore = storeFiles(reference.dir());
  ASSERT_NE(oldStore, newStore);

  const char* env = std::getenv("KORVAT_KILLS");
  const int kills = env ? std::atoi(env) : 12;
  std::mt19937 random(20261212);
  int sawOld = 0, sawNew = 0;
  for (int k = 0; k < kills; ++k) {
    support::Scenario s;
    s.useSampleStore();
    // Most kills land late, where the commit happens.
    std::uniform_int_distribution<long> early(0, fullRun.count());
    std::uniform_int_distribution<long> late(fullRun.count() * 8 / 10, fullRun.count());
    const auto delay = std::chrono::microseconds(k % 3 == 0 ? early(random) : late(random));
    runDrive(s.dir(), script, delay);

    data::recoverStore(s.dir());
    const auto seen = storeFiles(s.dir());
    ASSERT_TRUE(seen == oldStore || seen == newStore)
        << "a mixed store after a kill at " << delay.count() << " us";
    (seen == oldStore ? sawOld : sawNew)++;
    // A kill inside a section leaves it to go on with; declining it is the start of before.
    s.run(app::journalExists(s.dir()) ? "answer No\nanswer Yes\nstart" : "start");
    EXPECT_FALSE(s.driver().ended()) << "the program did not start after a kill";
  }
  RecordProperty("old", sawOld);
  RecordProperty("new", sawNew);
}

} // namespace
