/*
 * Tests chooseAppFolder and fillFromBank on fresh temporary folders. makeStore writes a whole
 * store, and the table-driven test sets up the option, program, user and bundle folders per case
 * to check which folder is chosen, whether it is filled and whether a problem is reported. Further
 * tests cover a partial store, a missing option folder, an option naming a file, the bank's lock
 * file and filling around files the candidate already has.
 */
#include "data/files.h"
#include "data/folder_lock.h"
#include "data/table.h"
#include "program/app_folder.h"
#include "tests/support/scenario.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Every store file is first written empty, then the plan file (the one holdsStore looks for) and
// tsgd get one line each, so missingStoreFiles finds nothing missing.
void makeStore(const fs::path& dir) {
  fs::create_directories(dir);
  for (const data::FileId id : data::kAllFiles)
    data::writeFileAtomic(data::storePath(dir, id), "");
  data::writeFileAtomic(data::storePath(dir, data::FileId::qt1d), "1,\"P\"\r\n");
  data::writeFileAtomic(data::storePath(dir, data::FileId::tsgd), "1,#FALSE#\r\n");
}

TEST(AppFolder, ChoiceFollowsTheOptionTheProgramFolderAndTheUserFolder) {
  struct Case {
    const char* name;
    bool option, exeStore, userStore, secondBundleStore;
    // Each flag says whether that folder gets a store. bundle1 is always left empty, so an
    // expected fill of bundle2 shows that firstBundle skips a bank without a store.
    const char* expectedDir;  // "option", "exe", "user"
    const char* expectedFill; // "", "bundle2"
    bool problem;
  };
  // The option's folder is empty: it is filled from the bundle as the user folder would be.
  const Case cases[] = {
      {"option wins, filled when empty", true, true, true, true, "option", "bundle2", false},
      {"an empty option folder and no bank", true, true, true, false, "option", "", true},
      {"program folder with a store", false, true, true, true, "exe", "", false},
      {"user folder already filled", false, false, true, true, "user", "", false},
      {"first start fills from a bundle", false, false, false, true, "user", "bundle2", false},
      {"no bank anywhere", false, false, false, false, "user", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new temporary folder for each case keeps one case's stores from reaching the next.
    support::TempDir temp;
    const fs::path option = temp.path() / "option";
    const fs::path exe = temp.path() / "bin";
    const fs::path user = temp.path() / "user";
    const fs::path bundle1 = temp.path() / "bundle1";
    const fs::path bundle2 = temp.path() / "bundle2";
    // The option, program and bundle1 folders always exist, while the user folder exists only when
    // it gets a store. In the "user folder already filled" case the program folder exists but is
    // empty and must be skipped.
    fs::create_directories(option);
    fs::create_directories(exe);
    fs::create_directories(bundle1);
    if (c.exeStore)
      makeStore(exe);
    if (c.userStore)
      makeStore(user);
    if (c.secondBundleStore)
      makeStore(bundle2);
    // In the first case the program and user folders both hold stores, yet the empty option folder
    // is still chosen and filled from bundle2.
    const auto choice = program::chooseAppFolder(
        c.option ? std::optional<fs::path>(option) : std::nullopt, exe, user, {bundle1, bundle2});
    const fs::path expectedDir = std::string(c.expectedDir) == "option" ? option
                                 : std::string(c.expectedDir) == "exe"  ? exe
                                                                        : user;
    EXPECT_EQ(choice.dir, expectedDir);
    EXPECT_EQ(choice.fillFrom, std::string(c.expectedFill).empty() ? fs::path() : bundle2);
    // Only whether a problem is reported is checked, not its wording.
    EXPECT_EQ(choice.problem.empty(), !c.problem);
  }
}

// Removing two of the store files while keeping the plan file makes the folder partial both when
// it is named by the option and when it is the user folder. holdsStore still finds the plan file,
// so the user-folder path reaches partialStore too.
TEST(AppFolder, AFolderWithSomeStoreFilesButNotAllNamesWhatIsMissing) {
  support::TempDir temp;
  const fs::path dir = temp.path() / "some";
  const fs::path bundle = temp.path() / "bundle";
  makeStore(dir);
  makeStore(bundle);
  fs::remove(data::storePath(dir, data::FileId::vrmd));
  fs::remove(data::storePath(dir, data::FileId::lin));
  for (const bool asOption : {true, false}) {
    const auto choice = program::chooseAppFolder(
        asOption ? std::optional<fs::path>(dir) : std::nullopt, {}, dir, {bundle});
    EXPECT_EQ(choice.dir, dir);
    EXPECT_TRUE(choice.fillFrom.empty());
    // The names are joined with ", " in the order of kAllFiles, and "are" is used because two
    // files are missing.
    EXPECT_NE(choice.problem.find("dvrmast.dll, dlin.dll are missing"), std::string::npos)
        << choice.problem;
    EXPECT_NE(choice.problem.find("start afresh with --data-dir naming an empty folder"),
              std::string::npos)
        << choice.problem;
  }
  // A folder that holds a store whole is used as it is.
  const auto whole = program::chooseAppFolder(bundle, {}, dir, {});
  EXPECT_TRUE(whole.problem.empty()) << whole.problem;
  EXPECT_TRUE(whole.fillFrom.empty());
}

TEST(AppFolder, MissingOptionFolderIsAProblem) {
  support::TempDir temp;
  // With an absent option the does-not-exist branch answers, whatever the program and user folders
  // hold.
  const auto choice = program::chooseAppFolder(temp.path() / "absent", temp.path(), temp.path(), {});
  EXPECT_FALSE(choice.problem.empty());
}

TEST(AppFolder, AnOptionNamingAFileSaysSo) {
  support::TempDir temp;
  const fs::path file = temp.path() / "results.txt";
  data::writeFileAtomic(file, "x");
  const auto choice = program::chooseAppFolder(file, temp.path(), temp.path(), {});
  EXPECT_NE(choice.problem.find(file.string() + " is not a folder"), std::string::npos)
      << choice.problem;
  // The "is not a folder" branch comes before the does-not-exist one, so a file gets only the
  // first message.
  EXPECT_EQ(choice.problem.find("does not exist"), std::string::npos) << choice.problem;
}

TEST(AppFolder, FillingLeavesTheBanksLockFileBehind) {
  support::TempDir temp;
  const fs::path bank = temp.path() / "bank";
  makeStore(bank);
  data::writeFileAtomic(bank / data::kLockFile, "");
  const fs::path user = temp.path() / "user";
  // The count equals the number of store files, so the lock file was neither copied nor counted.
  EXPECT_EQ(program::fillFromBank(bank, user), static_cast<int>(data::kAllFiles.size()));
  EXPECT_FALSE(fs::exists(user / data::kLockFile));
}

TEST(AppFolder, FillingCopiesWhatIsMissingAndKeepsTheCandidatesFiles) {
  support::TempDir temp;
  const fs::path bank = temp.path() / "bank";
  const fs::path user = temp.path() / "user" / "korvat";
  makeStore(bank);
  fs::create_directories(user);
  // Results of an earlier series, left when the plan file was lost.
  data::writeFileAtomic(data::storePath(user, data::FileId::tsgd), "1,#TRUE#\r\n");
  // The candidate's tsgd already exists, so one file fewer is copied and its "#TRUE#" line
  // survives over the bank's "#FALSE#". A second fill copies nothing.
  EXPECT_EQ(program::fillFromBank(bank, user), static_cast<int>(data::kAllFiles.size()) - 1);
  EXPECT_TRUE(program::holdsStore(user));
  EXPECT_EQ(data::readFile(data::storePath(user, data::FileId::tsgd)), "1,#TRUE#\r\n");
  EXPECT_EQ(program::fillFromBank(bank, user), 0);
}

} // namespace
