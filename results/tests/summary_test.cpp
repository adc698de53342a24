/*
 * Drives the summary form through the scenario runner. Each test fills the in-memory store and
 * writes it to the scenario folder. It then runs a script of start, clicks, replies to message
 * boxes and pointer moves, and checks the form dump, the globals, the addresses the platform
 * opened, the message boxes and the files on disk. The fixture sets up one finished test of two
 * sections and two responses, one right and one wrong, so the scores, upload data and comparison
 * values are known in advance. Scripts give the reply to a box before the click that raises it.
 */
#include "results/scoring.h"
#include "results/tests/records.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

using data::FileId;
using resultstest::answer;
using resultstest::sectionResult;
using support::Scenario;

// The helpers take a new dump on each call, so a value read before a click does not show that
// click's effects.
class Summary : public ::testing::Test {
protected:
  nlohmann::ordered_json dump() { return s.driver().dump("frm_summary"); }
  nlohmann::ordered_json control(const std::string& key) { return dump()["controls"][key]; }
  app::Globals& globals() { return s.driver().session().globals; }
  const std::vector<std::string>& opened() { return s.driver().platform().opened(); }

  /// One finished test (Quantitative 20, Verbal 18) and two responses, opened on the summary.
  void finishedTest(int loginState) {
    resultstest::firstTestSat(s, loginState);
    s.store(FileId::tdd).add(sectionResult(1, "Quantitative", 1530, 20, {2003, 3, 3}));
    s.store(FileId::tdd).add(sectionResult(1, "Verbal", 605, 18, {2003, 3, 3}));
    // P7 is wrong (correct 4, chosen 1) and S12 is right, so the sentence-correction count is the
    // only nonzero count in the comparison.
    s.store(FileId::uspd).add(answer("P7", 1, "Quantitative", 4, 1, 70, 2));
    s.store(FileId::uspd).add(answer("S12", 1, "Verbal", 2, 2, 45, 3));
    s.writeStore();
    // The server is written with a trailing slash, but the expected addresses have none, so the
    // slash is dropped when the addresses are built.
    std::ofstream(s.dir() / "korvat.conf") << "results_server = https://scores.example/\n";
  }

  Scenario s;
};

// Quant 20 plus verbal 18 makes 38 marks, which the total line shows as 460.
TEST_F(Summary, ListsAPairWithItsTotalReviewLinksAndTheNextTest) {
  finishedTest(1);
  s.run("start");
  const auto d = dump();
  ASSERT_EQ(d["visible"], true);
  EXPECT_EQ(d["caption"], "KORVAT Test Series");
  const auto& c = d["controls"];
  EXPECT_EQ(c["Label1"]["caption"], "Test Summary ");
  EXPECT_EQ(c["rtf_summary"]["text"], "\tQuantitative\t00: 25: 30\t\t20\t2003-03-03\r\n"
                                      "1\tVerbal\t\t00: 10:05\t\t18\t2003-03-03\r\n"
                                      "\tTotal Score : \t\t\t460\r\n");
  // Label3(0) serves as the base position. The two links sit 450 and 690 below it, and two records
  // make no third link.
  const int top0 = c["Label3(0)"]["top"];
  EXPECT_EQ(c["Label3(1)"]["top"], top0 + 450);
  EXPECT_EQ(c["Label3(2)"]["top"], top0 + 690);
  EXPECT_EQ(c["Label3(2)"]["caption"], "Review Section");
  EXPECT_EQ(c["Label3(2)"]["visible"], true);
  EXPECT_FALSE(c.contains("Label3(3)"));
  // Links that read alike are named, and their tips say, which test and section they open.
  EXPECT_EQ(c["Label3(1)"]["accessiblename"], "Review test 1, Quantitative section");
  EXPECT_EQ(c["Label3(2)"]["accessiblename"], "Review test 1, Verbal section");
  EXPECT_EQ(c["Label3(2)"]["tooltip"], "Review the questions of test 1, Verbal section");
  EXPECT_EQ(c["Command1"]["caption"], "Take Test 2");
  EXPECT_EQ(c["Command1"]["enabled"], true);
  // The marks fields hold text, and total_marks is the raw 38, not the scaled score.
  EXPECT_EQ(d["fields"]["verbal_marks"], "18");
  EXPECT_EQ(d["fields"]["quant_marks"], "20");
  EXPECT_EQ(d["fields"]["total_marks"], "38");
  // Loading the summary sets the next test number from the status file.
  EXPECT_EQ(globals().g_test_no, 2);
}

