// What the machine does to the program's files while a test runs: a write that fails, a disk
// that fills up, a folder that cannot be written, a store or working file deleted under the
// program. Each must reach the candidate as a message box, never damage the store, and leave
// a program that starts again once the cause is gone.
#include "data/folder_lock.h"
#include "tests/scenarios/series_bank.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <regex>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using data::FileId;
using support::Scenario;

using Files = support::Snapshot;
using support::storeFiles;

/// Names in the folder other than the store, login and working files (*.dll, *.enc): the
/// temporary and staged files an interrupted write could leave behind.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // The lock file stays while the program holds the folder.
    if (!name.ends_with(".dll") && !name.ends_with(".enc") && !data::isLockFile(name))
      names.push_back(name);
  }
  return names;
}

/// Runs `steps` until the program ends; returns how many ran. Fails the test on an error event.
std::size_t runSteps(Scenario& s, const std::vector<series::Step>& steps, std::size_t from = 0) {
  std::size_t i = from;
  for (; i < steps.size() && !s.driver().ended(); ++i) {
    if (!s.driver().run(steps[i].line)) {
      ADD_FAILURE() << "script stopped at: " << steps[i].line;
      break;
    }
  }
  return i;
}

std::vector<series::Step> operator+(std::vector<series::Step> a,
                                    const std::vector<series::Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool namesAFile(const std::string& message) {
  static const std::regex kFile(R"([a-z0-9]+\.(enc|dll|pending|resume))");
  return std::regex_search(message, kFile);
}

/// The message boxes that carry `error`'s text.
std::vector<std::string> messagesWith(const Scenario& s, int error) {
  std::vector<std::string> found;
  for (const auto& m : s.messages()) {
    if (m.find(std::strerror(error)) != std::string::npos)
      found.push_back(m);
  }
  return found;
}

// A whole test and its commit, run once to learn which writes each moment makes, then again
// with one of them failing. Sampled: the first and last write of the start-up copy, of starting
// the test, of several confirmed answers (the bank, the response, the section result and test
// status at a section's end), and of the commit (staging, marker, clearing).
TEST(WriteFailure, AFailedWriteAnywhereInAWholeTestIsReportedAndTheStoreStaysWhole) {
  series::FoldersInMemory inMemory;
  const auto steps = series::wholeTest(false) + series::leaveFromSummary();

  Scenario reference;
  series::buildBank(reference, 1);
  const Files oldStore = storeFiles(reference.dir());
  reference.writer().failAt(0, 0);
  std::map<std::string, std::pair<int, int>> writesOf; // tag: first and last write
  for (const auto& step : steps) {
    const int before = reference.writer().writes();
    ASSERT_TRUE(reference.driver().run(step.line)) << step.line;
    if (!step.tag.empty() && reference.writer().writes() > before) {
      writesOf[step.tag] = {before + 1, reference.writer().writes()};
    }
  }
  ASSERT_TRUE(reference.driver().ended());
  const Files newStore = storeFiles(reference.dir());
  ASSERT_NE(oldStore, newStore);

  const int commitFirst = writesOf.at("commit").first;
  constexpr int kStagedFiles = 11;
  const int firstClear = commitFirst + kStagedFiles + 1; // after the staged files and the marker
  ASSERT_EQ(writesOf.at("commit").second, firstClear + 10) << "the commit's writes changed";

  std::vector<std::pair<std::string, int>> points;
  for (const char* tag :
       {"start", "welcome", "directions", "frm_quant confirm 1", "frm_quant confirm 18",
        "frm_verbal confirm 3", "frm_verbal confirm 23"}) {
    const auto [first, last] = writesOf.at(tag);
    points.emplace_back(std::string(tag) + ", first write", first);
    if (last != first)
      points.emplace_back(std::string(tag) + ", last write", last);
  }
  // The last answer of a section writes the section result and, in the Quantitative section,
  // the test status: every one of its writes.
  for (const char* tag : {"frm_quant confirm 37", "frm_verbal confirm 41"}) {
    const auto [first, last] = writesOf.at(tag);
    for (int n = first; n <= last; ++n)
      points.emplace_back(std::string(tag) + ", write " + std::to_string(n - first + 1), n);
  }
  points.emplace_back("commit, first staged file", commitFirst);
  points.emplace_back("commit, marker", firstClear - 1);
  points.emplace_back("commit, first working file cleared", firstClear);
  points.emplace_back("commit, second working file cleared", firstClear + 1);
  points.emplace_back("commit, last working file cleared", firstClear + 10);
  RecordProperty("writes", writesOf.at("commit").second);
  RecordProperty("failed", static_cast<int>(points.size()));

  for (const auto& [what, n] : points) {
    SCOPED_TRACE(what + " (write " + std::to_string(n) + ")");
    Scenario s;
    series::buildBank(s, 1);
    s.writer().failAt(n, ENOSPC);
    const bool inCommit = n >= commitFirst && n < firstClear;
    std::size_t ran = runSteps(s, inCommit ? std::vector(steps.begin(), steps.end() - 2) : steps);
    // The failed commit asks whether to leave without saving: No, to make room and try again.
    if (inCommit)
      s.run("answer Yes\nanswer No\nclick frm_summary Image4");
    s.writer().failAt(0, 0);

    const auto reports = messagesWith(s, ENOSPC);
    ASSERT_EQ(reports.size(), 1u) << "the failed write was not reported once";
    EXPECT_TRUE(namesAFile(reports[0])) << reports[0];
    EXPECT_EQ(leftovers(s.dir()), std::vector<std::string>{});

    if (n >= firstClear) {
      // The store took the test; only the tidying up afterwards failed.
      EXPECT_NE(reports[0].find("saved"), std::string::npos) << reports[0];
      EXPECT_EQ(reports[0].find("could not be saved"), std::string::npos) << reports[0];
      EXPECT_TRUE(s.driver().ended());
      EXPECT_EQ(storeFiles(s.dir()), newStore);
    } else if (inCommit) {
      // The commit failed before the store changed: the program stays open for another try.
      EXPECT_NE(reports[0].find("could not be saved"), std::string::npos) << reports[0];
      ASSERT_FALSE(s.driver().ended());
      EXPECT_EQ(storeFiles(s.dir()), oldStore);
      runSteps(s, series::leaveFromSummary());
      EXPECT_TRUE(s.driver().ended());
      EXPECT_EQ(storeFiles(s.dir()), newStore) << "the second try did not commit the test";
    } else {
      EXPECT_TRUE(s.driver().ended()) << "the program went on after a failed write";
      EXPECT_LT(ran, steps.size());
      EXPECT_EQ(storeFiles(s.dir()), oldStore);
    }

    // The next start finds a whole store and opens on it.
    s.restart();
    s.run("start");
    EXPECT_FALSE(s.driver().ended());
    EXPECT_EQ(s.messages(), std::vector<std::string>{});
  }
}

// The box that says the program stops is the program's last word: the section's clock, which
// ticks on under other boxes, must not run the section on (to its time-out, writing its result)
// behind it.
TEST(WriteFailure, NothingRunsWhileTheFailureIsShown) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  const auto steps = series::wholeTest(false);
  std::size_t at = 0;
  while (steps[at].tag != "frm_quant confirm 5")
    ++at;
  runSteps(s, {steps.begin(), steps.begin() + static_cast<long>(at)});
  ASSERT_FALSE(s.driver().ended());
  const std::string tdd = data::readFile(data::workingPath(s.dir(), FileId::tdd));

  s.writer().failAt(1, EIO);
  s.run("answer OK after 5000\n" + steps[at].line);
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(s.messages().size(), 1u) << s.messages().back();
  EXPECT_EQ(data::readFile(data::workingPath(s.dir(), FileId::tdd)), tdd);
}

