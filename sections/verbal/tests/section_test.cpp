// The Verbal section driven through the headless program on small hand-made banks.
#include "app/session.h"
#include "data/table.h"
#include "sections/verbal/bank.h"
#include "tests/support/scenario.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace verbal {
namespace {

using data::FileId;
using data::Tdd;
using data::Tsgd;
using data::Uspd;
using Json = nlohmann::ordered_json;

// 41 positions: passages at 5-7, 12-14, 22-25 and 34-36.
constexpr const char* kFullPlan = "SRSRCCCSRSRCCCSRSRSRSCCCCRSRSRSRSCCCRSRSR";

// Fixture that builds small question banks in the scenario's store, then drives frm_verbal with
// text commands and reads the form back through JSON dumps. Bank helpers must run before enter(),
// because enter() writes the store out before the program starts.
class VerbalSection : public testing::Test {
protected:
  support::Scenario s;
  // Filled only by optionFor, so every item the helpers add has an entry; answerRight and
  // answerWrong look the on-screen id up here, and at() throws for an id the fixture never added.
  std::map<std::string, int> right; // id -> correct option

  // One plan entry per character, numbered from 1: "SR" gives entry 1 of type "S" and entry 2 of
  // type "R".
  void plan(const std::string& types) {
    for (std::size_t i = 0; i < types.size(); ++i) {
      s.store(FileId::t1).add(support::planEntry(static_cast<int>(i + 1), types.substr(i, 1)));
    }
  }
  // The used flag lets a test mark an item as already taken, so the program has to look elsewhere.
  void sentence(const std::string& id, int level, bool used = false) {
    auto rec = support::scItem(id, level, optionFor(id));
    rec.set(data::Vsmd::used, used);
    s.store(FileId::vsmd).add(rec);
  }
  void reasoning(const std::string& id, int level, bool used = false) {
    auto rec = support::crItem(id, level, optionFor(id));
    rec.set(data::Vrmd::used, used);
    s.store(FileId::vrmd).add(rec);
  }
  // Adds the passage to cdd and its questions to vcmd with ids C<number>q<k>, so passage(12, 3, 1)
  // adds C12q1 to C12q3, each with its own right option.
  void passage(int number, int questions, int level, bool used = false) {
    auto rec = support::passage(number, questions, level);
    rec.set(data::Cdd::used, used);
    s.store(FileId::cdd).add(rec);
    for (int k = 1; k <= questions; ++k) {
      const std::string id = "C" + std::to_string(number) + "q" + std::to_string(k);
      s.store(FileId::vcmd).add(support::rcQuestion(id, number, optionFor(id)));
    }
  }
  // Options cycle 1 to 5 by how many ids are already recorded: the first id gets 1, the fifth 5,
  // the sixth 1 again.
  int optionFor(const std::string& id) {
    const int option = static_cast<int>(right.size() % 5) + 1;
    right[id] = option;
    return option;
  }

  /// The full plan with enough items of every type at every level that no fallback is needed.
  void fullBank() {
    // Per level this adds 15 sentence items (ids like S101 to S115 at level 1), 15 reasoning
    // items, three 3-question passages and one 4-question passage, which the four-question group
    // at 22-25 needs.
    plan(kFullPlan);
    for (int level = 1; level <= 5; ++level) {
      for (int j = 1; j <= 15; ++j) {
        sentence("S" + std::to_string(level * 100 + j), level);
        reasoning("R" + std::to_string(level * 100 + j), level);
      }
      for (int j = 1; j <= 3; ++j)
        passage(level * 10 + j, 3, level);
      passage(level * 10 + 4, 4, level);
    }
  }

  /// Starts the program and goes from the welcome screen straight into the Verbal section of
  /// test 1, as the Quantitative section hands over to it.
  void enter() {
    // Ticks the test clock only from here, and the date command sets the date that later appears
    // in the section result.
    s.writeStore();
    s.run("date 2026-03-03\nstart\nclick frm_Welcome Image1");
    // What the end of the Quantitative section leaves behind: test 1 taken.
    data::TableOf<Tsgd> status = s.working<Tsgd>();
    // Marks test 1 taken in the working status table and saves it, so the Verbal section sees the
    // state the Quantitative section would have left.
    status[1].set(Tsgd::taken, true);
    data::saveTable(s.dir(), FileId::tsgd, status);
    auto& app = s.driver().app();
    s.driver().session().globals.g_test_no = 1;
    // Form changes go through dispatch; the directions form is unloaded before frm_verbal is
    // shown, as the hand-over does.
    app.dispatch([&] {
      app.unload("frmDirections");
      app.show("frm_verbal");
    });
  }
  // After begin() the instructions are gone and question 1 is on screen.
  void begin() {
    enter();
    s.run("click frm_verbal CMD_PROCEED");
  }

