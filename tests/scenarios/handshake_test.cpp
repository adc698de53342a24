// The Next/Confirm handshake of both timed sections, through the real screens: every path a
// candidate can take (answers, Next, Confirm, Pause, Help, Continue, questions answered No,
// ticks) leaves Next and Confirm available only while an answer is chosen on the question on
// screen, so a Confirm never records an answer the candidate did not give to that question.
#include "tests/scenarios/series_bank.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using data::FileId;

enum class Section { Quant, Verbal };

struct Names {
  const char* form;
  const char* answerText; ///< prefix of the clickable answer texts
  const char* endSection;
};

Names namesOf(Section section) {
  switch (section) {
  case Section::Quant:
    return {"frm_quant", "rtfopt", "cmdexitsection"};
  case Section::Verbal:
    return {"frm_verbal", "txtoption", "cmdendsection"};
  }
  return {};
}

/// One step of a path, in words common to both sections: "1".."5" choose that oval, "t1".."t5"
/// click that answer's text, "next", "confirm", "pause" (its box answered OK), "help",
/// "continue", "tick", "endNo" and "exitNo" (the question answered No).
std::string scriptFor(Section section, const std::string& step) {
  const Names n = namesOf(section);
  const std::string click = std::string("click ") + n.form + " ";
  if (step.size() == 1 && step[0] >= '1' && step[0] <= '5')
    return click + "Option" + step;
  if (step.size() == 2 && step[0] == 't')
    return click + n.answerText + step.substr(1);
  if (step == "next")
    return click + "cmdnext";
  if (step == "confirm")
    return click + "cmdConfirm";
  if (step == "pause")
    return "answer OK\n" + click + "cmdpause";
  if (step == "help")
    return click + "cmdhelp";
  if (step == "continue")
    return click + "CMD_PROCEED";
  if (step == "tick")
    return "tick 3";
  if (step == "endNo")
    return "answer No\n" + click + n.endSection;
  if (step == "exitNo")
    return "answer No\n" + click + "cmdexit";
  ADD_FAILURE() << "unknown step " << step;
  return {};
}

struct HandshakeCase {
  std::string name;
  Section section;
  std::string steps; ///< blank-separated, see scriptFor
  bool nextEnabled;
  bool confirmEnabled;
  std::vector<int> recorded; ///< chosen options of the section's responses, in order
};

std::ostream& operator<<(std::ostream& os, const HandshakeCase& c) {
  return os << c.name;
}

class Handshake : public testing::TestWithParam<HandshakeCase> {
protected:
  void SetUp() override {
    series::buildBank(s, 1);
    s.run("date 2026-03-03\nstart\nclick frm_Welcome Image1\nclick frmDirections Label5");
    if (GetParam().section == Section::Verbal) {
      // The Quantitative section ended early hands over to the Verbal one.
      s.run("click frm_quant CMD_PROCEED\nanswer Yes\nclick frm_quant cmdexitsection");
      ASSERT_EQ(s.driver().dump("frm_verbal")["visible"], true);
    }
    s.run(std::string("click ") + form() + " CMD_PROCEED");
  }

  const char* form() const { return namesOf(GetParam().section).form; }
  nlohmann::ordered_json controls() { return s.driver().dump(form())["controls"]; }

  /// Next and Confirm are available only while an oval is selected and on view.
  void expectNothingOfferedWithoutAnAnswer(const std::string& after) {
    const auto c = controls();
    bool chosen = false;
    for (int i = 1; i <= 5; ++i)
      chosen = chosen || c["Option" + std::to_string(i)]["value"].get<bool>();
    if (!chosen) {
      EXPECT_FALSE(c["cmdnext"]["enabled"].get<bool>())
          << "Next offered without an answer, after " << after;
      EXPECT_FALSE(c["cmdConfirm"]["enabled"].get<bool>())
          << "Confirm offered without an answer, after " << after;
    }
  }

  std::vector<int> recorded() {
    const char* name = GetParam().section == Section::Quant ? "Quantitative" : "Verbal";
    std::vector<int> options;
    const auto responses = s.working<data::Uspd>();
    for (int r = 1; r < responses.next(); ++r) {
      if (responses[r].get(data::Uspd::section) == name)
        options.push_back(responses[r].get(data::Uspd::chosenAnswer));
    }
    return options;
  }

  series::FoldersInMemory inMemory;
  support::Scenario s;
};

TEST_P(Handshake, NextOnlyWhileAnAnswerIsChosenOnTheQuestionOnScreen) {
  const HandshakeCase& c = GetParam();
  std::istringstream steps(c.steps);
  std::string done;
  for (std::string step; steps >> step;) {
    s.run(scriptFor(c.section, step));
    done += (done.empty() ? "" : " ") + step;
    expectNothingOfferedWithoutAnAnswer(done);
  }
  const auto after = controls();
  EXPECT_EQ(after["cmdnext"]["enabled"].get<bool>(), c.nextEnabled);
  EXPECT_EQ(after["cmdConfirm"]["enabled"].get<bool>(), c.confirmEnabled);
  EXPECT_EQ(recorded(), c.recorded);
}