// At the summary the finished test waits in the working files for the exit's commit: a write
// that fails there (the login file, after the comparison) is reported, and the test can still
// be committed.
TEST(WriteFailure, AFailureAtTheSummaryKeepsTheFinishedTestForTheCommit) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  runSteps(s, series::wholeTest(false));
  ASSERT_EQ(s.driver().dump("frm_summary")["visible"], true);
  s.writer().failAt(1, ENOSPC);
  s.run("answer Yes\nclick frm_summary Image3");
  s.writer().failAt(0, 0);
  EXPECT_EQ(messagesWith(s, ENOSPC).size(), 1u);
  ASSERT_FALSE(s.driver().ended()) << "the finished test was dropped";
  runSteps(s, series::leaveFromSummary());
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(s.stored(FileId::uspd).size(), series::kQuantQuestions + series::kVerbalQuestions);
}

// Leaving a section with its Exit clears the working files; when that fails the candidate is
// told, the program still ends and the store is as before the test.
TEST(WriteFailure, AnExitWhoseClearingFailsStillEndsAndKeepsTheStore) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  const Files oldStore = storeFiles(s.dir());
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5\nclick frm_quant "
        "CMD_PROCEED");
  s.writer().failAt(3, EIO);
  s.run("answer Yes\nclick frm_quant cmdexit");
  s.writer().failAt(0, 0);
  EXPECT_TRUE(s.driver().ended());
  ASSERT_EQ(messagesWith(s, EIO).size(), 1u);
  EXPECT_TRUE(namesAFile(messagesWith(s, EIO)[0]));
  EXPECT_EQ(storeFiles(s.dir()), oldStore);
  s.restart();
  s.run("start");
  EXPECT_EQ(s.driver().dump("frm_Welcome")["visible"], true);
}