  // Each helper below takes a fresh dump, so it reflects every command run so far.
  Json dump() { return s.driver().dump("frm_verbal"); }
  bool loaded() { return dump()["loaded"].get<bool>(); }
  Json control(const std::string& name) { return dump()["controls"][name]; }
  // Text boxes carry "text" rather than "caption"; either is returned as the control's visible
  // string.
  std::string caption(const std::string& name) {
    const Json c = control(name);
    return c.contains("caption") ? c["caption"].get<std::string>() : c["text"].get<std::string>();
  }
  std::string field(const std::string& name) { return dump()["fields"][name].get<std::string>(); }
  /// The id of the item on screen (the builders start every question text with it).
  std::string onScreen() {
    // With no blank in the text, find gives npos and substr returns the whole text.
    const std::string text = caption("RTFQ_DESC");
    return text.substr(0, text.find(' '));
  }
  void choose(int option) { s.run("click frm_verbal Option" + std::to_string(option)); }
  // Choosing alone does not record anything: an answer needs Next and then Confirm, in that order
  // (see the Handshake cases).
  void answer(int option) {
    choose(option);
    s.run("click frm_verbal cmdnext\nclick frm_verbal cmdConfirm");
  }
  void answerRight() { answer(right.at(onScreen())); }
  // right % 5 + 1 always names a different option in 1 to 5: right 5 gives 1, right 3 gives 4.
  void answerWrong() { answer(right.at(onScreen()) % 5 + 1); }

  app::Globals& g() { return s.driver().session().globals; }
  // Counts exact matches only, so a message with different spacing or line breaks is not counted.
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& m : s.messages())
      n += m == text ? 1 : 0;
    return n;
  }
  // Raw bytes of the working file, so tests can check quoting, field order and the CRLF ending.
  std::string bytes(FileId id) const { return data::readFile(data::workingPath(s.dir(), id)); }
  bool summaryShown() {
    // existing() is checked for null before use, since the summary form may never have been
    // created.
    const ui::Form* summary = s.driver().app().existing("frm_summary");
    return summary && summary->loaded() && summary->visible();
  }
};

// ---------------------------------------------------------------------------------------------
// Whole sections

struct WholeCase {
  std::string name;
  // Chooses answerRight or answerWrong for every question in the section.
  bool answerRight;
  std::vector<int> firstLevels; // levels asked for questions 1 to 13
  // Zero switches the level check off for questions 14 to 41.
  int laterLevel;               // every later level, or 0 when they vary
};

std::ostream& operator<<(std::ostream& os, const WholeCase& c) {
  return os << c.name;
}

class WholeSection : public VerbalSection, public testing::WithParamInterface<WholeCase> {};

