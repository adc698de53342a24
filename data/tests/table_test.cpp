#include "data/app_dir.h"
#include "data/schema.h"
#include "data/store.h"
#include "data/table.h"
#include "data/tests/failing_writer.h"
#include "data/tests/sample_store.h"
#include "tests/support/files.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace data {
namespace {

using support::fileBytes;
using support::messageOf;
using support::TempDir;

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

TEST(Table, SlotsStartAtOneAndGrowPast500) {
  TempDir dir;
  const Layout& layout = layoutOf(FileId::uspd);
  Table t(layout);
  EXPECT_EQ(t.next(), 1);
  for (int i = 1; i <= 750; ++i) {
    RecordOf<Uspd> r;
    r.set(Uspd::questionId, "P" + std::to_string(i));
    r.set(Uspd::test, i);
    t.add(r);
  }
  EXPECT_EQ(t.next(), 751);
  saveTable(dir.path() / "uspd.enc", t);
  Table back = loadTable(dir.path() / "uspd.enc", layout);
  EXPECT_EQ(back.next(), 751);
  EXPECT_EQ(ConstRows<Uspd>(back)[750].get(Uspd::questionId), "P750");
  EXPECT_EQ(back.records(), t.records());
}

TEST(Table, EmptyTableSavesEmptyFileAndLoadsBack) {
  TempDir dir;
  saveTable(dir.path(), FileId::tdd, Table(layoutOf(FileId::tdd)));
  EXPECT_EQ(readFile(dir.path() / "tdd.enc"), "");
  EXPECT_EQ(loadTable(dir.path(), FileId::tdd).next(), 1);
}

TEST(Table, LoadErrorsNameTheFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "tdd.enc");
  writeFileAtomic(dir.path() / "tsgd.enc", "1,#TRUE#\r\n");
  struct Case {
    const char* name;
    FileId id;
    const char* place;
    const char* why;
  } cases[] = {
      {"Missing", FileId::qpsd, "qpsd.enc (", "the file is missing"},
      {"Folder", FileId::tdd, "tdd.enc (", "is not a regular file"},
      {"Malformed", FileId::tsgd, "tsgd.enc, record 1, line 1, field 2 (taken)", "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string m = messageOf([&] { loadTable(dir.path(), c.id); });
    EXPECT_TRUE(contains(m, c.place)) << m;
    EXPECT_TRUE(contains(m, c.why)) << m;
  }
}

TEST(WriteFileAtomic, ReplacesWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  auto file = dir.path() / "t1.enc";
  writeFileAtomic(file, "old contents that are longer\r\n");
  writeFileAtomic(file, "new\r\n");
  EXPECT_EQ(readFile(file), "new\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A table is saved as its records' lines, many more than one system call takes at a time;
// empty pieces and pieces split across calls must not lose or repeat a byte.
TEST(WriteFileAtomic, WritesPiecesInOrderAsOneFile) {
  TempDir dir;
  auto file = dir.path() / "vsmd.enc";
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) {
    texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + std::string(i % 300, 'x'));
  }
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string joined;
  for (const auto& t : texts) {
    joined += t;
  }
  writeFileAtomic(file, pieces);
  EXPECT_EQ(readFile(file), joined);
}

// Lines of one buffer that lie side by side go to the system together, from where they are,
// between lines of their own: a file of several megabytes mixes long runs, short runs and
// single lines, and neither the runs nor the gathered lines may lose or repeat a byte.
TEST(WriteFileAtomic, WritesNeighbouringSlicesAndSeparateLinesInOrder) {
  TempDir dir;
  auto file = dir.path() / "vrmd.enc";
  std::string read;
  std::vector<std::size_t> starts;
  for (int i = 0; read.size() < (std::size_t{5} << 20); ++i) {
    starts.push_back(read.size());
    read += std::to_string(i) + std::string(static_cast<std::size_t>(i % 900), 'r') + "\r\n";
  }
  starts.push_back(read.size());
  std::vector<std::string> own;
  own.reserve(starts.size());
  std::vector<std::string_view> pieces;
  std::string joined;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    // Changed lines now and then, in short and long stretches, the odd one empty.
    const bool changed = i % 997 < 3 || (i / 40) % 113 == 7 || i % 5003 == 1;
    if (changed) {
      own.push_back(i % 2 == 0 ? std::string() : "changed " + std::to_string(i) + "\r\n");
      pieces.emplace_back(own.back());
    } else {
      pieces.emplace_back(read.data() + starts[i], starts[i + 1] - starts[i]);
    }
    joined += pieces.back();
  }
  writeFileAtomic(file, pieces);
  EXPECT_EQ(readFile(file), joined);
}

