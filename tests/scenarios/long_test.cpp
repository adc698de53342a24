// Long runs through simulated time: a pause left open for a whole day in each section, both
// sections sat to their time-out (also while a question box is open), and the five tests of
// the series with every record they leave.
#include "tests/scenarios/series_bank.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using data::FileId;
using support::Scenario;

constexpr int kDay = 86400;

void runSteps(Scenario& s, const std::vector<series::Step>& steps) {
  for (const auto& step : steps)
    s.run(step.line);
}

std::string field(Scenario& s, const std::string& form, const std::string& name) {
  return s.driver().dump(form)["fields"][name];
}

/// Answers question `q` of the section on view after `seconds` on it; with `pauseFor`, the
/// candidate pauses (after choosing and pressing Next) and leaves the pause box open that long.
void answer(Scenario& s, const std::string& form, int seconds, int pauseFor = 0) {
  s.run("tick " + std::to_string(seconds) + "\nclick " + form + " Option2\nclick " + form +
        " cmdnext");
  if (pauseFor > 0) {
    s.run("answer OK after " + std::to_string(pauseFor) + "\nclick " + form + " cmdpause");
  }
  s.run("click " + form + " cmdConfirm");
}

// Each section: three answers, the second after a day-long pause. The pause holds the section
// clock (its seconds and its countdown); the question's own seconds, kept in 32 bits, count the
// day; the section then runs on to its last question.
TEST(LongRun, APauseOfADayInEachSectionHoldsTheClockAndTheSectionGoesOn) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5");

  struct Section {
    const char* form;
    int questions;
  };
  for (const Section& section :
       {Section{"frm_quant", series::kQuantQuestions}, Section{"frm_verbal", 41}}) {
    SCOPED_TRACE(section.form);
    const std::string form = section.form;
    s.run("click " + form + " CMD_PROCEED");
    answer(s, form, 30);
    const std::string countdown = s.driver().dump(form)["controls"]["lab_timer"]["caption"];
    answer(s, form, 40, kDay);
    EXPECT_EQ(field(s, form, "clock_stopped"), "False");
    answer(s, form, 50);
    const auto responses = s.working<data::Uspd>();
    const int last = responses.size();
    EXPECT_EQ(responses[last - 1].get(data::Uspd::seconds), 40 + kDay)
        << "the paused question's seconds";
    EXPECT_EQ(responses[last].get(data::Uspd::seconds), 50);
    // 120 seconds of the section have passed, the day not among them.
    s.run("tick 1");
    const std::string after = s.driver().dump(form)["controls"]["lab_timer"]["caption"];
    EXPECT_EQ(countdown, "01:14:30") << "after the first answer";
    EXPECT_EQ(after, "01:12:59");
    for (int q = 4; q <= section.questions; ++q)
      answer(s, form, 10);
  }
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
  const auto results = s.working<data::Tdd>();
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[1].get(data::Tdd::seconds), 121 + 34 * 10) << "Quantitative seconds";
  EXPECT_EQ(results[2].get(data::Tdd::seconds), 121 + 38 * 10) << "Verbal seconds";
}

// Both sections sat to their time-out, each with an End Section box open when the time runs
// out and answered Yes afterwards: one section result each, of 4500 seconds, and the answers
// confirmed before.
TEST(LongRun, BothSectionsSatToTheirTimeOutEvenUnderAnOpenBox) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5\nclick frm_quant "
        "CMD_PROCEED");
  for (int q = 1; q <= 3; ++q)
    answer(s, "frm_quant", 100);
  s.run("answer Yes after 4500\nclick frm_quant cmdexitsection");
  ASSERT_EQ(s.driver().dump("frm_verbal")["visible"], true);
  s.run("click frm_verbal CMD_PROCEED");
  for (int q = 1; q <= 2; ++q)
    answer(s, "frm_verbal", 100);
  // The Verbal clock took the last 300 seconds of the box above; 500 seconds have passed.
  s.run("tick 3000\nanswer Yes after 1500\nclick frm_verbal cmdendsection");
  ASSERT_EQ(s.driver().dump("frm_summary")["visible"], true);

  std::vector<std::string> timeOver;
  for (const auto& m : s.messages()) {
    if (m.find("Time Over") != std::string::npos)
      timeOver.push_back(m);
  }
  EXPECT_EQ(timeOver, (std::vector<std::string>{"Time Over, Press Ok to Continue",
                                                "Verbal Time Over, Press Ok to Continue"}));
  const auto results = s.working<data::Tdd>();
  ASSERT_EQ(results.size(), 2) << "a section ended twice";
  EXPECT_EQ(results[1].get(data::Tdd::section), "Quantitative");
  EXPECT_EQ(results[1].get(data::Tdd::seconds), 4500);
  EXPECT_EQ(results[2].get(data::Tdd::section), "Verbal");
  EXPECT_EQ(results[2].get(data::Tdd::seconds), 4500);
  EXPECT_EQ(s.working(FileId::uspd).size(), 5);
  EXPECT_EQ(s.working<data::Tsgd>()[1].get(data::Tsgd::taken), true);
}