// With a lone third record the total line appears only once. The list ends on that record's line,
// and its link sits a further 450 below the second link, keeping the 450/240 rhythm.
TEST_F(Summary, ThreeRecordsGiveOneTotalLineAndLinksSpacedForIt) {
  resultstest::firstTestSat(s);
  for (const auto& [test, name, marks] :
       {std::tuple{1, "Quantitative", 20}, {1, "Verbal", 18}, {2, "Quantitative", 9}}) {
    s.store(FileId::tdd).add(sectionResult(test, name, 60, marks));
  }
  s.writeStore();
  s.run("start");
  const auto c = dump()["controls"];
  const std::string text = c["rtf_summary"]["text"];
  EXPECT_EQ(text.find("Total Score"), text.rfind("Total Score"));
  // Sixty seconds reads 00:01:00, and the date is sectionResult's default day.
  const std::string last = "\tQuantitative\t00:01:00\t\t9\t2026-03-04\r\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  const int top0 = c["Label3(0)"]["top"];
  EXPECT_EQ(c["Label3(1)"]["top"], top0 + 450);
  EXPECT_EQ(c["Label3(2)"]["top"], top0 + 450 + 240);
  EXPECT_EQ(c["Label3(3)"]["top"], top0 + 450 + 240 + 450);
  EXPECT_EQ(dump()["fields"]["total_marks"], "9");
}

// With all five tests taken the button offers nothing and is disabled.
TEST_F(Summary, EveryTestTakenOffersNoFurtherTest) {
  resultstest::firstTestSat(s);
  for (int t = 1; t <= 5; ++t)
    s.store<data::Tsgd>()[t].set(data::Tsgd::taken, true);
  s.writeStore();
  s.run("start");
  EXPECT_EQ(control("Command1")["caption"], "Test Over");
  EXPECT_EQ(control("Command1")["enabled"], false);
}

// An empty section file hides the list and its labels, keeps the pictures and the start button,
// and creates no links.
TEST_F(Summary, NoSectionRecordsHideTheListButKeepTheButtons) {
  resultstest::firstTestSat(s);
  s.writeStore();
  s.run("start");
  const auto c = dump()["controls"];
  for (const char* hidden : {"rtf_summary", "Label8", "Label1", "Label2"}) {
    EXPECT_EQ(c[hidden]["visible"], false) << hidden;
  }
  for (const char* shown : {"Image1", "Image2", "Image3", "Image4", "Command1"}) {
    EXPECT_EQ(c[shown]["visible"], true) << shown;
  }
  EXPECT_FALSE(c.contains("Label3(1)"));
}

TEST_F(Summary, TheFirstTestOfASeriesStartsWithoutEarlierResultsOrAnswers) {
  // A bank that passes the start-up check, so the welcome picture leads on.
  s.store(FileId::qt1d).add(support::planEntry(1, "P"));
  s.store(FileId::qpsd).add(support::psItem("P1", 3, 2));
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  // Results and answers left from earlier, which the test expects to be emptied.
  s.store(FileId::tdd).add(sectionResult(1, "Quantitative", 60, 20));
  s.store(FileId::uspd).add(answer("P1", 1, "Quantitative", 2, 2));
  s.writeStore();
  // No test is marked taken, so start opens the welcome form. Its picture click empties the
  // working section and response files and leaves the summary loaded but hidden, with no list,
  // offering test 1.
  s.run("start\nclick frm_Welcome Image1");
  const auto d = dump();
  EXPECT_EQ(d["loaded"], true);
  EXPECT_EQ(d["visible"], false);
  EXPECT_EQ(data::readFile(data::workingPath(s.dir(), FileId::tdd)), "");
  EXPECT_EQ(data::readFile(data::workingPath(s.dir(), FileId::uspd)), "");
  EXPECT_EQ(d["controls"]["rtf_summary"]["visible"], false);
  EXPECT_EQ(d["controls"]["Command1"]["caption"], "Take Test 1");
}