// A disk that stays full from some moment of the test on: the test stops with a message, the
// next start is refused with a message while the disk is still full, and once room is made the
// program starts on the unchanged store.
TEST(WriteFailure, ADiskThatStaysFullStopsTheTestAndTheNextStartUntilThereIsRoom) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  const Files oldStore = storeFiles(s.dir());
  s.writer().failAt(40, ENOSPC, /*sticky=*/true);
  runSteps(s, series::wholeTest(false));
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(messagesWith(s, ENOSPC).size(), 1u);

  s.restart();
  s.run("start");
  EXPECT_TRUE(s.driver().ended());
  ASSERT_EQ(messagesWith(s, ENOSPC).size(), 1u);
  EXPECT_NE(s.messages()[0].find("no test can start"), std::string::npos) << s.messages()[0];
  EXPECT_EQ(storeFiles(s.dir()), oldStore);
  EXPECT_EQ(leftovers(s.dir()), std::vector<std::string>{});

  s.writer().failAt(0, 0);
  s.restart();
  s.run("start");
  EXPECT_FALSE(s.driver().ended());
  EXPECT_EQ(s.driver().dump("frm_Welcome")["visible"], true);
}

// A folder the program may not write: nothing can be copied at the start, which says so and
// ends. The hook stands in for the folder's permissions, which do not stop the superuser.
TEST(WriteFailure, AFolderThatCannotBeWrittenRefusesTheStartWithAMessage) {
  series::FoldersInMemory inMemory;
  for (int error : {EROFS, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    Scenario s;
    series::buildBank(s, 1);
    const Files oldStore = storeFiles(s.dir());
    s.writer().failAt(1, error, /*sticky=*/true);
    s.run("start");
    s.writer().failAt(0, 0);
    EXPECT_TRUE(s.driver().ended());
    ASSERT_EQ(messagesWith(s, error).size(), 1u);
    EXPECT_NE(s.messages()[0].find("qt1d.enc"), std::string::npos) << s.messages()[0];
    EXPECT_EQ(storeFiles(s.dir()), oldStore);
    EXPECT_FALSE(fs::exists(data::workingPath(s.dir(), FileId::qt1d)));
  }
}

// Folder permissions and mounted disks are POSIX's; a read-only folder on Windows still takes
// new files.
#ifndef _WIN32
TEST(WriteFailure, AReadOnlyFolderRefusesTheStartWithAMessage) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop the superuser; the hook test above covers this";
  }
  Scenario s;
  series::buildBank(s, 1);
  const Files oldStore = storeFiles(s.dir());
  fs::permissions(s.dir(), fs::perms::owner_read | fs::perms::owner_exec);
  s.run("start");
  fs::permissions(s.dir(), fs::perms::owner_all);
  EXPECT_TRUE(s.driver().ended());
  ASSERT_EQ(messagesWith(s, EACCES).size(), 1u);
  EXPECT_EQ(storeFiles(s.dir()), oldStore);
}

// A disk mounted read-only stops even the superuser. The message names the folder, not one of
// the temporary files the start-up would have tidied away.
TEST(WriteFailure, AFolderOnAReadOnlyDiskIsNamedInTheMessage) {
  support::TempDir dir;
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a memory-backed folder here";
  for (const auto& e : fs::directory_iterator(support::sampleStore()))
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  const bool readOnly =
      ::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  std::ostringstream out;
  if (readOnly) {
    drive::Driver driver(dir.path(), out);
    std::istringstream script("start\n");
    driver.runScript(script);
  }
  ::umount2(dir.path().c_str(), MNT_DETACH);
  if (!readOnly)
    GTEST_SKIP() << "cannot make the folder read-only here";
  const auto box = nlohmann::json::parse(out.str().substr(0, out.str().find('\n')));
  const std::string text = box["text"];
  EXPECT_NE(
      text.find("The folder " + dir.path().string() + " cannot be used: " + std::strerror(EROFS)),
      std::string::npos)
      << text;
  EXPECT_EQ(text.find(".tmp"), std::string::npos) << text;
}
#endif