// Answers all 41 questions right or all wrong, then checks every response row, the section result
// and the summary hand-over.
TEST_P(WholeSection, RecordsEveryAnswerAndTheResult) {
  const WholeCase& c = GetParam();
  fullBank();
  enter();
  // The first two seconds pass on the instructions screen; the first answer is still expected to
  // record 1 + 2 seconds.
  s.run("tick 2\nclick frm_verbal CMD_PROCEED");
  // Stops clicking as soon as the form unloads, so an early end shows up in the checks below
  // rather than as clicks on a dead form.
  for (int q = 1; q <= 41 && loaded(); ++q) {
    if (q > 1)
      s.run("tick 2");
    // The box at the end stays open 30 seconds; they are not part of the section.
    if (q == 41)
      s.run("answer OK after 30");
    c.answerRight ? answerRight() : answerWrong();
  }

  EXPECT_FALSE(loaded());
  EXPECT_TRUE(summaryShown());
  EXPECT_EQ(count(" Verbal Section Over \r\nClick Ok to Continue"), 1);
  EXPECT_EQ(g().g_verbal_over, 1);
  EXPECT_TRUE(s.driver().session().progress.verbalOver());

  const data::TableOf<Uspd> uspd = s.working<Uspd>();
  ASSERT_EQ(uspd.size(), 41);
  double points = 0;
  for (int slot = 1; slot <= 41; ++slot) {
    const data::ConstRow<Uspd> r = uspd[slot];
    SCOPED_TRACE("answer " + std::to_string(slot));
    EXPECT_EQ(r.get(Uspd::section), "Verbal");
    EXPECT_EQ(r.get(Uspd::type), std::string(1, kFullPlan[slot - 1]));
    // Right or wrong is read from the row itself by comparing the recorded right option with the
    // chosen one.
    EXPECT_EQ(r.get(Uspd::correctAnswer) == r.get(Uspd::chosenAnswer), c.answerRight);
    EXPECT_EQ(r.get(Uspd::seconds), slot == 1 ? 1 + 2 : 2) << "seconds on the question";
    const int level = r.get(Uspd::level);
    if (slot <= 13) {
      EXPECT_EQ(level, c.firstLevels[static_cast<std::size_t>(slot - 1)]);
    } else if (c.laterLevel != 0) {
      EXPECT_EQ(level, c.laterLevel);
    }
    // Each right answer scores 0.25 × level + 0.25: level 3 gives 1.0, level 5 gives 1.5.
    points += c.answerRight ? 0.25 * level + 0.25 : 0;
  }

  const data::TableOf<Tdd> tdd = s.working<Tdd>();
  ASSERT_EQ(tdd.size(), 1);
  EXPECT_EQ(tdd[1].get(Tdd::test), 1);
  // 2 seconds before the first answer plus 2 for each of the other 40 questions: 82.
  EXPECT_EQ(tdd[1].get(Tdd::seconds), 2 + 2 * 40) << "section seconds without the closing box";
  // Marks are the summed points rounded half to even; with every question answered no deduction
  // applies.
  EXPECT_EQ(tdd[1].get(Tdd::marks), app::roundHalfEven(points)) << "41 answered: nothing deducted";
  EXPECT_EQ(tdd[1].get(Tdd::date), (data::Date{2026, 3, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WholeSection,
    testing::Values(WholeCase{"AllRight", true, {3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 4}, 0},
                    WholeCase{"AllWrong", false, {3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1}),
    [](const auto& info) { return info.param.name; });

// Runs the real hand-over: one Quantitative question, then leaving that section with Yes opens
// frm_verbal.
TEST_F(VerbalSection, TakesOverFromTheQuantitativeSection) {
  s.store(FileId::qt1d).add(support::planEntry(1, "P"));
  s.store(FileId::qpsd).add(support::psItem("P1", 3, 1));
  plan("SR");
  sentence("S1", 3);
  reasoning("R1", 3);
  s.writeStore();
  // Each answer line queues the reply for the next message box, so it comes before the click that
  // opens that box.
  s.run("date 2026-03-03\nstart\nclick frm_Welcome Image1\nclick frmDirections Label5\n"
        "click frm_quant CMD_PROCEED\nanswer Yes\nclick frm_quant cmdexitsection");
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(dump()["visible"].get<bool>());
  // Only the 3 seconds ticked here belong to the Verbal result; the Quantitative part is timed
  // separately.
  s.run("tick 3\nclick frm_verbal CMD_PROCEED");
  answerRight();
  answerRight();
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(summaryShown());
  const data::TableOf<Tdd> tdd = s.working<Tdd>();
  ASSERT_EQ(tdd.size(), 2);
  EXPECT_EQ(tdd[1].get(Tdd::section), "Quantitative");
  EXPECT_EQ(tdd[2].get(Tdd::section), "Verbal");
  EXPECT_EQ(tdd[2].get(Tdd::test), tdd[1].get(Tdd::test)) << "the same test";
  EXPECT_EQ(tdd[2].get(Tdd::seconds), 3) << "the clock starts again when the section is shown";
}

// Ten right answers at the asked levels 3, 3, 4, 4, 5, 5, 5, 5, 5, 5 sum to 13.5 points, yet the
// result below records 0 marks.
TEST_F(VerbalSection, EndSectionAfterTenAnswersDeductsForTwentySevenQuestions) {
  fullBank();
  begin();
  for (int q = 1; q <= 10; ++q)
    answerRight(); // 13.5 points: 14 marks without the deduction
  // The 7 seconds ticked here are the section time in the result; answering No must leave question
  // 11 on screen.
  s.run("tick 7\nanswer No\nclick frm_verbal cmdendsection");
  EXPECT_TRUE(loaded()) << "No leaves the section running";
  EXPECT_EQ(field("q_no"), "11");

  s.run("answer Yes\nclick frm_verbal cmdendsection");
  EXPECT_EQ(count("Are you sure, you want to exit the Section?"), 2);
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(summaryShown());
  // Field order in the result line: test, section, seconds, marks, date.
  EXPECT_EQ(bytes(FileId::tdd), "1,\"Verbal\",7,0,#2026-03-03#\r\n");
  EXPECT_EQ(data::readFile(data::storePath(s.dir(), FileId::lin)), "\"STUDENT\",2\r\n");
  // Ending the section this way leaves g_verbal_over at 0.
  EXPECT_EQ(g().g_verbal_over, 0) << "only the last answer and the time-out set it";
}

// Closing the form and cmdexit ask the same question; No keeps the recorded answer, and Yes ends
// the program and empties the working files.
TEST_F(VerbalSection, ExitDiscardsTheWorkingFilesOnYesOnly) {
  fullBank();
  begin();
  answerRight();
  s.run("answer No\nclose frm_verbal");
  EXPECT_TRUE(loaded());
  EXPECT_EQ(s.working(FileId::uspd).size(), 1);

  s.run("answer Yes\nclick frm_verbal cmdexit");
  EXPECT_EQ(count("Are you sure, you want to Exit the Test?"), 2);
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(bytes(FileId::uspd), "\r\n");
  EXPECT_EQ(bytes(FileId::tdd), "\r\n") << "no section result";
}

// ---------------------------------------------------------------------------------------------
// Clock

TEST_F(VerbalSection, CountdownBorrowsTheHourEarlyAndTimesOutAt4500) {
  fullBank();
  begin();
  const struct {
    int tick;
    const char* shown;
  } steps[] = {{1, "01:14:59"},   {59, "01:14:01"},  {60, "01:14:00"},
               {61, "01:13:59"},  {841, "01:00:59"}, {842, "00:60:58"},
               {900, "00:60:00"}, {901, "00:59:59"}, {4499, "00:00:01"}};
  int at = 0;
  for (const auto& step : steps) {
    // Only the difference from the previous step is ticked, so the clock keeps accumulating.
    s.run("tick " + std::to_string(step.tick - at));
    at = step.tick;
    EXPECT_EQ(caption("lab_timer"), step.shown) << "tick " << step.tick;
  }
  EXPECT_EQ(g().g_verbal_secs, 4499);

  // Hiding the countdown stops neither the clock nor the time-out. The box stays open 5 s.
  s.run("click frm_verbal cmdtimer");
  EXPECT_FALSE(control("lab_timer")["visible"].get<bool>());
  // The 5 seconds the time-out box stays open are not added: the result records exactly 4500.
  s.run("answer OK after 5\ntick");
  EXPECT_EQ(count("Verbal Time Over, Press Ok to Continue"), 1);
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(summaryShown());
  EXPECT_EQ(g().g_verbal_over, 1);
  // q_no 1 on screen: 37 questions short, all 18.5 points deducted from nothing.
  EXPECT_EQ(bytes(FileId::tdd), "1,\"Verbal\",4500,0,#2026-03-03#\r\n");
  // Further ticks after the end must not add a second result row.
  s.run("tick 3");
  EXPECT_EQ(s.working(FileId::tdd).size(), 1);
}

// A pause box stops the section clock; the question clock keeps counting while it is open.
TEST_F(VerbalSection, PauseStopsTheClockButNotTheQuestionTime) {
  fullBank();
  begin();
  s.run("tick 10");
  EXPECT_EQ(caption("lab_timer"), "01:14:50");
  // A five-minute pause and a day-long one: the section clock must not move (or overflow).
  for (int seconds : {300, 86400}) {
    const int before = std::stoi(field("q_time"));
    s.run("answer OK after " + std::to_string(seconds) + "\nclick frm_verbal cmdpause");
    EXPECT_EQ(g().g_verbal_secs, 10);
    EXPECT_EQ(caption("lab_timer"), "01:14:50");
    EXPECT_EQ(field("clock_stopped"), "False");
    EXPECT_EQ(std::stoi(field("q_time")), before + seconds);
  }
  s.run("tick");
  EXPECT_EQ(caption("lab_timer"), "01:14:49");
  answerRight();
  // 1 (as on every first answer) + 10 before the pause + both pauses + the final tick.
  EXPECT_EQ(s.working<Uspd>()[1].get(Uspd::seconds), 1 + 10 + 300 + 86400 + 1);
}

// Leaves 5 seconds, then opens End Section with a Yes that arrives after 10, so the time-out fires
// while that box is open.
TEST_F(VerbalSection, TimeOutWhileAnotherBoxIsOpenEndsTheSectionOnce) {
  fullBank();
  begin();
  s.run("tick 4495");
  // The End Section box is open when the time runs out; its Yes comes too late.
  s.run("answer Yes after 10\nclick frm_verbal cmdendsection");
  EXPECT_EQ(count("Verbal Time Over, Press Ok to Continue"), 1);
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(summaryShown());
  // One result row, timed at 4500: the late Yes does not end the section a second time.
  EXPECT_EQ(s.working(FileId::tdd).size(), 1);
  EXPECT_EQ(s.working<Tdd>()[1].get(Tdd::seconds), 4500);
}

// ---------------------------------------------------------------------------------------------
// Next / Confirm handshake

struct HandshakeCase {
  std::string name;
  // Names are split on whitespace, so an empty string clicks nothing.
  std::string clicks; // controls clicked in order, blank-separated
  bool nextEnabled;
  ui::Colour nextColour;
  bool confirmEnabled;
  ui::Colour confirmColour;
  // Empty means focus is not checked.
  std::string focus;
};

std::ostream& operator<<(std::ostream& os, const HandshakeCase& c) {
  return os << c.name;
}

class Handshake : public VerbalSection, public testing::WithParamInterface<HandshakeCase> {};

TEST_P(Handshake, ConfirmOnlyAfterNextForTheAnswerChosen) {
  const HandshakeCase& c = GetParam();
  fullBank();
  begin();
  std::istringstream clicks(c.clicks);
  // Each name is clicked on frm_verbal in turn, reading the stream until it runs out.
  for (std::string name; clicks >> name;)
    s.run("click frm_verbal " + name);
  const Json next = control("cmdnext");
  const Json confirm = control("cmdConfirm");
  EXPECT_EQ(next["enabled"].get<bool>(), c.nextEnabled);
  EXPECT_EQ(next["backcolor"].get<ui::Colour>(), c.nextColour);
  EXPECT_EQ(confirm["enabled"].get<bool>(), c.confirmEnabled);
  EXPECT_EQ(confirm["backcolor"].get<ui::Colour>(), c.confirmColour);
  // Focus is only compared when the case names a control.
  if (!c.focus.empty()) {
    EXPECT_EQ(dump()["focus"].get<std::string>(), c.focus);
  }
}

constexpr ui::Colour kFace = ui::kButtonFace;
constexpr ui::Colour kYellow = ui::kLightYellow;
constexpr ui::Colour kBorder = ui::kActiveBorder;

// After Next, Next turns the border colour and Confirm becomes enabled in yellow; changing the
// answer turns Next yellow again and disables Confirm until Next is pressed again.
INSTANTIATE_TEST_SUITE_P(
    States, Handshake,
    testing::Values(
        HandshakeCase{"QuestionShown", "", false, kFace, false, kFace, ""},
        HandshakeCase{"OptionChosen", "Option2", true, kYellow, false, kFace, "cmdnext"},
        HandshakeCase{"ConfirmIgnoredBeforeNext", "Option2 cmdConfirm", true, kYellow, false, kFace,
                      "cmdnext"},
        HandshakeCase{"NextPressed", "Option2 cmdnext", true, kBorder, true, kYellow, "cmdConfirm"},
        HandshakeCase{"ChangedAfterNext", "Option2 cmdnext Option3", true, kYellow, false, kBorder,
                      "cmdnext"},
        HandshakeCase{"NextAgain", "Option2 cmdnext Option3 cmdnext", true, kBorder, true, kYellow,
                      "cmdConfirm"},
        HandshakeCase{"SameOptionAgainChangesNothing", "Option2 cmdnext Option2", true, kBorder,
                      true, kYellow, "cmdConfirm"},
        HandshakeCase{"AnswerTextSelectsItsOption", "txtoption4", true, kYellow, false, kFace,
                      "cmdnext"},
        HandshakeCase{"AfterConfirmBothDisabled", "Option2 cmdnext cmdConfirm", false, kBorder,
                      false, kFace, ""},
        // Pause re-enables Next after a change only while an answer is chosen on screen, so
        // Confirm can never record the previous question's answer.
        HandshakeCase{"PauseWithoutAnswerKeepsNextDisabled",
                      "Option2 cmdnext Option3 cmdnext cmdConfirm cmdpause", false, kBorder, false,
                      kFace, ""}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Presentation

TEST_F(VerbalSection, DirectionsHelpAndContinueKeepTheQuestion) {
  // Before Proceed the form shows the instructions with the "No." form of the counter; questions
  // use "No :" as later tests show.
  fullBank();
  enter();
  EXPECT_EQ(dump()["caption"], "Verbal Instructions");
  EXPECT_TRUE(control("rtf_instruct")["visible"].get<bool>());
  EXPECT_FALSE(control("cmdConfirm")["visible"].get<bool>());
  EXPECT_EQ(caption("lab_q_no"), "Question No.  1 of 41 ");
  EXPECT_EQ(g().g_section_no, "1");

  s.run("click frm_verbal CMD_PROCEED");
  EXPECT_EQ(dump()["caption"], "  Sentence Correction");
  answerRight();
  answerRight();
  answerRight();
  // Plan positions 1 to 4 are S, R, S, R, so the fifth question opens the first passage.
  answerRight(); // the passage at 5 to 7 is on screen
  EXPECT_EQ(dump()["caption"], "  Reading Comprehension");
  choose(3);
  const std::string question = caption("RTFQ_DESC");
  const std::string passageText = caption("rtf_comp");

  // Help hides the question, the passage and all answer controls but keeps the countdown; Proceed
  // must restore the same question, passage and chosen option.
  s.run("click frm_verbal cmdhelp");
  for (const char* hidden : {"cmdConfirm", "Picture1", "cmdnext", "rtf_comp", "RTFQ_DESC",
                             "txtoption1", "Option1", "lab_q_no", "cmdhelp"}) {
    EXPECT_FALSE(control(hidden)["visible"].get<bool>()) << hidden;
  }
  EXPECT_TRUE(control("rtf_instruct")["visible"].get<bool>());
  EXPECT_TRUE(control("lab_timer")["visible"].get<bool>());

  s.run("click frm_verbal CMD_PROCEED");
  EXPECT_FALSE(control("rtf_instruct")["visible"].get<bool>());
  EXPECT_TRUE(control("rtf_comp")["visible"].get<bool>());
  EXPECT_EQ(caption("RTFQ_DESC"), question);
  EXPECT_EQ(caption("rtf_comp"), passageText);
  EXPECT_TRUE(control("Option3")["value"].get<bool>());
  EXPECT_EQ(field("q_no"), "5");
}

// Eleven answers reach the passage at 12 to 14; its cdd used flag may only turn true after its
// last question is answered.
TEST_F(VerbalSection, PassageGroupHeaderAndUsedFlagOnTheLastQuestion) {
  fullBank();
  begin();
  for (int q = 1; q <= 11; ++q)
    answerRight();
  EXPECT_EQ(caption("lab_q_no"), "Question No : 12 of 41 ");
  const std::string text = caption("rtf_comp");
  const std::string header = "Question 12 to 14 : \r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  // Skips the header and "Passage " (8 characters); stoi stops at the next blank, leaving the
  // number.
  const int number = std::stoi(text.substr(header.size() + 8)); // "Passage N text."
  // Looks the passage up by its number, since any passage of the asked level may have been picked.
  auto passageUsed = [&] {
    const auto cdd = s.working<data::Cdd>();
    for (int slot = 1; slot <= cdd.size(); ++slot) {
      if (cdd[slot].get(data::Cdd::number) == number)
        return cdd[slot].get(data::Cdd::used);
    }
    ADD_FAILURE() << "passage " << number << " not found";
    return false;
  };
  for (int q = 12; q <= 14; ++q) {
    SCOPED_TRACE("question " + std::to_string(q));
    EXPECT_EQ(caption("rtf_comp"), text) << "the same header and passage for the whole group";
    // Question k of the group is C<number>q<k-11>, in order.
    EXPECT_EQ(onScreen(), "C" + std::to_string(number) + "q" + std::to_string(q - 11));
    EXPECT_FALSE(passageUsed());
    answerRight();
  }
  EXPECT_TRUE(passageUsed());
  EXPECT_EQ(dump()["caption"], "  Sentence Correction");
}

// Checks where the answer rows sit for both layouts, and that the bank's spare text never reaches
// the screen.
TEST_F(VerbalSection, LayoutsStackTheAnswersUnderTheQuestion) {
  fullBank();
  // Every stored row up to next() gets the spare text before the store is written.
  const data::Rows<data::Vsmd> vsmd = s.store<data::Vsmd>();
  for (int r = 1; r < vsmd.next(); ++r)
    vsmd[r].set(data::Vsmd::spareText, "never shown");
  begin();
  // The first answer goes 250 below the question's bottom, each option button 10 above its text,
  // with 100 between answers: a question 240 high at 450 puts the first answer at 940.
  auto expectStacked = [&] {
    const Json d = control("RTFQ_DESC");
    int top = d["top"].get<int>() + d["height"].get<int>() + 250;
    for (int n = 1; n <= 5; ++n) {
      const Json t = control("txtoption" + std::to_string(n));
      EXPECT_EQ(t["top"].get<int>(), top) << "txtoption" << n;
      EXPECT_EQ(control("Option" + std::to_string(n))["top"].get<int>(), top - 10);
      top += t["height"].get<int>() + 100;
    }
  };
  auto expectAt = [&](const char* name, int left, int width) {
    EXPECT_EQ(control(name)["left"].get<int>(), left) << name;
    EXPECT_EQ(control(name)["width"].get<int>(), width) << name;
  };

  // Full width for Sentence Correction.
  EXPECT_EQ(control("RTFQ_DESC")["top"].get<int>(), 450);
  expectAt("RTFQ_DESC", 500, 8500);
  expectAt("Picture1", 100, 9500);
  expectAt("txtoption3", 500, 8500);
  EXPECT_EQ(control("Option3")["left"].get<int>(), 200);
  EXPECT_FALSE(control("rtf_comp")["visible"].get<bool>());
  expectStacked();
  const std::string id = onScreen();
  // Kept in a named variable because items() only refers to the dump, which must outlive the loop.
  const auto screen = dump(); // keep it alive while its controls are walked
  for (const auto& [name, state] : screen["controls"].items()) {
    const std::string text = state.contains("caption") ? state["caption"] : state["text"];
    EXPECT_EQ(text.find("never shown"), std::string::npos) << name;
  }
  EXPECT_EQ(caption("txtoption1"), id + " option A");
  EXPECT_EQ(caption("txtoption2"), id + " option B");

  // Beside the passage.
  for (int q = 1; q <= 4; ++q)
    answerRight();
  EXPECT_EQ(control("RTFQ_DESC")["top"].get<int>(), 100);
  expectAt("RTFQ_DESC", 150, 4600);
  expectAt("Picture1", 4400, 5200);
  expectAt("txtoption5", 400, 4200);
  EXPECT_EQ(control("Option5")["left"].get<int>(), 100);
  EXPECT_TRUE(control("rtf_comp")["visible"].get<bool>());
  expectStacked();
}

// The underlined part is given as start and length over the question's caption, taken from where
// option A's text occurs in the sentence.
TEST_F(VerbalSection, SentenceCorrectionUnderlinesThePartAnswerARepeats) {
  plan("SSR");
  auto item = [&](const std::string& id, const std::string& sentence, const std::string& a) {
    auto rec = support::scItem(id, 3, optionFor(id));
    rec.set(data::Vsmd::sentence, sentence);
    rec.set(data::Vsmd::optionA, a);
    s.store(FileId::vsmd).add(rec);
  };
  item("S1", "The birds that nest here flies south.", "flies south");
  item("S2", "Nothing here is repeated.", "is not repeated");
  reasoning("R1", 3);
  begin();
  // The texts stay as the bank has them; the part is a range of the question's caption.
  EXPECT_EQ(caption("RTFQ_DESC"), "The birds that nest here flies south.");
  EXPECT_EQ(caption("txtoption1"), "flies south");
  // "flies south" starts at index 25 of the sentence and is 11 characters long.
  EXPECT_EQ(control("RTFQ_DESC")["underlinedpart"], Json::parse("[25, 11]"));
  EXPECT_FALSE(control("RTFQ_DESC")["underline"].get<bool>());
  answer(1);
  EXPECT_EQ(caption("RTFQ_DESC"), "Nothing here is repeated.");
  // When option A's text is not in the sentence, no part is underlined: [0, 0].
  EXPECT_EQ(control("RTFQ_DESC")["underlinedpart"], Json::parse("[0, 0]"));
  answer(1);
  EXPECT_EQ(dump()["caption"], "  Critical Reasoning");
  // Critical Reasoning questions never carry an underlined part.
  EXPECT_EQ(control("RTFQ_DESC")["underlinedpart"], Json::parse("[0, 0]"));
}

// Non-empty statements follow the question text, each on its own line under its numeral; empty
// ones are left out, but the numeral follows the statement's slot.
TEST_F(VerbalSection, CriticalReasoningShowsItsStatementsUnderTheQuestion) {
  plan("RR");
  auto item = [&](const std::string& id, const std::string& s1, const std::string& s2,
                  const std::string& s3) {
    s.store(FileId::vrmd).add(support::crItem(id, 3, optionFor(id), s1, s2, s3));
  };
  item("R1", "First point.", "Second point.", "");
  item("R2", "", "", "Only the third.");
  begin();
  EXPECT_EQ(dump()["caption"], "  Critical Reasoning");
  EXPECT_EQ(caption("RTFQ_DESC"), "R1 question\r\nI.     First point.\r\nII.    Second point.");
  // Three lines of 240 each: the question and two statements.
  EXPECT_EQ(control("RTFQ_DESC")["height"].get<int>(), 3 * 240);
  EXPECT_FALSE(control("RTFQ_DESC")["underline"].get<bool>());
  answerRight();
  EXPECT_EQ(caption("RTFQ_DESC"), "R2 question\r\nIII.   Only the third.");
}

// ---------------------------------------------------------------------------------------------
// Scrolling beside a passage

/// A passage whose first question has answers of the given numbers of lines at the passage
/// layout's answer width (seven four-letter words to a line).
void longAnswers(support::Scenario& s, const std::array<int, 5>& lines) {
  // Row 1 of vcmd is question 1 of the passage, since only one passage is stored.
  const data::Rows<data::Vcmd> vcmd = s.store<data::Vcmd>();
  for (int n = 1; n <= 5; ++n) {
    std::string text;
    // Seven words for each line asked for: 4 lines give 28 words.
    for (int w = 0; w < 7 * lines[static_cast<std::size_t>(n - 1)]; ++w) {
      text += (w ? " " : "") + std::string("word");
    }
    vcmd[1].set(data::Vcmd::options[static_cast<std::size_t>(n - 1)], text);
  }
}

// With the answers still ending inside the area, the bar stays hidden and the area keeps no
// border.
TEST_F(VerbalSection, QuestionAreaGetsAScrollBarOnlyWhenTheAnswersOverflow) {
  plan("CC");
  passage(1, 2, 3);
  // Question 1 line, answers 18 lines: the last answer ends at 500 + 19 x 240 = 5060.
  longAnswers(s, {4, 4, 4, 3, 3});
  begin();
  EXPECT_FALSE(control("VScroll1")["visible"].get<bool>());
  EXPECT_EQ(control("Picture1")["border"].get<int>(), 0);
}

// One more answer line pushes the last answer past the area, so the bar appears with three steps.
TEST_F(VerbalSection, ScrollBarMovesTheQuestionAtItsEndsUntilItHasHadTheFocus) {
  plan("CC");
  passage(1, 2, 3);
  // 19 answer lines: the last answer ends at 5300 when stacked provisionally.
  longAnswers(s, {4, 4, 4, 4, 3});
  begin();
  const Json bar = control("VScroll1");
  ASSERT_TRUE(bar["visible"].get<bool>());
  EXPECT_EQ(control("Picture1")["border"].get<int>(), 1);
  EXPECT_EQ(bar["max"].get<int>(), 3);
  EXPECT_EQ(bar["value"].get<int>(), 0);

  auto descTop = [&] { return control("RTFQ_DESC")["top"].get<int>(); };
  auto lastBottom = [&] {
    const Json t = control("txtoption5");
    return t["top"].get<int>() + t["height"].get<int>();
  };
  EXPECT_EQ(descTop(), 100);
  // Before the bar has had the focus, only its two ends move the question.
  s.run("scroll frm_verbal VScroll1 1");
  EXPECT_EQ(descTop(), 100) << "not armed: no move between the ends";
  s.run("scroll frm_verbal VScroll1 3");
  // The bottom end lines up the last answer's bottom with 5200.
  EXPECT_EQ(lastBottom(), 5200) << "the bottom end aligns the last answer with the area";
  s.run("scroll frm_verbal VScroll1 0");
  EXPECT_EQ(descTop(), 50);

  // Once focused, each step moves the question 200: value 1 puts it at 50 − 200 = −150, value 2 at
  // −350.
  s.run("focus frm_verbal VScroll1\nscroll frm_verbal VScroll1 1");
  EXPECT_EQ(descTop(), -150) << "armed: a step down moves the question 200 up";
  s.run("scroll frm_verbal VScroll1 2");
  EXPECT_EQ(descTop(), -350);
  s.run("scroll frm_verbal VScroll1 0");
  EXPECT_EQ(descTop(), 250) << "top end at 50, then the step up moves it 200 down";
  const Json d = control("RTFQ_DESC");
  EXPECT_EQ(control("txtoption1")["top"].get<int>(),
            d["top"].get<int>() + d["height"].get<int>() + 250);
}

// ---------------------------------------------------------------------------------------------
// Bank choice and exhausted banks

TEST_F(VerbalSection, FallbackTakesTheOnlyLevelLeft) {
  // Only one unused item of each type is left, at a level other than the one asked for, so each
  // must be taken.
  plan("SR");
  sentence("S3", 3, /*used=*/true);
  sentence("S5", 5);
  reasoning("R3", 3, /*used=*/true);
  reasoning("R2", 2);
  begin();
  EXPECT_EQ(onScreen(), "S5");
  answerRight();
  EXPECT_EQ(onScreen(), "R2");
  EXPECT_EQ(field("req_level"), "3");
  EXPECT_EQ(field("q_level"), "2");
  // S5 was asked for at level 3, so it scored 0.25 × 3 + 0.25 = 1 point, not the 1.5 its found
  // level would give.
  EXPECT_EQ(field("C_score"), "1") << "points go by the level asked for";
  answerRight();
  const data::TableOf<Uspd> uspd = s.working<Uspd>();
  ASSERT_EQ(uspd.size(), 2);
  EXPECT_EQ(uspd[1].get(Uspd::level), 5) << "the response keeps the level found";
  EXPECT_EQ(uspd[2].get(Uspd::level), 2);
  // Row 2 is S5 in the sentence bank and R2 in the reasoning bank, the fallbacks just taken.
  EXPECT_TRUE(s.working<data::Vsmd>()[2].get(data::Vsmd::used));
  EXPECT_TRUE(s.working<data::Vrmd>()[2].get(data::Vrmd::used));
}

// Passage 1 is still unused in cdd, but its first question is used, so passage 2 must be taken
// instead.
TEST_F(VerbalSection, PassageLeftHalfAnsweredIsPassedOverForAWholeOne) {
  plan("CC");
  passage(1, 2, 3);
  passage(2, 2, 3);
  s.store<data::Vcmd>()[1].set(data::Vcmd::used, true); // an earlier test ended inside passage 1
  begin();
  EXPECT_EQ(onScreen(), "C2q1");
  answerRight();
  EXPECT_EQ(onScreen(), "C2q2");
  EXPECT_EQ(caption("rtf_comp"), "Question 1 to 2 : \r\nPassage 2 text.");
}

struct ExhaustedCase {
  std::string name;
  std::string plan;
  // The loop answers at most this many and also stops once the form unloads.
  int answeredFirst; // answers before the bank runs out
  bool allUsed;      // every item used before the section starts
};

std::ostream& operator<<(std::ostream& os, const ExhaustedCase& c) {
  return os << c.name;
}

class Exhausted : public VerbalSection, public testing::WithParamInterface<ExhaustedCase> {};

// Checks that one message shows, the section ends with a result row and the summary, and the same
// "STUDENT",2 line is written as when the section is ended by the user.
TEST_P(Exhausted, SaysSoOnceAndEndsTheSectionAsEndSectionDoes) {
  const ExhaustedCase& c = GetParam();
  plan(c.plan);
  // Each bank holds as many items as the plan asks for, one of each already used.
  for (int k = 1; k <= 3; ++k) {
    sentence("S" + std::to_string(k), k, c.allUsed || k == 2);
    reasoning("R" + std::to_string(k), k, c.allUsed || k == 2);
  }
  passage(1, 2, 3, c.allUsed);
  // Passage 2 is used from the start, so "CCSCC" has one passage for its first two questions and
  // none for the later group.
  passage(2, 2, 4, /*used=*/true);
  begin();
  for (int q = 1; q <= c.answeredFirst && loaded(); ++q)
    answerRight();

  EXPECT_EQ(count("Please Update Your Question Bank"), 1);
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(summaryShown());
  const data::TableOf<Tdd> tdd = s.working<Tdd>();
  ASSERT_EQ(tdd.size(), 1);
  EXPECT_EQ(tdd[1].get(Tdd::section), "Verbal");
  // Only the questions actually answered leave response rows.
  EXPECT_EQ(s.working(FileId::uspd).size(), c.answeredFirst);
  EXPECT_EQ(data::readFile(data::storePath(s.dir(), FileId::lin)), "\"STUDENT\",2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Banks, Exhausted,
                         testing::Values(ExhaustedCase{"SentenceCorrection", "SSS", 2, false},
                                         ExhaustedCase{"CriticalReasoning", "RRR", 2, false},
                                         ExhaustedCase{"Passages", "CCSCC", 3, false},
                                         ExhaustedCase{"AtTheFirstQuestion", "RSCC", 0, true}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(VerbalSection, ResponseIsAppendedAfterTheQuantitativeOnesByteForByte) {
  // Writes a Quantitative row into the working responses after the section began; the Verbal
  // answer must follow it without rewriting it.
  plan("SS");
  sentence("S1", 3);
  sentence("S2", 3);
  begin();
  // The Quantitative section's answer, recorded before this section started.
  data::TableOf<Uspd> uspd;
  data::RecordOf<Uspd> quant;
  quant.set(Uspd::questionId, "P9");
  quant.set(Uspd::test, 1);
  quant.set(Uspd::section, "Quantitative");
  quant.set(Uspd::type, "P");
  uspd.add(quant);
  data::saveTable(s.dir(), FileId::uspd, uspd);
  s.run("tick 4");
  // S1 was the first id added, so optionFor gave it option 1; choosing 3 records a wrong answer.
  answer(3); // S1's right option is 1
  EXPECT_EQ(bytes(FileId::uspd), "\"P9\",1,\"Quantitative\",0,0,0,\"P\",0,0\r\n"
                                 "\"S1\",1,\"Verbal\",1,3,5,\"S\",3,0\r\n");
  // The sentence item is marked used in the working bank once it has been answered.
  EXPECT_TRUE(s.working<data::Vsmd>()[1].get(data::Vsmd::used));
  EXPECT_EQ(caption("lab_q_no"), "Question No : 2 of 41 ");
}

} // namespace
} // namespace verbal
