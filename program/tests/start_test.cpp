/*
 * Drives the whole program through Scenario scripts of commands such as start, click, focus, key,
 * answer and close, then inspects screen dumps, shown messages and the files in the folder.
 * soundBank writes a small bank that passes the start-up check, and each test then alters the
 * store or the script. The tests cover the start on the welcome screen or the summary, the welcome
 * picture leading to the directions, the directions text and its focus rules, proceeding to
 * frm_quant, the exit confirmation, and the refusal of an unreadable or misbehaving bank.
 */
#include "program/frmDirections.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using data::FileId;
using support::Scenario;

// A small bank that passes the start-up check.
void soundBank(Scenario& s) {
  // Three quantitative plan entries P1 to P3, whose items get 1 + i % 5, that is 2, 3 and 4; the
  // refusal test later sets row 2 to 7.
  for (int i = 1; i <= 3; ++i) {
    s.store(FileId::qt1d).add(support::planEntry(i, "P"));
    s.store(FileId::qpsd).add(support::psItem("P" + std::to_string(i), 3, 1 + i % 5));
  }
  // A single verbal plan entry and its item are enough for the start-up check.
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
}

// Maps each file name in the folder to its contents, so two snapshots can be compared as a whole.
std::map<std::string, std::string> filesIn(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    files[e.path().filename().string()] = data::readFile(e.path());
  }
  return files;
}

TEST(Start, OpensOnTheWelcomeScreenWhenTheFirstTestIsNotSat) {
  Scenario s;
  soundBank(s);
  s.writeStore();
  s.run("start");
  EXPECT_EQ(s.driver().dump("frm_Welcome")["visible"], true);
  EXPECT_EQ(s.driver().dump("frm_Welcome")["caption"], "Welcome To KORVAT Diagnostic");
  // The working files are canonical copies of the store.
  for (FileId id : data::kCopyOrder) {
    EXPECT_EQ(data::readFile(data::workingPath(s.dir(), id)),
              data::readFile(data::storePath(s.dir(), id)))
        << data::shortName(id);
  }
}

TEST(Start, OpensOnTheSummaryWhenTheFirstTestWasSat) {
  Scenario s;
  soundBank(s);
  // Marking row 1 of tsgd as taken sends the start straight to the summary, with the welcome
  // screen unloaded.
  s.store<data::Tsgd>()[1].set(data::Tsgd::taken, true);
  s.writeStore();
  s.run("start");
  EXPECT_EQ(s.driver().dump("frm_Welcome")["loaded"], false);
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
}

TEST(Start, WelcomePictureWritesTheLoginAndShowsTheDirectionsOverAHiddenSummary) {
  Scenario s;
  soundBank(s);
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1");
  // The login file holds the quoted name, a comma and 1, ending in "\r\n", as written by the
  // welcome picture's click.
  EXPECT_EQ(data::readFile(s.dir() / "dlin.dll"), "\"STUDENT\",1\r\n");
  EXPECT_EQ(s.driver().dump("frm_Welcome")["loaded"], false);
  const auto directions = s.driver().dump("frmDirections");
  EXPECT_EQ(directions["visible"], true);
  EXPECT_EQ(directions["focus"], "rtf2");
  const auto summary = s.driver().dump("frm_summary");
  EXPECT_EQ(summary["loaded"], true);
  EXPECT_EQ(summary["visible"], false);
}

TEST(Directions, TextHasItsPiecesInOrder) {
  const std::string text = program::directionsText();
  // rfind with a start position of 0 returns 0 only when the text begins with this prefix.
  EXPECT_EQ(text.rfind("\r\nGENERAL DIRECTIONS\r\n\r\nThe Vantrel Test comprises 2 sections "
                       "\r\n\r\n\t\tNo. of Questions",
                       0),
            0u);
  EXPECT_NE(text.find("75 Minutes\r\n\r\nQUANTITATIVE           37"), std::string::npos);
  EXPECT_NE(text.find(":\r\n\tExit                To quit the test\r\n\tEnd Section"),
            std::string::npos);
  const std::string last = "Your timing would begin the moment you exit this screen. ";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_NE(text.find("each of the sections\r\n\r\nYour timing"), std::string::npos);
}

TEST(Directions, TheCaretNeverStaysInTheDirectionsText) {
  Scenario s;
  soundBank(s);
  s.writeStore();
  // Clicking rtf1 leaves the focus on rtf2; giving rtf1 the focus moves it to Label5; a key in
  // rtf2 sets rtf1's selection start to 1.
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections rtf1");
  EXPECT_EQ(s.driver().dump("frmDirections")["focus"], "rtf2");
  s.run("focus frmDirections rtf1");
  EXPECT_EQ(s.driver().dump("frmDirections")["focus"], "Label5");
  s.run("key frmDirections rtf2 x");
  EXPECT_EQ(s.driver().dump("frmDirections")["controls"]["rtf1"]["selstart"], 1);
}

TEST(Directions, ProceedOpensTheQuantitativeSection) {
  Scenario s;
  soundBank(s);
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5");
  EXPECT_EQ(s.driver().dump("frmDirections")["loaded"], false);
  EXPECT_EQ(s.driver().dump("frm_quant")["loaded"], true);
}

TEST(Exit, NoLeavesEveryFileAsItWasAndYesCommits) {
  Scenario s;
  soundBank(s);
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1");
  const auto before = filesIn(s.dir());
  // "answer No" sets the reply to the exit question; after closing, every file must be byte for
  // byte as before and the screen still visible.
  s.run("answer No\nclose frmDirections");
  EXPECT_EQ(filesIn(s.dir()), before);
  EXPECT_EQ(s.driver().dump("frmDirections")["visible"], true);
  s.run("answer Yes\nclose frmDirections");
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(s.messages().back(), "Do you really want to exit");
  // After Yes the program has ended and the working qpsd file holds only "\r\n".
  EXPECT_EQ(data::readFile(data::workingPath(s.dir(), FileId::qpsd)), "\r\n");
}

TEST(Start, UnreadableStoreIsReportedAndNothingIsWritten) {
  Scenario s;
  soundBank(s);
  s.writeStore();
  // A malformed line appended to the vsmd store makes the start show one message naming that file,
  // end the program and create no working file.
  std::ofstream(data::storePath(s.dir(), FileId::vsmd), std::ios::app) << "\"S2\",oops\r\n";
  s.run("start");
  EXPECT_TRUE(s.driver().ended());
  ASSERT_EQ(s.messages().size(), 1u);
  EXPECT_NE(s.messages()[0].find("dvsmast.dll"), std::string::npos) << s.messages()[0];
  for (FileId id : data::kCopyOrder) {
    EXPECT_FALSE(std::filesystem::exists(data::workingPath(s.dir(), id))) << data::shortName(id);
  }
}

TEST(Start, BankThatWouldMisbehaveIsRefusedBeforeATestStarts) {
  Scenario s;
  soundBank(s);
  // A value outside 1 to 5 still reads fine but is refused by the bank check before any test
  // starts.
  s.store<data::Qpsd>()[2].set(data::Qpsd::level, std::int16_t{7}); // a level outside 1 to 5
  s.writeStore();
  s.run("start");
  EXPECT_TRUE(s.driver().ended());
  ASSERT_EQ(s.messages().size(), 1u);
  EXPECT_NE(s.messages()[0].find("korvat-bank check"), std::string::npos) << s.messages()[0];
}

} // namespace