// The five tests of the series. Once a test was started from the summary, later summaries of
// the same run disable its start button, so the series takes four runs: tests 1 (from the
// welcome screen) and 2, then tests 3, 4 and 5 one a run, each run left through the summary's
// exit.
TEST(LongRun, TheFiveTestsOfTheSeriesLeaveEveryRecord) {
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 5);
  int test = 0;
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 1) {
      s.restart();
      s.run("start");
    }
    for (int inRun = 0; inRun < (run == 1 ? 2 : 1); ++inRun) {
      ++test;
      runSteps(s, series::wholeTest(run > 1 || inRun > 0));
      auto summary = s.driver().dump("frm_summary");
      ASSERT_EQ(summary["visible"], true) << "test " << test;
      EXPECT_EQ(summary["controls"]["Command1"]["enabled"], test == 1);
      EXPECT_EQ(summary["controls"]["Command1"]["caption"],
                test < 5 ? "Take Test " + std::to_string(test + 1) : "Test Over");
    }
    runSteps(s, series::leaveFromSummary());
    ASSERT_TRUE(s.driver().ended());
  }
  EXPECT_EQ(test, 5);

  const auto results = s.stored<data::Tdd>();
  ASSERT_EQ(results.size(), 10);
  for (int t = 1; t <= 5; ++t) {
    EXPECT_EQ(results[2 * t - 1].get(data::Tdd::test), t);
    EXPECT_EQ(results[2 * t - 1].get(data::Tdd::section), "Quantitative");
    EXPECT_EQ(results[2 * t].get(data::Tdd::test), t);
    EXPECT_EQ(results[2 * t].get(data::Tdd::section), "Verbal");
  }
  const auto responses = s.stored<data::Uspd>();
  ASSERT_EQ(responses.size(), 5 * (series::kQuantQuestions + series::kVerbalQuestions));
  std::set<std::string> ids;
  for (int r = 1; r < responses.next(); ++r) {
    const int t = (r - 1) / (series::kQuantQuestions + series::kVerbalQuestions) + 1;
    const int inTest = (r - 1) % (series::kQuantQuestions + series::kVerbalQuestions);
    EXPECT_EQ(responses[r].get(data::Uspd::test), t) << "response " << r;
    EXPECT_EQ(responses[r].get(data::Uspd::section),
              inTest < series::kQuantQuestions ? "Quantitative" : "Verbal")
        << "response " << r;
    ids.insert(responses[r].get(data::Uspd::questionId));
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(responses.size()))
      << "a question came back in a later test";
  const auto status = s.stored<data::Tsgd>();
  for (int t = 1; t <= 5; ++t)
    EXPECT_TRUE(status[t].get(data::Tsgd::taken)) << "test " << t;

  // The sixth start opens on the summary of the whole series, with nothing left to take.
  s.restart();
  s.run("start");
  auto summary = s.driver().dump("frm_summary");
  EXPECT_EQ(summary["controls"]["Command1"]["caption"], "Test Over");
  const std::string list = summary["controls"]["rtf_summary"]["text"];
  EXPECT_NE(list.find("5\tVerbal"), std::string::npos) << list;
}

} // namespace
