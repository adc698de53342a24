// What a hostile or careless hand can put in the application folder: pipes and folders in the
// place of files, links planted where temporary files go, files of other modes. Each is
// reported with the file's name, never waited on or written through, and leaves the store and
// the working files as they were.
#include "data/store.h"
#include "data/tests/sample_store.h"
#include "tests/support/files.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace data {
namespace {

namespace fs = std::filesystem;
using support::messageOf;
using support::TempDir;

/// Runs `f` in a child process that is stopped after `seconds`, so a call that blocks fails
/// the test instead of hanging it. Returns what `f` returned, or "(hung)".
std::string withinSeconds(unsigned seconds, const std::function<std::string()>& f) {
  int out[2];
  if (::pipe(out) != 0) {
    return "(no pipe)";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    ::alarm(seconds);
    const std::string m = f();
    (void)!::write(out[1], m.data(), m.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string m;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    m.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? m : "(hung)";
}

/// Every entry of the folder: its kind and, for a file, its bytes.
std::map<std::string, std::string> entries(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::file_status st = fs::symlink_status(e.path());
    files[e.path().filename().string()] = fs::is_regular_file(st)
                                              ? readFile(e.path())
                                              : "(kind " + std::to_string(int(st.type())) + ")";
  }
  return files;
}

unsigned modeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class HostileFiles : public ::testing::Test {
protected:
  HostileFiles() {
    support::writeStore(app(), testing::sampleStore());
    for (FileId id : kCopyOrder) {
      writeFileAtomic(workingPath(app(), id), "left from before\r\n");
    }
  }
  const fs::path& app() const { return dir_.path(); }
  fs::path at(const char* name) const { return app() / name; }

private:
  TempDir dir_;
};

// A pipe or a folder where the start-up copy reads or writes: reported by name at once, and not
// one working file replaced, not one temporary file left.
TEST_F(HostileFiles, SpecialFilesStopTheStartUpCopyByNameAndReplaceNothing) {
  struct Case {
    const char* name;
    const char* file;
    bool pipe; // else a folder
    const char* expect;
  } cases[] = {
      {"PipeAtAStoreFile", "dqpsmast.dll", true, "dqpsmast.dll ("},
      {"PipeAtAWorkingFile", "qpsd.enc", true, "qpsd.enc ("},
      {"FolderAtAWorkingFile", "qpsd.enc", false, "qpsd.enc ("},
      {"PipeAtALaterWorkingFile", "vcmd.enc", true, "vcmd.enc ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::writeStore(app(), testing::sampleStore());
    for (FileId id : kCopyOrder) {
      fs::remove_all(workingPath(app(), id));
      writeFileAtomic(workingPath(app(), id), "left from before\r\n");
    }
    fs::remove(at(c.file));
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(at(c.file).c_str(), 0600), 0);
    } else {
      fs::create_directory(at(c.file));
    }
    const auto before = entries(app());
    const std::string m =
        withinSeconds(10, [&] { return messageOf([&] { decript_codetext(app()); }); });
    EXPECT_NE(m.find(c.expect), std::string::npos) << m;
    EXPECT_NE(m.find("is not a regular file"), std::string::npos) << m;
    EXPECT_EQ(entries(app()), before);
    fs::remove_all(at(c.file));
  }
}

TEST_F(HostileFiles, APipeInPlaceOfAWorkingFileIsNotWaitedOnDuringATest) {
  decript_codetext(app());
  fs::remove(workingPath(app(), FileId::uspd));
  ASSERT_EQ(::mkfifo(workingPath(app(), FileId::uspd).c_str(), 0600), 0);
  const std::string m =
      withinSeconds(10, [&] { return messageOf([&] { loadTable(app(), FileId::uspd); }); });
  EXPECT_NE(m.find("uspd.enc ("), std::string::npos) << m;
  EXPECT_NE(m.find("is not a regular file"), std::string::npos) << m;
}

// A link planted where a temporary file goes must not carry the write to the file it points
// at, nor end up as the working file.
TEST_F(HostileFiles, ALinkAtATemporaryNameIsNeverWrittenThrough) {
  const fs::path victim = at("victim.txt");
  writeFileAtomic(victim, "the candidate's own file\r\n");
  fs::create_symlink(victim, at("qt1d.enc.tmp"));
  decript_codetext(app());
  EXPECT_EQ(readFile(victim), "the candidate's own file\r\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(workingPath(app(), FileId::qt1d))));
  EXPECT_EQ(readFile(workingPath(app(), FileId::qt1d)), readFile(storePath(app(), FileId::qt1d)));

  // One planted during the test, after the start-up tidied the folder.
  fs::create_symlink(victim, at("uspd.enc.tmp"));
  writeFileAtomic(workingPath(app(), FileId::uspd), "");
  EXPECT_EQ(readFile(victim), "the candidate's own file\r\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(workingPath(app(), FileId::uspd))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("uspd.enc.tmp"))));
}

TEST_F(HostileFiles, TheStartUpRemovesLeftoverTemporaryFilesOfEveryKind) {
  const char* leftovers[] = {"qt1d.enc.tmp",      "vcmd.enc.tmp",        "dqtemp1.dll.tmp",
                             "dlin.dll.tmp",      "dqtemp1.dll.new.tmp", "dvcmast.dll.new.tmp",
                             "commit.pending.tmp"};
  for (const char* name : leftovers) {
    writeFileAtomic(at(name), "half written");
  }
  fs::create_symlink(at("nowhere"), at("tdd.enc.tmp"));
  decript_codetext(app());
  for (const char* name : leftovers) {
    EXPECT_FALSE(fs::exists(at(name))) << name;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("tdd.enc.tmp"))));
}

TEST_F(HostileFiles, AFolderAtATemporaryNameIsNamedItselfAndNothingIsReplaced) {
  fs::create_directory(at("qpsd.enc.tmp"));
  const auto before = entries(app());
  const std::string m = messageOf([&] { decript_codetext(app()); });
  EXPECT_NE(m.find("qpsd.enc.tmp ("), std::string::npos) << m;
  EXPECT_NE(m.find("is not a regular file"), std::string::npos) << m;
  EXPECT_EQ(entries(app()), before);

  // Met by a save during a test, too.
  const std::string save = messageOf([&] { writeFileAtomic(at("qpsd.enc"), "x\r\n"); });
  EXPECT_NE(save.find("qpsd.enc.tmp ("), std::string::npos) << save;
}

TEST_F(HostileFiles, SavesKeepTheModeOfTheFileTheyReplaceAndNewFilesAre600) {
  const mode_t umaskBefore = ::umask(022);
  for (FileId id : kCopyOrder) {
    fs::remove(workingPath(app(), id));
    ::chmod(storePath(app(), id).c_str(), 0600);
  }
  ::chmod(storePath(app(), FileId::tdd).c_str(), 0640);
  decript_codetext(app());
  for (FileId id : kCopyOrder) {
    EXPECT_EQ(modeOf(workingPath(app(), id)), 0600u) << workingName(id);
  }
  ::chmod(workingPath(app(), FileId::uspd).c_str(), 0660);
  Save_Data_Files(app());
  for (FileId id : kCopyOrder) {
    const unsigned expected = id == FileId::tdd ? 0640u : 0600u;
    EXPECT_EQ(modeOf(storePath(app(), id)), expected) << storeName(id);
  }
  EXPECT_EQ(modeOf(workingPath(app(), FileId::uspd)), 0660u);
  writeFileAtomic(at("new.txt"), "x");
  EXPECT_EQ(modeOf(at("new.txt")), 0600u);
  ::umask(umaskBefore);
}

TEST_F(HostileFiles, AReadOnlyFileIsReportedAndNotReplaced) {
  decript_codetext(app());
  const fs::path store = storePath(app(), FileId::qpsd);
  ::chmod(store.c_str(), 0444);
  const std::string bytes = readFile(store);
  const std::string m = messageOf([&] { Save_Data_Files(app()); });
  EXPECT_NE(m.find("dqpsmast.dll ("), std::string::npos) << m;
  EXPECT_NE(m.find("read-only"), std::string::npos) << m;
  EXPECT_EQ(readFile(store), bytes);
  EXPECT_EQ(modeOf(store), 0444u);
  for (FileId id : kCopyOrder) {
    EXPECT_FALSE(fs::exists(storePath(app(), id).string() + ".new")) << storeName(id);
  }
  EXPECT_FALSE(fs::exists(at(kCommitMarker)));

  const fs::path working = workingPath(app(), FileId::uspd);
  writeFileAtomic(working, "x\r\n");
  ::chmod(working.c_str(), 0444);
  EXPECT_NE(messageOf([&] { writeFileAtomic(working, ""); }).find("read-only"), std::string::npos);
  EXPECT_EQ(readFile(working), "x\r\n");
}

} // namespace
} // namespace data