// Files deleted by someone else while the program runs.
TEST(DeletedFile, AStoreFileDeletedDuringTheTestComesBackWithTheCommit) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  auto steps = series::wholeTest(false);
  const std::size_t half = steps.size() / 2;
  runSteps(s, {steps.begin(), steps.begin() + static_cast<long>(half)});
  ASSERT_FALSE(s.driver().ended());
  fs::remove(data::storePath(s.dir(), FileId::vsmd));
  runSteps(s, steps, half);
  runSteps(s, series::leaveFromSummary());
  EXPECT_TRUE(s.driver().ended());
  ASSERT_TRUE(fs::exists(data::storePath(s.dir(), FileId::vsmd)));
  const auto bank = s.stored<data::Vsmd>();
  int used = 0;
  for (int r = 1; r < bank.next(); ++r)
    used += bank[r].get(data::Vsmd::used) ? 1 : 0;
  EXPECT_EQ(used, 17) << "the Sentence Correction answers of the test are not in the store";
  EXPECT_EQ(s.stored(FileId::uspd).size(), series::kQuantQuestions + series::kVerbalQuestions);
  s.restart();
  s.run("start");
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
}

TEST(DeletedFile, AStoreFileDeletedBeforeAnAbandonedTestIsNamedAtTheNextStart) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5\nclick frm_quant CMD_PROCEED");
  fs::remove(data::storePath(s.dir(), FileId::cdd));
  s.run("answer Yes\nclick frm_quant cmdexit");
  ASSERT_TRUE(s.driver().ended());
  auto folder = [&] { return support::snapshot(s.dir()); };
  const Files before = folder();
  s.restart();
  s.run("start");
  EXPECT_TRUE(s.driver().ended());
  ASSERT_EQ(s.messages().size(), 1u);
  EXPECT_NE(s.messages()[0].find("dcomdet.dll"), std::string::npos) << s.messages()[0];
  EXPECT_NE(s.messages()[0].find("missing"), std::string::npos) << s.messages()[0];
  EXPECT_EQ(folder(), before) << "the refused start wrote something";
}

/// The message boxes that name `file` as missing.
std::vector<std::string> missing(const Scenario& s, const std::string& file) {
  std::vector<std::string> found;
  for (const auto& m : s.messages()) {
    if (m.find(file) != std::string::npos && m.find("missing") != std::string::npos) {
      found.push_back(m);
    }
  }
  return found;
}

// The Verbal section reads the responses again at every answer.
TEST(DeletedFile, AWorkingFileDeletedDuringASectionStopsTheTestWithItsName) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  const Files oldStore = storeFiles(s.dir());
  const auto steps = series::wholeTest(false);
  std::size_t at = 0;
  while (steps[at].tag != "frm_verbal confirm 2")
    ++at;
  runSteps(s, {steps.begin(), steps.begin() + static_cast<long>(at)});
  ASSERT_FALSE(s.driver().ended());
  fs::remove(data::workingPath(s.dir(), FileId::uspd));
  runSteps(s, steps, at);
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(missing(s, "uspd.enc").size(), 1u);
  EXPECT_EQ(storeFiles(s.dir()), oldStore);
}

// A working file lost before the commit cannot come back: the candidate may try again or leave
// without saving, and the store keeps the state of before the test either way.
TEST(DeletedFile, AWorkingFileDeletedBeforeTheCommitLetsTheCandidateLeaveWithoutSaving) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  const Files oldStore = storeFiles(s.dir());
  runSteps(s, series::wholeTest(false));
  fs::remove(data::workingPath(s.dir(), FileId::qpsd));
  s.run("answer Yes\nanswer No\nclick frm_summary Image4");
  EXPECT_FALSE(s.driver().ended());
  s.run("answer Yes\nanswer Yes\nclick frm_summary Image4");
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(missing(s, "qpsd.enc").size(), 2u);
  EXPECT_EQ(storeFiles(s.dir()), oldStore);
  EXPECT_EQ(leftovers(s.dir()), std::vector<std::string>{});
}

} // namespace