TEST(WriteFileAtomic, FailureNamesFileAndKeepsOldOne) {
  TempDir dir;
  // A folder cannot be replaced by a file: the rename fails after the data was written.
  auto folder = dir.path() / "cdd.enc";
  std::filesystem::create_directory(folder);
  std::string m = messageOf([&] { writeFileAtomic(folder, "x\r\n"); });
  EXPECT_TRUE(contains(m, "cdd.enc")) << m;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cdd.enc.tmp"));

  m = messageOf([&] { writeFileAtomic(dir.path() / "no-such-folder" / "vrmd.enc", "x"); });
  EXPECT_TRUE(contains(m, "vrmd.enc")) << m;
}

TEST(SaveTable, UnwritableRecordLeavesOldFile) {
  TempDir dir;
  auto file = dir.path() / "dlin.dll";
  writeFileAtomic(file, "\"STUDENT\",1\r\n");
  Table t(layoutOf(FileId::lin));
  RecordOf<Lin> r;
  r.set(Lin::loginName, "STU\"DENT");
  t.add(r);
  std::string m = messageOf([&] { saveTable(file, t); });
  EXPECT_TRUE(contains(m, "dlin.dll, record 1, field 1 (login name)")) << m;
  EXPECT_EQ(readFile(file), "\"STUDENT\",1\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "dlin.dll.tmp"));
}

// Saves put off to the end of an event: written once with the table's last contents, and
// never seen as missing by a reader, never written over a direct write, dropped with an event
// that fails.
class InOneEvent : public ::testing::Test {
protected:
  InOneEvent() : t_(layoutOf(FileId::tsgd)) { saveTable(dir_.path(), FileId::tsgd, t_); }

  /// Adds test number `n` to the table.
  void add(int n) {
    RecordOf<Tsgd> r;
    r.set(Tsgd::test, n);
    t_.add(r);
  }
  void saveLater() { app_.saveLater(FileId::tsgd, t_); }
  void inOneEvent(const std::function<void()>& event) { app_.inOneEvent(event); }
  /// The file's bytes, read past the data layer so nothing pending is written first.
  std::string onDisk() const { return fileBytes(workingPath(dir_.path(), FileId::tsgd)); }

  TempDir dir_;
  testing::FailingWriter writer_;
  AppDir app_{dir_.path(), writer_};
  Table t_;
};

TEST_F(InOneEvent, ATableSavedTwiceIsWrittenOnceWithItsLastContents) {
  writer_.failAt(0, 0);
  inOneEvent([&] {
    add(1);
    saveLater();
    add(2);
    saveLater();
    inOneEvent([&] { saveLater(); }); // a tick inside the event writes nothing either
    EXPECT_EQ(onDisk(), "");
  });
  EXPECT_EQ(writer_.writes(), 1);
  EXPECT_EQ(onDisk(), "1,#FALSE#,#FALSE#\r\n2,#FALSE#,#FALSE#\r\n");
}

// A save put off to a later event (new shuffle keys nothing depends on yet): the file stays as
// it was until the table is saved for a reason of its own or the section's end asks for it; a
// reader then gets the file as it is on disk.
TEST_F(InOneEvent, ASaveWithTheNextGoesWithALaterSaveOfTheSameFile) {
  const std::string empty = onDisk();
  inOneEvent([&] {
    add(1);
    app_.saveWithNext(FileId::tsgd, t_);
  });
  EXPECT_EQ(onDisk(), empty) << "put off past its own event";
  inOneEvent([] {});
  EXPECT_EQ(onDisk(), empty) << "and past one that saves nothing";
  inOneEvent([&] {
    add(2);
    saveLater();
  });
  EXPECT_EQ(onDisk(), "1,#FALSE#,#FALSE#\r\n2,#FALSE#,#FALSE#\r\n");
}

TEST_F(InOneEvent, ASaveWithTheNextIsWrittenWhenAskedOrDroppedForAReader) {
  enum class Then { SectionEnds, AskedOutsideAnEvent, AReaderComesFirst, WrittenDirectly };
  const struct {
    const char* name;
    Then then;
    bool written;
  } cases[] = {{"the section ends", Then::SectionEnds, true},
               {"asked outside an event", Then::AskedOutsideAnEvent, true},
               {"a reader comes first", Then::AReaderComesFirst, false},
               {"the file is written directly", Then::WrittenDirectly, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t_ = Table(layoutOf(FileId::tsgd));
    saveTable(dir_.path(), FileId::tsgd, t_);
    inOneEvent([&] {
      add(7);
      app_.saveWithNext(FileId::tsgd, t_);
    });
    switch (c.then) {
    case Then::SectionEnds:
      inOneEvent([&] { app_.writeWithThisEvent(); });
      break;
    case Then::AskedOutsideAnEvent:
      app_.writeWithThisEvent();
      break;
    case Then::AReaderComesFirst:
      inOneEvent([&] { EXPECT_EQ(loadTable(app_, FileId::tsgd).size(), 0); });
      inOneEvent([&] { app_.writeWithThisEvent(); });
      break;
    case Then::WrittenDirectly:
      app_.write(workingPath(dir_.path(), FileId::tsgd), "");
      app_.writeWithThisEvent();
      break;
    }
    EXPECT_EQ(onDisk(), c.written ? "7,#FALSE#,#FALSE#\r\n" : "");
  }
}

TEST_F(InOneEvent, AReaderInsideTheEventSeesThePendingSave) {
  saveTable(dir_.path(), FileId::tdd, Table(layoutOf(FileId::tdd)));
  writer_.failAt(0, 0);
  inOneEvent([&] {
    add(1);
    saveLater();
    loadTable(app_, FileId::tdd);
    EXPECT_EQ(writer_.writes(), 0) << "reading another file leaves the save for the end";
    EXPECT_EQ(loadTable(app_, FileId::tsgd).size(), 1);
  });
  EXPECT_EQ(writer_.writes(), 1);
}

TEST_F(InOneEvent, ADirectWriteInsideTheEventIsNotWrittenOver) {
  inOneEvent([&] {
    add(1);
    saveLater();
    app_.write(workingPath(dir_.path(), FileId::tsgd), "\r\n"); // as clearing does
  });
  EXPECT_EQ(onDisk(), "\r\n");
}

TEST_F(InOneEvent, AnEventThatFailsDropsItsPendingSaves) {
  EXPECT_THROW(inOneEvent([&] {
                 add(1);
                 saveLater();
                 throw std::runtime_error("the event failed");
               }),
               std::runtime_error);
  inOneEvent([] {});
  EXPECT_EQ(onDisk(), "");
}

TEST_F(InOneEvent, ATableThatGoesBeforeTheEventEndsTakesItsSaveWithIt) {
  writer_.failAt(0, 0);
  add(1);
  auto other = std::make_unique<Table>(layoutOf(FileId::tdd));
  inOneEvent([&] {
    auto gone = std::make_unique<Table>(t_);
    app_.saveLater(FileId::tsgd, *gone);
    gone.reset();
    // A table made afresh, perhaps where the old one was, is a save of its own.
    other = std::make_unique<Table>(layoutOf(FileId::tdd));
    app_.saveLater(FileId::tdd, *other);
  });
  EXPECT_EQ(writer_.writes(), 1);
  EXPECT_EQ(onDisk(), "");
}

TEST_F(InOneEvent, OutsideAnEventASaveIsWrittenAtOnce) {
  add(1);
  saveLater();
  EXPECT_EQ(onDisk(), "1,#FALSE#,#FALSE#\r\n");
}

// The sample store with a Problem Solving bank large enough to be kept.
StoreTables storeWithLargeBank() {
  StoreTables store = testing::sampleStore();
  const Record first = store.of(FileId::qpsd)[1];
  for (int i = 1; static_cast<std::uint64_t>(store.of(FileId::qpsd).size()) * 700 <
                  kKeptTableMinBytes + 100000;
       ++i) {
    Record r = first;
    Row<Qpsd>(r).set(Qpsd::id, "L" + std::to_string(i));
    Row<Qpsd>(r).set(Qpsd::question, "A question long enough " + std::string(650, 'q'));
    store.of(FileId::qpsd).add(r);
  }
  return store;
}

// The tables of the start-up copy, kept for the sections: taken only while the working file
// still holds what they would write, so a file an editor changed while the program runs is
// read again.
class KeptTables : public ::testing::Test {
protected:
  KeptTables() {
    support::writeStore(dir_.path(), storeWithLargeBank());
    keepWorkingTables(app_, decript_codetext(app_));
  }
  std::filesystem::path file() const { return workingPath(dir_.path(), FileId::qpsd); }
  std::string bytes() const { return fileBytes(file()); }
  /// The first question's text as a fresh parse of the file reads it.
  std::string questionOnDisk() const {
    return TableOf<Qpsd>(loadTable(file(), layoutOf(FileId::qpsd)))[1].get(Qpsd::question);
  }
  std::string questionLoaded() {
    return TableOf<Qpsd>(loadTable(app_, FileId::qpsd))[1].get(Qpsd::question);
  }

  TempDir dir_;
  AppDir app_{dir_.path()};
};

TEST_F(KeptTables, AnUnchangedFileGivesWhatItHolds) {
  const Table fresh = loadTable(file(), layoutOf(FileId::qpsd));
  const Table kept = loadTable(app_, FileId::qpsd);
  EXPECT_EQ(kept.records(), fresh.records());
  EXPECT_EQ(formatRecords(kept.layout(), kept.records()), bytes());
}

TEST_F(KeptTables, AFileChangedBehindTheProgramsBackIsReadAgain) {
  // Each edit changes the first question's first letter, as an editor would, keeping the size
  // and setting the old modification time back.
  struct Case {
    const char* what;
    bool replace; ///< saved as a new file renamed over the old one, else written in place
  };
  for (const Case c : {Case{"written in place", false}, Case{"replaced", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    support::writeStore(dir.path(), storeWithLargeBank());
    AppDir app(dir.path());
    keepWorkingTables(app, decript_codetext(app));
    const std::filesystem::path working = workingPath(dir.path(), FileId::qpsd);
    const auto modified = std::filesystem::last_write_time(working);
    std::string text = fileBytes(working);
    const std::size_t at = text.find(",\"") + 2; // the question, after the quoted id
    text[at] = text[at] == 'X' ? 'Y' : 'X';
    if (c.replace) {
      const std::filesystem::path temp = dir.path() / "edited.tmp";
      std::ofstream(temp, std::ios::binary) << text;
      std::filesystem::rename(temp, working);
    } else {
      std::fstream out(working, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(static_cast<std::streamoff>(at));
      out.put(text[at]);
    }
    std::filesystem::last_write_time(working, modified);
    ASSERT_EQ(std::filesystem::file_size(working), text.size());
    ASSERT_GE(text.size(), kKeptTableMinBytes);

    const std::string loaded = TableOf<Qpsd>(loadTable(app, FileId::qpsd))[1].get(Qpsd::question);
    EXPECT_EQ(loaded.front(), text[at]);
    EXPECT_EQ(loaded,
              TableOf<Qpsd>(loadTable(working, layoutOf(FileId::qpsd)))[1].get(Qpsd::question));
  }
}

TEST_F(KeptTables, AFileTheProgramWroteMeanwhileIsReadAgain) {
  TableOf<Qpsd> t(loadTable(file(), layoutOf(FileId::qpsd)));
  t[1].set(Qpsd::question, "Rewritten");
  saveTable(file(), t); // past the folder, as another copy of the data layer would
  EXPECT_EQ(questionLoaded(), "Rewritten");
}

TEST_F(KeptTables, AKeptTableIsTakenOnce) {
  loadTable(app_, FileId::qpsd);
  TableOf<Qpsd> t(loadTable(file(), layoutOf(FileId::qpsd)));
  t[1].set(Qpsd::question, "Second");
  saveTable(file(), t);
  EXPECT_EQ(questionLoaded(), "Second");
  EXPECT_EQ(questionOnDisk(), "Second");
}

// The order in which an event's files reach the disk, which a crash between two of them shows:
// the saves in the order asked for, and what is written last after all of them.
class SavesInOrder : public ::testing::Test {
protected:
  /// Writes through the system, noting each file's name as its write begins.
  struct NotingWriter : Writer {
    std::vector<std::string> files;
    void writeTemp(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                   Flush flush, const std::filesystem::path& modeOf) override {
      files.push_back(file.filename().string());
      systemWriter().writeTemp(file, pieces, flush, modeOf);
    }
  };

  SavesInOrder() {
    for (const FileId id : {FileId::tsgd, FileId::tdd, FileId::uspd})
      saveTable(dir_.path(), id, tables_.at(id));
  }
  void saveLater(FileId id) { app_.saveLater(id, tables_.at(id)); }
  std::filesystem::path note() const { return dir_.path() / "note.txt"; }

  TempDir dir_;
  NotingWriter writer_;
  AppDir app_{dir_.path(), writer_};
  std::map<FileId, Table> tables_{{FileId::tsgd, Table(layoutOf(FileId::tsgd))},
                                  {FileId::tdd, Table(layoutOf(FileId::tdd))},
                                  {FileId::uspd, Table(layoutOf(FileId::uspd))}};
};

TEST_F(SavesInOrder, AReaderThatNeedsASaveEarlyGetsThoseAskedBeforeItFirst) {
  app_.inOneEvent([&] {
    saveLater(FileId::tsgd);
    saveLater(FileId::tdd);
    saveLater(FileId::uspd);
    loadTable(app_, FileId::tdd);
    EXPECT_EQ(writer_.files, (std::vector<std::string>{"tsgd.enc", "tdd.enc"}));
  });
  EXPECT_EQ(writer_.files, (std::vector<std::string>{"tsgd.enc", "tdd.enc", "uspd.enc"}));
}

TEST_F(SavesInOrder, WhatIsWrittenLastFollowsEverySaveOfTheEventWithItsLastBytes) {
  app_.inOneEvent([&] {
    app_.writeLast(note(), "first");
    saveLater(FileId::tdd);
    app_.inOneEvent([&] { app_.writeLast(note(), "second"); }); // a tick inside the event
    saveLater(FileId::tsgd);
    EXPECT_FALSE(std::filesystem::exists(note()));
  });
  EXPECT_EQ(writer_.files, (std::vector<std::string>{"tdd.enc", "tsgd.enc", "note.txt"}));
  EXPECT_EQ(readFile(note()), "second");

  // Removed after the saves too; outside an event at once.
  app_.inOneEvent([&] {
    app_.removeLast(note());
    saveLater(FileId::uspd);
    EXPECT_TRUE(std::filesystem::exists(note()));
  });
  EXPECT_FALSE(std::filesystem::exists(note()));
  app_.writeLast(note(), "now");
  EXPECT_EQ(readFile(note()), "now");
}

TEST_F(SavesInOrder, SavesWrittenBeforeTheEventEndsLeaveWhatIsLastForTheEnd) {
  app_.inOneEvent([&] {
    saveLater(FileId::tdd);
    app_.writeLast(note(), "last");
    saveLater(FileId::tsgd);
    app_.writeSavesNow(); // as before a message box
    EXPECT_EQ(writer_.files, (std::vector<std::string>{"tdd.enc", "tsgd.enc"}));
    saveLater(FileId::uspd);
  });
  EXPECT_EQ(writer_.files,
            (std::vector<std::string>{"tdd.enc", "tsgd.enc", "uspd.enc", "note.txt"}));
}

TEST_F(SavesInOrder, AnEventThatFailsLeavesWhatWasToBeWrittenLastAsItWas) {
  app_.writeLast(note(), "before");
  EXPECT_THROW(app_.inOneEvent([&] {
    app_.removeLast(note());
    app_.writeLast(dir_.path() / "other.txt", "x");
    throw std::runtime_error("the event failed");
  }),
               std::runtime_error);
  app_.inOneEvent([] {});
  EXPECT_EQ(readFile(note()), "before");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "other.txt"));
  // A direct removal takes what was to be written last with it.
  app_.inOneEvent([&] {
    app_.writeLast(note(), "later");
    app_.remove(note());
  });
  EXPECT_FALSE(std::filesystem::exists(note()));
  EXPECT_NO_THROW(app_.remove(note())) << "a file that is not there is no error";
}

} // namespace
} // namespace data