// Each link opens its own record's test and section, in any order and beyond ten records.
TEST(SummaryLinks, OpenTheTestAndSectionOfTheirOwnRecord) {
  const std::vector<std::pair<int, const char*>> records = {
      {1, "Quantitative"}, {1, "Verbal"}, {2, "Quantitative"}, {2, "Verbal"},
      {3, "Quantitative"}, {3, "Verbal"}, {4, "Quantitative"}, {4, "Verbal"},
      {5, "Quantitative"}, {5, "Verbal"}, {6, "Quantitative"}, {6, "Verbal"}};
  for (int k : {1, 2, 3, 4, 11, 12}) {
    Scenario s;
    resultstest::firstTestSat(s);
    for (const auto& [test, name] : records) {
      s.store(FileId::tdd).add(sectionResult(test, name, 60, 10));
    }
    s.writeStore();
    // The number after Label3 is the link index, counting from 1, and it matches records[k - 1].
    s.run("start\nclick frm_summary Label3 " + std::to_string(k));
    const auto& g = s.driver().session().globals;
    const auto& [test, name] = records[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(g.g_test_no, test) << "link " << k;
    EXPECT_EQ(g.g_section_no, name) << "link " << k;
    EXPECT_EQ(g.g_review_correct, 0) << "link " << k;
    EXPECT_EQ(s.driver().dump("frm_summary")["loaded"], false) << "link " << k;
    EXPECT_EQ(s.driver().dump("frm_Explain")["visible"], true) << "link " << k;
  }
}

// Only the link under the pointer is underlined.
TEST_F(Summary, PointerOverALinkUnderlinesIt) {
  finishedTest(1);
  s.run("start\nmousemove frm_summary Label3 2");
  EXPECT_EQ(control("Label3(2)")["underline"], true);
  EXPECT_EQ(control("Label3(1)")["underline"], false);
}

// The promotional view swaps which controls show and moves the order picture from 690, 4320 to
// 6000, 5445. Back reverses both, and a second visit shows the same text again.
TEST_F(Summary, PromotionalViewAndBackRestoreTheResultView) {
  finishedTest(1);
  s.run("start\nclick frm_summary Image2");
  auto c = dump()["controls"];
  EXPECT_EQ(c["rtffeed"]["caption"], results::promotionText());
  for (const char* shown : {"Label5", "rtffeed", "Image5", "Label3(1)", "Label3(2)"}) {
    EXPECT_EQ(c[shown]["visible"], true) << shown;
  }
  for (const char* hidden : {"Label1", "Label2", "Label8", "Label3(0)", "Image2", "Image3",
                             "Image4", "Command1", "rtf_summary"}) {
    EXPECT_EQ(c[hidden]["visible"], false) << hidden;
  }
  EXPECT_EQ(c["Image1"]["left"], 6000);
  EXPECT_EQ(c["Image1"]["top"], 5445);

  s.run("click frm_summary Image5");
  c = dump()["controls"];
  for (const char* shown : {"Label1", "Label2", "Label8", "rtf_summary", "Image2", "Image3",
                            "Image4", "Label3(1)", "Command1"}) {
    EXPECT_EQ(c[shown]["visible"], true) << shown;
  }
  for (const char* hidden : {"Label5", "rtffeed", "Image5"}) {
    EXPECT_EQ(c[hidden]["visible"], false) << hidden;
  }
  EXPECT_EQ(c["Image1"]["left"], 690);
  EXPECT_EQ(c["Image1"]["top"], 4320);

  s.run("click frm_summary Image2");
  EXPECT_EQ(control("rtffeed")["caption"], results::promotionText());
}

// Back once left the start button hidden for the rest of the run, so the next test could only
// be taken after restarting the program.
TEST(SummaryStartButton, BackFromThePromotionalViewRestoresItAsItWas) {
  const struct Case {
    const char* name;
    bool allTaken;    // every test of the series taken: "Test Over", disabled
    bool testStarted; // a test was started earlier in the run: disabled
    const char* caption;
    bool enabled;
  } cases[] = {
      {"next test offered", false, false, "Take Test 2", true},
      {"series over", true, false, "Test Over", false},
      {"test started earlier in the run", false, true, "Take Test 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    resultstest::firstTestSat(s);
    if (c.allTaken) {
      // Marks each status row from 2 up to, but not including, next() as taken; row 1 is already
      // taken by firstTestSat.
      for (int r = 2; r < s.store(FileId::tsgd).next(); ++r)
        s.store<data::Tsgd>()[r].set(data::Tsgd::taken, true);
    }
    s.writeStore();
    // Set before start, so the summary loads with the button already disabled.
    s.driver().session().globals.g_test_started = c.testStarted;
    s.run("start");
    const auto before = s.driver().dump("frm_summary")["controls"]["Command1"];
    ASSERT_EQ(before["caption"], c.caption);
    ASSERT_EQ(before["enabled"], c.enabled);
    ASSERT_EQ(before["visible"], true);
    s.run("click frm_summary Image2\nclick frm_summary Image5");
    // After one round trip the whole Command1 dump, with caption, enabled and visible, matches its
    // earlier state.
    EXPECT_EQ(s.driver().dump("frm_summary")["controls"]["Command1"], before);
    // Twice over, and the button still starts the next test where it offers one.
    s.run("click frm_summary Image2\nclick frm_summary Image5\nclick frm_summary Command1");
    // The directions form shows only in the case where the button was enabled.
    EXPECT_EQ(s.driver().dump("frmDirections")["visible"] == true, c.enabled);
  }
}

// Each picture control is an image with its named picture and a non-empty tooltip.
TEST(SummaryPictures, HaveTheirPicturesAndTips) {
  Scenario s;
  resultstest::firstTestSat(s);
  s.writeStore();
  s.run("start");
  ui::Form& form = *s.driver().app().existing("frm_summary");
  const std::map<std::string, std::string> pictures = {{"Image1", "order"},
                                                       {"Image2", "promo"},
                                                       {"Image3", "compare"},
                                                       {"Image4", "exit"},
                                                       {"Image5", "back"}};
  for (const auto& [name, picture] : pictures) {
    EXPECT_EQ(form(name).kind(), ui::Kind::Image) << name;
    EXPECT_EQ(form(name).picture(), picture) << name;
    EXPECT_FALSE(form(name).toolTip().empty()) << name;
  }
}

// The expected server, without the config file's trailing slash.
const std::string kServer = "https://scores.example";
// The upload data for P7 and then S12: code, seconds, level, correct answer and chosen answer.
const std::string kUpload =
    kServer + "/php/DiagData.php?tempval=1&testdata=P7,70,2,4,1,S12,45,3,2,2,";
// Only S12 is right, so vSC is 1 and the other counts are 0. vTotal 460 is the scaled 38 marks,
// and vchkval is the login state read at load.
std::string comparison(int chkval) {
  return kServer +
         "/php/Vantrelcompare.php?vSC=1&vRC=0&vCR=0&vPS=0&vDS=0&vVerbal=18&vQuant=20"
         "&vTotal=460&vlogin=STUDENT&vchkval=" +
         std::to_string(chkval);
}

// Login state 1 uploads the answers, opens the comparison and then writes state 2 to the login
// file. State 2 skips the upload unless g_verbal_over is set. The second address opens 5 seconds
// after the first, on a clock that starts at 36000.
TEST(SummaryComparison, UploadsTheAnswersOnlyWhenATestHasJustBeenFinished) {
  struct Case {
    const char* name;
    int loginState;
    std::int16_t verbalOver;
    std::vector<std::string> addresses;
    std::vector<double> openedAt; // seconds since midnight when each address was opened
    int loginAfter;
  };
  const std::vector<Case> cases = {
      {"first comparison after a test", 1, 0, {kUpload, comparison(1)}, {36000, 36005}, 2},
      {"after a restart, or a test ended early", 2, 0, {comparison(2)}, {36000}, 2},
      {"Verbal section finished, login already 2",
       2,
       1,
       {kUpload, comparison(2)},
       {36000, 36005},
       2},
  };
  for (const Case& c : cases) {
    Scenario s;
    resultstest::firstTestSat(s, c.loginState);
    s.store(FileId::tdd).add(sectionResult(1, "Quantitative", 1530, 20));
    s.store(FileId::tdd).add(sectionResult(1, "Verbal", 605, 18));
    s.store(FileId::uspd).add(answer("P7", 1, "Quantitative", 4, 1, 70, 2));
    s.store(FileId::uspd).add(answer("S12", 1, "Verbal", 2, 2, 45, 3));
    s.writeStore();
    std::ofstream(s.dir() / "korvat.conf") << "results_server = https://scores.example/\n";
    auto& platform = s.driver().platform();
    std::vector<double> when;
    // Wraps the platform's open handler so that it records the clock at each open and still does
    // its original work.
    auto print = platform.onOpen;
    platform.onOpen = [&](const std::string& address) {
      when.push_back(platform.secondsSinceMidnight());
      print(address);
    };
    // Set before the run starts; the third case shows that it brings the upload back under login
    // state 2.
    s.driver().session().globals.g_verbal_over = c.verbalOver;
    // The Yes replies to the connection question that the Image3 click raises.
    s.run("start\nanswer Yes\nclick frm_summary Image3");
    EXPECT_EQ(platform.opened(), c.addresses) << c.name;
    EXPECT_EQ(when, c.openedAt) << c.name;
    EXPECT_EQ(data::readFile(s.dir() / "dlin.dll"),
              "\"STUDENT\"," + std::to_string(c.loginAfter) + "\r\n")
        << c.name;
    EXPECT_EQ(s.messages().front(),
              "This requires you to be connected to the Internet. Are you connected?");
  }
}

// Without a browser nothing would show: the candidate is told that the page could not be
// opened, with the address to copy, and the answers of a finished test stay due for upload.
TEST(SummaryNoBrowser, SaysThePageCouldNotBeOpenedWithTheAddressToCopy) {
  const struct Case {
    const char* name;
    const char* picture;
    int loginState;
    std::string address; // the first address no browser opened
    const char* title;
    std::vector<std::string> withBrowser; // what the same click opens once a browser runs
  } cases[] = {
      {"order page",
       "Image1",
       1,
       kServer + "/order.htm",
       "Buy Vantrel tests",
       {kServer + "/order.htm"}},
      {"comparison", "Image3", 2, comparison(2), "Compare your score", {comparison(2)}},
      {"upload of a finished test",
       "Image3",
       1,
       kUpload,
       "Compare your score",
       {kUpload, comparison(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    resultstest::firstTestSat(s, c.loginState);
    s.store(FileId::tdd).add(sectionResult(1, "Quantitative", 1530, 20));
    s.store(FileId::tdd).add(sectionResult(1, "Verbal", 605, 18));
    s.store(FileId::uspd).add(answer("P7", 1, "Quantitative", 4, 1, 70, 2));
    s.store(FileId::uspd).add(answer("S12", 1, "Verbal", 2, 2, 45, 3));
    s.writeStore();
    std::ofstream(s.dir() / "korvat.conf") << "results_server = https://scores.example/\n";
    auto& platform = s.driver().platform();
    // With the browser off, no address is recorded as opened, and a page-not-opened box follows
    // the question.
    platform.setBrowser(false);
    s.run(std::string("start\nanswer Yes\nclick frm_summary ") + c.picture);

    EXPECT_TRUE(platform.opened().empty());
    ASSERT_EQ(platform.boxes().size(), 2u) << "the question, then one box about the page";
    const ui::MessageBox& box = platform.boxes().back();
    // The box text comes from pageNotOpenedText with the first address that failed, and that
    // function puts the address on a line of its own.
    EXPECT_EQ(box.text, results::pageNotOpenedText(c.address));
    EXPECT_NE(box.text.find("\r\n" + c.address), std::string::npos) << "the address on a line";
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.buttons, ui::Buttons::OK);
    EXPECT_EQ(box.icon, ui::Icon::Exclamation);
    EXPECT_EQ(platform.secondsSinceMidnight(), 36000) << "no wait for a page never opened";
    EXPECT_EQ(data::readFile(s.dir() / "dlin.dll"),
              "\"STUDENT\"," + std::to_string(c.loginState) + "\r\n")
        << "answers no browser took are not counted as sent";

    // With the browser back on, the same click and a new Yes open the addresses in full, including
    // the upload when the login state is 1.
    platform.setBrowser(true);
    s.run(std::string("answer Yes\nclick frm_summary ") + c.picture);
    EXPECT_EQ(platform.opened(), c.withBrowser);
  }
}

// The login state is read when the summary loads. A second comparison in the same view therefore
// uploads again and sends chkval 1, even though the file already holds 2. After the comparison
// g_verbal_over reads 1.
TEST_F(Summary, ASecondComparisonUploadsAgainWithTheStateReadAtLoad) {
  finishedTest(1);
  s.run("start\nanswer Yes\nclick frm_summary Image3\nanswer Yes\nclick frm_summary Image3");
  EXPECT_EQ(opened(), (std::vector<std::string>{kUpload, comparison(1), kUpload, comparison(1)}));
  EXPECT_EQ(globals().g_verbal_over, 1);
}

// Answering No to the connection question opens nothing and leaves the login file and
// g_verbal_over unchanged.
TEST_F(Summary, ComparisonCancelledDoesNothing) {
  finishedTest(1);
  s.run("start\nanswer No\nclick frm_summary Image3");
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(data::readFile(s.dir() / "dlin.dll"), "\"STUDENT\",1\r\n");
  EXPECT_EQ(globals().g_verbal_over, 0);
}

// With no section or response records, the upload carries empty data, every count and mark is 0,
// and the total is Actual_Score(0) = 200. The login name's space, ampersand and equals sign are
// encoded in the address but stored as they stand in the login file, whose state moves from 1 to
// 2. The server comes from the default configuration because no config file is written.
TEST(SummaryComparisonValues, EmptyFilesAndAnAwkwardLoginName) {
  Scenario s;
  s.store<data::Tsgd>()[1].set(data::Tsgd::taken, true);
  s.store(FileId::lin).add(resultstest::login("A B&C=1", 1));
  s.writeStore();
  s.run("start\nanswer Yes\nclick frm_summary Image3");
  const std::string server = app::Config{}.resultsServer;
  EXPECT_EQ(s.driver().platform().opened(),
            (std::vector<std::string>{
                server + "/php/DiagData.php?tempval=1&testdata=",
                server + "/php/Vantrelcompare.php?vSC=0&vRC=0&vCR=0&vPS=0&vDS=0&vVerbal=0"
                         "&vQuant=0&vTotal=200&vlogin=A%20B%26C%3D1&vchkval=1"}));
  EXPECT_EQ(data::readFile(s.dir() / "dlin.dll"), "\"A B&C=1\",2\r\n");
}

// Starting at 86393, both pages still open and the clock stops at 86396, three seconds on rather
// than the five seen from 36000.
TEST_F(Summary, TheWaitEndsEarlyWhenTheClockIsAboutToWrapAtMidnight) {
  finishedTest(1);
  s.run("clock 86393\nstart\nanswer Yes\nclick frm_summary Image3");
  EXPECT_EQ(opened().size(), 2u);
  EXPECT_EQ(s.driver().platform().secondsSinceMidnight(), 86396);
}

// The order page's question box comes up either way, and only Yes opens the page, here under the
// default server.
TEST(SummaryOrderPage, OpensOnlyOnYes) {
  for (const auto& [reply, expected] : {std::pair{"Yes", 1u}, std::pair{"No", 0u}}) {
    Scenario s;
    resultstest::firstTestSat(s);
    s.writeStore();
    s.run(std::string("start\nanswer ") + reply + "\nclick frm_summary Image1");
    ASSERT_EQ(s.driver().platform().opened().size(), expected) << reply;
    if (expected) {
      EXPECT_EQ(s.driver().platform().opened()[0], app::Config{}.resultsServer + "/order.htm");
    }
    const auto& box = s.driver().platform().boxes().back();
    EXPECT_EQ(box.title, "Buy Vantrel tests");
    EXPECT_EQ(box.icon, ui::Icon::Question);
  }
}

// Maps the name of every file in the folder to its contents, so a folder can be compared before
// and after a step.
std::map<std::string, std::string> filesIn(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    files[e.path().filename().string()] = data::readFile(e.path());
  }
  return files;
}

// Declining the exit question leaves every file in the folder byte for byte and the program
// running.
TEST_F(Summary, ExitOnNoChangesNothing) {
  finishedTest(1);
  s.run("start");
  const auto before = filesIn(s.dir());
  s.run("answer No\nclick frm_summary Image4");
  EXPECT_EQ(filesIn(s.dir()), before);
  EXPECT_FALSE(s.driver().ended());
  const auto& box = s.driver().platform().boxes().back();
  EXPECT_EQ(box.text, "Do you really want to exit");
  EXPECT_EQ(box.title, "Diagnostic KORVAT");
  EXPECT_EQ(box.icon, ui::Icon::Exclamation);
}

// Yes commits the working section file as it stands at exit: the stored file then holds the same
// records, and the last output event is end.
TEST_F(Summary, ExitOnYesCommitsTheWorkingFilesAndEnds) {
  finishedTest(1);
  s.run("start");
  // Reads the working copy after load, adds a record and saves it back, so the commit carries a
  // change the summary itself did not make.
  data::Table tdd = s.working(FileId::tdd);
  tdd.add(sectionResult(2, "Quantitative", 90, 12));
  data::saveTable(s.dir(), FileId::tdd, tdd);
  s.run("answer Yes\nclick frm_summary Image4");
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(s.stored(FileId::tdd).records(), tdd.records());
  EXPECT_EQ(s.output().back()["event"], "end");
}

// Starting the next test shows the directions, keeps the summary loaded but hidden, and sets
// g_test_started.
TEST_F(Summary, StartButtonOpensTheDirectionsForTheNextTest) {
  finishedTest(1);
  s.run("start\nclick frm_summary Command1");
  EXPECT_EQ(s.driver().dump("frmDirections")["visible"], true);
  EXPECT_EQ(dump()["loaded"], true);
  EXPECT_EQ(dump()["visible"], false);
  EXPECT_EQ(control("Command1")["tooltip"], "Click to Start Test 2");
  EXPECT_EQ(globals().g_test_no, 2);
  EXPECT_TRUE(globals().g_test_started);

  // Every later summary of the run keeps its start button disabled.
  auto& app = s.driver().app();
  // Unloading and then showing the summary within the app's dispatch makes a fresh load of the
  // form.
  app.dispatch([&] {
    app.unload("frm_summary");
    app.show("frm_summary");
  });
  EXPECT_EQ(control("Command1")["enabled"], false);
}

// A status file whose taken field cannot be read makes the start fail. The message opens with a
// fixed sentence and names tsgd, the program keeps running, the summary stays visible and the
// directions never load.
TEST_F(Summary, StartButtonReportsAFailureInsteadOfSwallowingIt) {
  finishedTest(1);
  s.run("start");
  // The working status file is truncated after the summary has loaded, so only the click reads the
  // bad content.
  std::ofstream(data::workingPath(s.dir(), FileId::tsgd), std::ios::trunc)
      << "1,#SOMETIMES#,#FALSE#\r\n";
  s.run("click frm_summary Command1");
  ASSERT_FALSE(s.messages().empty());
  EXPECT_EQ(s.messages().back().rfind("The next test could not be started.", 0), 0u);
  EXPECT_NE(s.messages().back().find("tsgd"), std::string::npos) << s.messages().back();
  EXPECT_FALSE(s.driver().ended());
  EXPECT_EQ(dump()["visible"], true);
  EXPECT_EQ(s.driver().dump("frmDirections")["loaded"], false);
}

} // namespace
