// Whole tests of the series on the bundled sample bank, through the headless driver, as a
// candidate sits them: welcome, directions, both sections, summary, review, comparison, exit.
#include "tests/support/scenario.h"

#include <gtest/gtest.h>

namespace {

using data::FileId;
using support::Scenario;

// Answers every question of the section on view with the option chosen by `pick` (given
// the question number), waiting `secondsEach` on each.
void sitSection(Scenario& s, const std::string& form, int questions, int secondsEach,
                const std::function<int(int)>& pick) {
  s.run("click " + form + " CMD_PROCEED");
  for (int q = 1; q <= questions; ++q) {
    const std::string option = std::to_string(pick(q));
    s.run("tick " + std::to_string(secondsEach) + "\nclick " + form + " Option" + option +
          "\nclick " + form + " cmdnext\nclick " + form + " cmdConfirm");
  }
}

void sitWholeTest(Scenario& s, bool fromSummary) {
  s.run(fromSummary ? "click frm_summary Command1" : "click frm_Welcome Image1");
  s.run("click frmDirections Label5");
  sitSection(s, "frm_quant", 37, 30, [](int q) { return 1 + q % 5; });
  ASSERT_EQ(s.driver().dump("frm_verbal")["visible"], true);
  sitSection(s, "frm_verbal", 41, 25, [](int q) { return 1 + (q * 3) % 5; });
}

TEST(WholeTest, SitCompareLeaveRestartAndReviewBothSections) {
  Scenario s;
  s.useSampleStore();
  s.run("date 2026-12-12\nstart");
  sitWholeTest(s, false);

  auto summary = s.driver().dump("frm_summary");
  ASSERT_EQ(summary["visible"], true);
  const std::string list = summary["controls"]["rtf_summary"]["text"];
  EXPECT_NE(list.find("\tQuantitative\t00: 18: 30\t\t"), std::string::npos) << list;
  EXPECT_NE(list.find("1\tVerbal\t\t00: 17:05\t\t"), std::string::npos) << list;
  EXPECT_NE(list.find("Total Score : "), std::string::npos) << list;
  EXPECT_EQ(summary["controls"]["Command1"]["caption"], "Take Test 2");

  const auto responses = s.working<data::Uspd>();
  ASSERT_EQ(responses.size(), 78);
  EXPECT_EQ(responses[1].get(data::Uspd::section), "Quantitative");
  EXPECT_EQ(responses[78].get(data::Uspd::section), "Verbal");
  EXPECT_EQ(s.working(FileId::tdd).size(), 2);
  EXPECT_TRUE(s.working<data::Tsgd>()[1].get(data::Tsgd::taken));

  // The first comparison after a finished test uploads the answers, then compares.
  s.run("answer Yes\nclick frm_summary Image3");
  std::vector<std::string> opened;
  for (const auto& line : s.output()) {
    if (line.contains("event") && line["event"] == "open")
      opened.push_back(line["address"]);
  }
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].find("/php/DiagData.php?tempval=1&testdata="), std::string::npos);
  EXPECT_NE(opened[1].find("/php/Vantrelcompare.php?vSC="), std::string::npos);
  EXPECT_NE(opened[1].find("&vlogin=STUDENT&vchkval=1"), std::string::npos) << opened[1];

  // Leaving from the summary commits the test to the store.
  s.run("answer Yes\nclick frm_summary Image4");
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(s.stored(FileId::uspd).size(), 78);
  EXPECT_EQ(s.stored(FileId::tdd).size(), 2);
  EXPECT_EQ(data::readFile(s.dir() / "dlin.dll"), "\"STUDENT\",2\r\n");

  // The next start opens on the summary; both sections can be reviewed.
  s.restart();
  s.run("start");
  ASSERT_EQ(s.driver().dump("frm_summary")["visible"], true);
  s.run("click frm_summary Label3 1");
  auto review = s.driver().dump("frm_Explain");
  EXPECT_EQ(review["controls"]["lblattempted"]["caption"], "Questions Attempted : 37");
  s.run("click frm_Explain cmdQno 37");
  const std::string text = s.driver().dump("frm_Explain")["controls"]["rtf_q_explain"]["text"];
  EXPECT_NE(text.find("Question # 37"), std::string::npos) << text;
  EXPECT_NE(text.find("Your Answer   : C"), std::string::npos) << text; // 1 + 37 % 5 = 3
  s.run("click frm_Explain Image1\nclick frm_summary Label3 2");
  review = s.driver().dump("frm_Explain");
  EXPECT_EQ(review["controls"]["lblattempted"]["caption"], "Questions Attempted : 41");
}

TEST(WholeTest, SecondTestOfTheSeriesInTheSameRunKeepsTheFirstTestsRecords) {
  Scenario s;
  s.useSampleStore();
  s.run("start");
  sitWholeTest(s, false);
  sitWholeTest(s, true);
  const auto results = s.working<data::Tdd>();
  ASSERT_EQ(results.size(), 4);
  EXPECT_EQ(results[1].get(data::Tdd::test), 1);
  EXPECT_EQ(results[3].get(data::Tdd::test), 2);
  EXPECT_EQ(results[3].get(data::Tdd::section), "Quantitative");
  EXPECT_EQ(s.working(FileId::uspd).size(), 156);
  EXPECT_TRUE(s.working<data::Tsgd>()[2].get(data::Tsgd::taken));
  // Second start button press on the same run's later summaries is disabled.
  EXPECT_EQ(s.driver().dump("frm_summary")["controls"]["Command1"]["enabled"], false);
}

} // namespace
