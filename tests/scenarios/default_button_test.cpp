// Every question the program asks, as the driver reports it: a question whose Yes loses or ends
// work (leaving the test, ending a section, leaving the program) has No as its default button,
// so a stray Enter changes nothing; the others keep Yes, and OK boxes OK.
#include "tests/scenarios/series_bank.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace {

using data::FileId;

enum class Screen { Welcome, Quant, Verbal, Summary };

struct QuestionCase {
  std::string name;
  Screen screen;
  std::string script;     ///< the answer queued and what asks the question
  std::string text;       ///< the start of the last box's text
  std::string button;     ///< its default button as the msgbox event names it
  bool failWrite = false; ///< the next write fails, as on a full disk
};

std::ostream& operator<<(std::ostream& os, const QuestionCase& c) {
  return os << c.name;
}

class DefaultButton : public testing::TestWithParam<QuestionCase> {
protected:
  /// Brings the program to `screen`.
  void reach(Screen screen) {
    if (screen == Screen::Summary) {
      s.store<data::Tsgd>()[1].set(data::Tsgd::taken, true);
      s.writeStore();
    }
    s.run("start");
    if (screen == Screen::Welcome || screen == Screen::Summary)
      return;
    s.run("click frm_Welcome Image1\nclick frmDirections Label5\nclick frm_quant CMD_PROCEED");
    if (screen == Screen::Verbal) {
      s.run("answer Yes\nclick frm_quant cmdexitsection\nclick frm_verbal CMD_PROCEED");
    }
  }

  series::FoldersInMemory inMemory;
  support::Scenario s;
};

TEST_P(DefaultButton, NoWhereYesLosesOrEndsWork) {
  const QuestionCase& c = GetParam();
  series::buildBank(s, 1);
  reach(c.screen);
  if (c.failWrite)
    s.writer().failAt(1, ENOSPC);
  s.run(c.script);
  s.writer().failAt(0, 0);

  nlohmann::json box;
  for (const auto& line : s.output()) {
    if (line.value("event", "") == "msgbox")
      box = line;
  }
  ASSERT_FALSE(box.is_null()) << "no question was asked";
  EXPECT_EQ(box["text"].get<std::string>().substr(0, c.text.size()), c.text);
  EXPECT_EQ(box["default"], c.button);
  const ui::MessageBox& shown = s.driver().platform().boxes().back();
  EXPECT_EQ(ui::defaultButton(shown) == ui::Answer::No, c.button == "No");
  EXPECT_FALSE(s.driver().ended()) << "every question here was answered No";
}

const char* const kConnected =
    "This requires you to be connected to the Internet. Are you connected?";

INSTANTIATE_TEST_SUITE_P(
    Questions, DefaultButton,
    testing::Values(
        QuestionCase{"QuantExit", Screen::Quant, "answer No\nclick frm_quant cmdexit",
                     "Are you sure you want to exit ", "No"},
        QuestionCase{"QuantWindowClosed", Screen::Quant, "answer No\nclose frm_quant",
                     "Are you sure you want to exit ", "No"},
        QuestionCase{"QuantEndSection", Screen::Quant, "answer No\nclick frm_quant cmdexitsection",
                     "Do you really want to end Quantitative Section ", "No"},
        QuestionCase{"VerbalExit", Screen::Verbal, "answer No\nclick frm_verbal cmdexit",
                     "Are you sure, you want to Exit the Test?", "No"},
        QuestionCase{"VerbalWindowClosed", Screen::Verbal, "answer No\nclose frm_verbal",
                     "Are you sure, you want to Exit the Test?", "No"},
        QuestionCase{"VerbalEndSection", Screen::Verbal,
                     "answer No\nclick frm_verbal cmdendsection",
                     "Are you sure, you want to exit the Section?", "No"},
        QuestionCase{"SummaryExit", Screen::Summary, "answer No\nclick frm_summary Image4",
                     "Do you really want to exit", "No"},
        QuestionCase{"SummaryWindowClosed", Screen::Summary, "answer No\nclose frm_summary",
                     "Do you really want to exit", "No"},
        QuestionCase{"WelcomeWindowClosed", Screen::Welcome, "answer No\nclose frm_Welcome",
                     "Do you really want to exit", "No"},
        // Yes leaves without saving once the commit failed.
        QuestionCase{"LeaveWithoutSaving", Screen::Summary,
                     "answer Yes\nanswer No\nclick frm_summary Image4",
                     "Your results could not be saved:", "No", true},
        // Questions whose Yes loses nothing keep Yes.
        QuestionCase{"Compare", Screen::Summary, "answer No\nclick frm_summary Image3", kConnected,
                     "Yes"},
        QuestionCase{"Order", Screen::Summary, "answer No\nclick frm_summary Image1", kConnected,
                     "Yes"},
        QuestionCase{"PauseIsOkOnly", Screen::Quant, "answer OK\nclick frm_quant cmdpause",
                     "       Test paused", "OK"}),
    [](const auto& info) { return info.param.name; });

} // namespace