// Paths that differ between the two sections are written once and run on both.
std::vector<HandshakeCase> bothSections(const std::vector<HandshakeCase>& paths) {
  std::vector<HandshakeCase> cases;
  for (Section section : {Section::Quant, Section::Verbal}) {
    for (HandshakeCase c : paths) {
      c.name = (section == Section::Quant ? "Quant_" : "Verbal_") + c.name;
      c.section = section;
      cases.push_back(c);
    }
  }
  return cases;
}

// A change after Next on question 1 is remembered for the rest of the section; what Pause does
// with it must depend on the question on screen.
constexpr const char* kChangedThenConfirmed = "1 next 3 next confirm";

const std::vector<HandshakeCase> kPaths = bothSections({
    {"QuestionShown", {}, "", false, false, {}},
    {"OptionChosen", {}, "2", true, false, {}},
    {"ConfirmIgnoredBeforeNext", {}, "2 confirm", true, false, {}},
    {"NextPressed", {}, "2 next", true, true, {}},
    {"ChangeAfterNextNeedsNextAgain", {}, "2 next 3", true, false, {}},
    {"AnswerTextChoosesItsOval", {}, "t4", true, false, {}},
    {"AnswerTextOfTheChosenOvalOffersNext", {}, "4 next t4", true, true, {}},
    {"ConfirmedAnswerIsTheOneChosen", {}, kChangedThenConfirmed, false, false, {3}},
    // The fault this table guards: the remembered change once re-enabled Next on the next
    // question with no oval chosen, and Next then Confirm recorded the previous answer.
    {"PauseOnTheNextQuestionOffersNothing",
     {},
     "1 next 3 next confirm pause next confirm",
     false,
     false,
     {3}},
    {"PauseThenAnAnswerRecordsThatAnswer",
     {},
     "1 next 3 next confirm pause 5 next confirm",
     false,
     false,
     {3, 5}},
    {"PauseAfterAChangeOffersNextForTheAnswerOnScreen", {}, "2 next 4 pause", true, false, {}},
    {"PauseWithAnAnswerAndNoChangeKeepsConfirm", {}, "2 next pause", true, true, {}},
    {"PauseWithoutAnyAnswer", {}, "pause", false, false, {}},
    {"HelpAndContinueKeepTheAnswerAndNext", {}, "2 help continue", true, false, {}},
    {"HelpAndContinueKeepNextPressed", {}, "2 next help continue", true, true, {}},
    {"HelpAndContinueWithoutAnAnswerOfferNothing",
     {},
     "1 next 3 next confirm help continue",
     false,
     false,
     {3}},
    {"PauseHelpContinueOfferNothingWithoutAnAnswer",
     {},
     "1 next 3 next confirm pause help continue next confirm",
     false,
     false,
     {3}},
    {"QuestionsAnsweredNoChangeNothing",
     {},
     "1 next 3 next confirm endNo exitNo pause",
     false,
     false,
     {3}},
    {"TicksChangeNothing", {}, "2 next tick", true, true, {}},
    {"TwoQuestionsEachRecordTheirOwnAnswer",
     {},
     "1 next 3 next confirm 2 next confirm",
     false,
     false,
     {3, 2}},
});

INSTANTIATE_TEST_SUITE_P(Paths, Handshake, testing::ValuesIn(kPaths),
                         [](const auto& info) { return info.param.name; });

// The report exactly as a candidate met it, in the Quantitative section: option 3 was recorded
// for question 2, where no option had been touched.
TEST(HandshakeReport, PauseNextConfirmOnAnUntouchedQuestionRecordsNothing) {
  series::FoldersInMemory inMemory;
  support::Scenario s;
  series::buildBank(s, 1);
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5\nclick frm_quant CMD_PROCEED");
  s.run("click frm_quant Option1\nclick frm_quant cmdnext\nclick frm_quant Option3\n"
        "click frm_quant cmdnext\nclick frm_quant cmdConfirm");
  s.run("answer OK\nclick frm_quant cmdpause\nclick frm_quant cmdnext\nclick frm_quant cmdConfirm");
  const auto responses = s.working<data::Uspd>();
  ASSERT_EQ(responses.size(), 1) << "only question 1 was answered";
  EXPECT_EQ(responses[1].get(data::Uspd::chosenAnswer), 3);
  EXPECT_EQ(s.driver().dump("frm_quant")["fields"]["q_no"], "2");
}

} // namespace
