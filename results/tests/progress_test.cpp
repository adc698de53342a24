// The progress view: its series computed from small hand-made records (one test, five tests, a
// section ended early, a time-out), its charts, and the screen reached from the summary and
// left again through the headless driver, export included.
#include "results/frm_progress.h"
#include "results/progress.h"
#include "results/progress_charts.h"
#include "results/tests/records.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using data::FileId;
using results::QuestionType;
using results::SectionEnd;
using resultstest::answer;
using resultstest::sectionResult;

// Builds a table with the layout of file id and adds the records in the given order, so
// computations can be tested without the store or driver.
data::Table table(FileId id, std::initializer_list<data::Record> records) {
  data::Table t(data::layoutOf(id));
  for (const auto& r : records)
    t.add(r);
  return t;
}

// Returns the first series with exactly that name, or nullptr when none matches. The pointer
// refers into c, so c must outlive its use.
const ui::ChartSeries* seriesNamed(const ui::Chart& c, const std::string& name) {
  for (const auto& s : c.series) {
    if (s.name == name)
      return &s;
  }
  return nullptr;
}

// Collects a series' x values in point order, used to compare which question numbers a series
// marks.
std::vector<double> xs(const ui::ChartSeries& s) {
  std::vector<double> out;
  for (const auto& p : s.points)
    out.push_back(p.x);
  return out;
}

// Only the first character decides, and the match is case-sensitive. A leading space, a lower-case
// letter, an empty code or an unknown letter all give no type.
TEST(QuestionTypes, OnlyTheVeryFirstCharacterOfTheCodeDecides) {
  const struct {
    const char* code;
    std::optional<QuestionType> type;
  } cases[] = {{"S12", QuestionType::SentenceCorrection},
               {"R1", QuestionType::CriticalReasoning},
               {"C7", QuestionType::ReadingComprehension},
               {"P3", QuestionType::ProblemSolving},
               {"D9", QuestionType::DataSufficiency},
               {" S12", std::nullopt},
               {"s12", std::nullopt},
               {"", std::nullopt},
               {"X1", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(results::typeOfCode(c.code), c.type) << '"' << c.code << '"';
}

TEST(WeakestType, LowestShareAskedThenMoreOftenAskedThenListOrderAndOnlyWhenBehind) {
  using A = results::TypeAccuracies;
  // Order: Sentence Correction, Critical Reasoning, Reading Comprehension, Problem Solving,
  // Data Sufficiency.
  const struct {
    const char* name;
    A accuracy;
    std::optional<QuestionType> weakest;
  } cases[] = {
      {"nothing asked", A{}, std::nullopt},
      // A type is the weakest only when another did better.
      {"one type", A{{{}, {4, 1}, {}, {}, {}}}, std::nullopt},
      {"every type at 100%", A{{{4, 4}, {3, 3}, {}, {21, 21}, {14, 14}}}, std::nullopt},
      {"every type at the same share", A{{{4, 2}, {2, 1}, {}, {}, {}}}, std::nullopt},
      {"types never asked are passed over", A{{{3, 3}, {}, {}, {5, 4}, {}}},
       QuestionType::ProblemSolving},
      {"lowest share", A{{{4, 2}, {9, 2}, {3, 1}, {}, {}}}, QuestionType::CriticalReasoning},
      {"equal shares: asked more often", A{{{2, 1}, {4, 2}, {}, {3, 3}, {}}},
       QuestionType::CriticalReasoning},
      {"equal shares, equally often: first listed", A{{{1, 1}, {}, {3, 0}, {}, {3, 0}}},
       QuestionType::ReadingComprehension},
  };
  // Each TypeAccuracy reads {asked, right}. In "lowest share", Critical Reasoning at 2 of 9 (22%)
  // loses to 2 of 4 and 1 of 3. In the tie at 50%, Critical Reasoning wins with 4 asked against 2.
  // In the last case, Reading Comprehension and Data Sufficiency both have 0 of 3, and the earlier
  // listed wins.
  for (const auto& c : cases)
    EXPECT_EQ(results::weakestType(c.accuracy), c.weakest) << c.name;
}

TEST(LevelsAsked, ReplayTheRuleOfEachSection) {
  const struct {
    const char* name;
    bool verbal;
    std::vector<std::pair<std::string, bool>> answers;
    std::vector<int> levels;
  } cases[] = {
      // Quantitative: two right answers at level 3 score 2.5, which asks level 4 next.
      {"quant two right", false, {{"P", true}, {"P", true}, {"D", false}}, {3, 3, 4}},
      {"quant none right", false, {{"P", false}, {"D", false}, {"P", false}}, {3, 3, 2}},
      // Verbal: two right at level 3 score 2.0 (level 4), one 1.0 (level 3), none (level 2).
      {"verbal two right", true, {{"S", true}, {"R", true}, {"S", true}}, {3, 3, 4}},
      {"verbal one right", true, {{"S", false}, {"R", true}, {"S", true}}, {3, 3, 3}},
      {"verbal none right", true, {{"S", false}, {"R", false}, {"C", true}}, {3, 3, 2}},
      {"no answers", true, {}, {}},
  };
  // Each vector holds one level per answer: the level asked before that answer. In every case here
  // the first two are 3, only the third depends on earlier answers, and no answers give no levels.
  for (const auto& c : cases)
    EXPECT_EQ(results::levelsAsked(c.verbal, c.answers), c.levels) << c.name;
}

// One test: a Quantitative section of four questions and a Verbal one of three, both whole.
struct OneTest {
  // The third argument of sectionResult is seconds used and the fourth is marks. The answers add
  // seconds taken (seventh argument) and level found (eighth).
  data::Table tdd = table(FileId::tdd, {sectionResult(1, "Quantitative", 2000, 3),
                                        sectionResult(1, "Verbal", 1500, 2)});
  // Quantitative times of 1000, 500, 1400 and 100 accumulate to elapsed 1000, 1500, 2900 and 3000.
  // The right answers are P1, P2, D2, S1 and C1.
  data::Table uspd =
      table(FileId::uspd,
            {answer("P1", 1, "Quantitative", 2, 2, 1000, 3),
             answer("D1", 1, "Quantitative", 1, 4, 500, 3),
             answer("P2", 1, "Quantitative", 3, 3, 1400, 2),
             answer("D2", 1, "Quantitative", 5, 5, 100, 2), answer("S1", 1, "Verbal", 1, 1, 500, 3),
             answer("R1", 1, "Verbal", 2, 3, 600, 3), answer("C1", 1, "Verbal", 4, 4, 400, 3)});
};

TEST(Progress, OneTestHasItsMarksScoreAccuracyPacingAndPath) {
  const OneTest t;
  // 4 and 3 are the Quantitative and Verbal question counts. The even pace divides 4500 s among
  // them: 4500 / 4 = 1125 and 4500 / 3 = 1500.
  const results::Progress p = results::buildProgress(t.uspd, t.tdd, 4, 3);
  EXPECT_EQ(p.tests, (std::vector<std::int32_t>{1}));
  ASSERT_EQ(p.marks.size(), 1u);
  // The marks come from tdd (3 and 2), and the score is Actual_Score of their sum, 5.
  EXPECT_EQ(p.marks[0], (results::TestMarks{1, 3, 2, results::Actual_Score(5)}));

  ASSERT_EQ(p.accuracy.size(), 1u);
  const auto& a = p.accuracy[0].types;
  EXPECT_EQ(a[0], (results::TypeAccuracy{1, 1})); // Sentence Correction
  EXPECT_EQ(a[1], (results::TypeAccuracy{1, 0})); // Critical Reasoning
  EXPECT_EQ(a[3], (results::TypeAccuracy{2, 2})); // Problem Solving
  EXPECT_EQ(a[4], (results::TypeAccuracy{2, 1})); // Data Sufficiency
  // Critical Reasoning, at 0 of 1, has the lowest share.
  EXPECT_EQ(p.accuracy[0].weakest, QuestionType::CriticalReasoning);

  ASSERT_EQ(p.sections.size(), 2u);
  const results::SectionSeries& q = p.sections[0];
  EXPECT_FALSE(q.verbal);
  EXPECT_EQ(q.end, SectionEnd::Completed);
  EXPECT_DOUBLE_EQ(q.evenPace, 1125);
  ASSERT_EQ(q.questions.size(), 4u);
  // Elapsed 1000, 1500, 2900, 3000 against the pace 1125, 2250, 3375, 4500.
  const std::vector<bool> behind = {false, false, false, false};
  std::vector<bool> got;
  for (const auto& step : q.questions)
    got.push_back(step.behind);
  EXPECT_EQ(got, behind);
  EXPECT_EQ(q.questions[2].elapsed, 2900);
  EXPECT_EQ(q.questions[1].levelAsked, 3);
  EXPECT_EQ(q.questions[2].levelAsked, 3);
  // Question 3 was asked at level 3, but its record says level 2 was found.
  EXPECT_EQ(q.questions[2].levelFound, 2);
  EXPECT_TRUE(q.questions[2].right);

  const results::SectionSeries& v = p.sections[1];
  EXPECT_TRUE(v.verbal);
  EXPECT_DOUBLE_EQ(v.evenPace, 1500);
  // The Verbal section used 1500 s, equal to the answer times 500 + 600 + 400.
  EXPECT_EQ(v.used, 1500);
  EXPECT_EQ(v.marks, 2);
}

TEST(Progress, FiveTestsEachScoredAndWeighedWithTheWeakestOverAll) {
  data::Table tdd(data::layoutOf(FileId::tdd));
  data::Table uspd(data::layoutOf(FileId::uspd));
  for (int test = 1; test <= 5; ++test) {
    // Test t has Quantitative marks 10 + t and Verbal 12 + 2t, summing to 22 + 3t: 25 for test 1
    // up to 37 for test 5.
    tdd.add(sectionResult(test, "Quantitative", 3000, 10 + test));
    tdd.add(sectionResult(test, "Verbal", 3000, 12 + 2 * test));
    // Critical Reasoning goes from none right to all right; Sentence Correction stays at half.
    for (int i = 0; i < 4; ++i)
      uspd.add(answer("R" + std::to_string(i), test, "Verbal", 1, i < test - 1 ? 1 : 2));
    // S1 is right and S2 wrong in every test, so Sentence Correction stays at 1 of 2 and totals 5
    // of 10.
    uspd.add(answer("S1", test, "Verbal", 1, 1));
    uspd.add(answer("S2", test, "Verbal", 1, 2));
  }
  // 37 and 41 are the per-section question counts, passed on to the series.
  const results::Progress p = results::buildProgress(uspd, tdd, 37, 41);
  ASSERT_EQ(p.marks.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const int test = i + 1;
    EXPECT_EQ(p.marks[static_cast<std::size_t>(i)].score,
              results::Actual_Score(static_cast<std::int16_t>(22 + 3 * test)));
  }
  // Answer i of test t is right only when i < t - 1. In test 1, Critical Reasoning's 0 of 4 trails
  // Sentence Correction's 1 of 2. In test 5 it reaches 4 of 4, leaving Sentence Correction the
  // weakest.
  EXPECT_EQ(p.accuracy[0].weakest, QuestionType::CriticalReasoning);
  EXPECT_EQ(p.accuracy[4].weakest, QuestionType::SentenceCorrection);
  // Over all five: Critical Reasoning 10 of 20 right, Sentence Correction 5 of 10: equal
  // shares, so neither is behind the other and none is named the weakest.
  EXPECT_EQ(p.overall[1], (results::TypeAccuracy{20, 10}));
  EXPECT_EQ(p.overall[0], (results::TypeAccuracy{10, 5}));
  EXPECT_EQ(p.weakestOverall, std::nullopt);
  EXPECT_EQ(p.sections.size(), 10u);

  const ui::Chart scores = results::scoresChart(p);
  EXPECT_EQ(scores.categories.size(), 5u);
  ASSERT_NE(seriesNamed(scores, "Scaled score"), nullptr);
  EXPECT_TRUE(seriesNamed(scores, "Scaled score")->rightAxis);
  EXPECT_EQ(seriesNamed(scores, "Scaled score")->points.back().y, results::Actual_Score(37));
  EXPECT_EQ(scores.table.rows.size(), 5u);
  // The description compares the last test's score with the one before it.
  EXPECT_NE(scores.description.find("up 15 from Test 4"), std::string::npos) << scores.description;

  const ui::Chart accuracy = results::accuracyChart(p);
  EXPECT_EQ(accuracy.series.size(), 5u);
  // Five test rows and a final "All tests" row. Column 1 names the weakest type and the type
  // columns follow in list order, so rows[0][3] is test 1's Critical Reasoning.
  ASSERT_EQ(accuracy.table.rows.size(), 6u);
  EXPECT_EQ(accuracy.table.rows.back().front(), "All tests");
  EXPECT_EQ(accuracy.table.rows.back()[1], "none");
  EXPECT_NE(accuracy.description.find("Over all tests: no type is behind the others: every type "
                                      "answered has 50% right."),
            std::string::npos)
      << accuracy.description;
  EXPECT_EQ(accuracy.table.rows[0][3], "0 of 4 (0%)");
  EXPECT_NE(accuracy.description.find("Weakest type in Test 5: Sentence Correction, 1 of 2 right"),
            std::string::npos)
      << accuracy.description;
  // Every series has its own colour of the colour-blind-safe set.
  std::set<ui::Colour> colours;
  for (const auto& s : accuracy.series)
    colours.insert(s.colour);
  EXPECT_EQ(colours.size(), 5u);

  const std::vector<ui::Chart> all = results::progressCharts(p);
  // Two overall charts plus a pacing and a path chart for each of the ten sections: 2 + 10 × 2 =
  // 22, each with a distinct id.
  EXPECT_EQ(all.size(), 22u);
  std::set<std::string> ids;
  for (const auto& c : all) {
    ids.insert(c.id);
    EXPECT_FALSE(c.y.title.empty()) << c.id;
    EXPECT_FALSE(c.table.columns.empty()) << c.id;
  }
  EXPECT_EQ(ids.size(), all.size());
  EXPECT_TRUE(ids.contains("pacing-test-3-verbal"));
}

TEST(Progress, ASectionEndedEarlyOrTimedOutMarksTheQuestionsNotAnswered) {
  const struct {
    const char* name;
    int seconds;
    SectionEnd end;
    const char* missedName;
    const char* said;
  } cases[] = {
      {"ended early", 1200, SectionEnd::EndedEarly, "Not answered: ended early",
       "The section was ended with 3 questions not answered (3 to 5)."},
      {"time-out", 4500, SectionEnd::TimedOut, "Not answered: time out",
       "Time ran out with 3 questions not answered (3 to 5)."},
  };
  // Both cases answer two of five Quantitative questions, so only the section's seconds tell the
  // ending: 1200 counts as ended early and 4500 as timed out.
  for (const auto& c : cases) {
    const data::Table tdd = table(FileId::tdd, {sectionResult(2, "Quantitative", c.seconds, 1)});
    // The pace of five questions is 900 s each: the first answer is behind it, the second not.
    const data::Table uspd = table(FileId::uspd, {answer("P1", 2, "Quantitative", 1, 1, 1000),
                                                  answer("P2", 2, "Quantitative", 1, 2, 500)});
    // Test 2, Quantitative, five questions: the series holds every question, answered or not.
    const results::SectionSeries s = results::sectionSeries(uspd, tdd, 2, false, 5);
    EXPECT_EQ(s.end, c.end) << c.name;
    EXPECT_EQ(s.answered(), 2) << c.name;
    ASSERT_EQ(s.questions.size(), 5u) << c.name;
    // Elapsed 1000 exceeds the pace of 900 for question 1, while 1000 + 500 = 1500 stays under
    // 1800 for question 2.
    EXPECT_TRUE(s.questions[0].behind) << c.name;
    EXPECT_FALSE(s.questions[1].behind) << c.name;
    EXPECT_FALSE(s.questions[4].answered) << c.name;
    EXPECT_EQ(s.behind(), 1) << c.name;

    const ui::Chart pacing = results::pacingChart(s);
    const ui::ChartSeries* missed = seriesNamed(pacing, c.missedName);
    ASSERT_NE(missed, nullptr) << c.name;
    // Questions 3 to 5 form the not-answered series, whose name follows how the section ended.
    EXPECT_EQ(xs(*missed), (std::vector<double>{3, 4, 5})) << c.name;
    ASSERT_NE(seriesNamed(pacing, "Behind the pace so far"), nullptr);
    EXPECT_EQ(xs(*seriesNamed(pacing, "Behind the pace so far")), (std::vector<double>{1}));
    EXPECT_NE(pacing.description.find(c.said), std::string::npos) << pacing.description;
    EXPECT_EQ(pacing.table.rows.size(), 5u);
    // The last column of the pacing table reads "no" for an unanswered question.
    EXPECT_EQ(pacing.table.rows[4].back(), "no");

    const ui::Chart path = results::pathChart(s);
    // P1 was given 1 against 1 (right) and P2 was given 2 against 1 (wrong).
    EXPECT_EQ(xs(*seriesNamed(path, "Right")), (std::vector<double>{1}));
    EXPECT_EQ(xs(*seriesNamed(path, "Wrong")), (std::vector<double>{2}));
    EXPECT_EQ(path.table.rows[2].back(), "not answered");
  }
}

TEST(Progress, ALevelFoundAwayFromTheLevelAskedIsCountedAndSaid) {
  const data::Table tdd = table(FileId::tdd, {sectionResult(1, "Verbal", 600, 1)});
  // The rule asks level 3 for both; the bank gave level 5 for the second.
  const data::Table uspd = table(FileId::uspd, {answer("S1", 1, "Verbal", 1, 1, 60, 3),
                                                answer("S2", 1, "Verbal", 1, 2, 60, 5)});
  const results::SectionSeries s = results::sectionSeries(uspd, tdd, 1, true, 2);
  // With only one answer before it, the second question is still asked at level 3. Its mismatch
  // with found level 5 is counted once in the description.
  EXPECT_EQ(s.questions[1].levelAsked, 3);
  EXPECT_EQ(s.questions[1].levelFound, 5);
  const ui::Chart path = results::pathChart(s);
  EXPECT_NE(path.description.find("At 1 question the bank had none left"), std::string::npos)
      << path.description;
  // A path table row holds the question number, type letter, level asked, level found and verdict.
  EXPECT_EQ(path.table.rows[1], (std::vector<std::string>{"2", "S", "3", "5", "wrong"}));
  // The type letters are said in words, and a marker at level 5 has room above it.
  EXPECT_NE(path.description.find("Types: S Sentence Correction, R Critical Reasoning, C Reading "
                                  "Comprehension."),
            std::string::npos)
      << path.description;
  EXPECT_GT(path.y.max, 5.0);
}

TEST(Progress, MarksBeyondSixteenBitsAreAnErrorNotAWrap) {
  const data::Table tdd = table(FileId::tdd, {sectionResult(1, "Quantitative", 60, 40000)});
  // 40000 marks exceed the 16-bit maximum of 32767, so marksPerTest throws overflow_error instead
  // of keeping a wrapped value.
  EXPECT_THROW(results::marksPerTest(tdd), std::overflow_error);
}

TEST(ChartCsv, QuotesWhatNeedsItAndWritesUtf8) {
  ui::ChartTable t;
  t.columns = {"Question", "Note"};
  t.rows = {{"1", "plain"}, {"2", "a, b"}, {"3", "say \"hi\""}, {"4", "caf\xE9"}};
  // Fields with a comma or quote are wrapped in quotes with inner quotes doubled, and every row
  // ends in CR LF. The single byte 0xE9 is written as the two bytes 0xC3 0xA9.
  EXPECT_EQ(ui::csvText(t), "Question,Note\r\n1,plain\r\n2,\"a, b\"\r\n3,\"say \"\"hi\"\"\"\r\n"
                            "4,caf\xC3\xA9\r\n");
}

// The screen, through the driver: reached from the summary and left with Back.
class ProgressScreen : public ::testing::Test {
protected:
  void oneTest() {
    // Replaces the stored tdd and uspd tables with the OneTest records and writes them, so the
    // screen sees the same data as the computation tests. A start run must follow.
    resultstest::firstTestSat(s);
    const OneTest t;
    s.store(FileId::tdd) = t.tdd;
    s.store(FileId::uspd) = t.uspd;
    s.writeStore();
  }
  nlohmann::ordered_json dump() { return s.driver().dump("frm_progress"); }
  // The chart drawn on the screen, or null.
  nlohmann::ordered_json chartOnView() {
    const auto d = dump();
    // Every chart is listed, but only the one drawn carries a non-null control.
    for (const auto& c : d["charts"]) {
      if (!c["control"].is_null())
        return c;
    }
    return nullptr;
  }

  support::Scenario s;
};

TEST_F(ProgressScreen, OpensFromTheSummaryShowsEachViewAndGoesBack) {
  oneTest();
  s.run("start");
  const auto summary = s.driver().dump("frm_summary");
  const auto& button = summary["controls"]["Image6"];
  EXPECT_EQ(button["caption"], "&Progress");
  EXPECT_EQ(button["visible"], true);
  // On the panel, above the other pictures, overlapping none of them.
  for (const char* other : {"Image1", "Image2", "Image3", "Image4", "Image5"}) {
    const auto& o = summary["controls"][other];
    const int bottom = button["top"].get<int>() + button["height"].get<int>();
    EXPECT_LE(bottom, o["top"].get<int>()) << other;
  }

  s.run("click frm_summary Image6");
  auto d = dump();
  ASSERT_EQ(d["visible"], true);
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], false);
  EXPECT_EQ(d["fields"]["view"], "scores");
  auto chart = chartOnView();
  ASSERT_FALSE(chart.is_null());
  EXPECT_EQ(chart["id"], "scores");
  EXPECT_EQ(chart["tablecontrol"], "picTable");
  EXPECT_EQ(d["controls"]["lblTitle"]["caption"], "Scaled score and marks per test");
  EXPECT_EQ(d["controls"]["cmdEarlier"]["visible"], false);
  // Every chart is in the dump, those not on view with no control.
  EXPECT_EQ(d["charts"].size(), 6u);

  s.run("click frm_progress cmdAccuracy");
  EXPECT_EQ(chartOnView()["id"], "accuracy");
  EXPECT_NE(dump()["controls"]["lblFinding"]["caption"].get<std::string>().find(
                "Weakest type in Test 1: Critical Reasoning"),
            std::string::npos);

  // The pacing view starts at the first test and its Quantitative section. cmdEarlier is disabled
  // because test 1 has no earlier test.
  s.run("click frm_progress cmdPacing");
  d = dump();
  EXPECT_EQ(chartOnView()["id"], "pacing-test-1-quantitative");
  EXPECT_EQ(d["controls"]["lblTest"]["caption"], "Test 1");
  EXPECT_EQ(d["controls"]["cmdEarlier"]["enabled"], false);
  EXPECT_EQ(d["fields"]["section"], "Quantitative");
  // The selected section button takes the colour of the selected view button.
  EXPECT_EQ(d["controls"]["cmdQuant"]["backcolor"], d["controls"]["cmdPacing"]["backcolor"]);
  EXPECT_NE(d["controls"]["cmdVerbal"]["backcolor"], d["controls"]["cmdPacing"]["backcolor"]);
  s.run("click frm_progress cmdVerbal\nclick frm_progress cmdPath");
  EXPECT_EQ(chartOnView()["id"], "path-test-1-verbal");
  EXPECT_EQ(dump()["fields"]["section"], "Verbal");

  s.run("click frm_progress cmdBack");
  EXPECT_EQ(dump()["loaded"], false);
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
  // The promotional view has no progress button; the result view brings it back.
  s.run("click frm_summary Image2");
  EXPECT_EQ(s.driver().dump("frm_summary")["controls"]["Image6"]["visible"], false);
  s.run("click frm_summary Image5");
  EXPECT_EQ(s.driver().dump("frm_summary")["controls"]["Image6"]["visible"], true);
}

TEST_F(ProgressScreen, ExportWritesEveryChartAsPictureAndTableOrNothingWhenNoFolderIsChosen) {
  oneTest();
  support::TempDir out;
  // "folder -" chooses no folder, so export writes nothing and shows no message.
  s.run("start\nclick frm_summary Image6\nfolder -\nclick frm_progress cmdExport");
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  EXPECT_TRUE(s.messages().empty());

  s.run("folder " + out.path().string() + "\nclick frm_progress cmdExport");
  const std::filesystem::path csv = out.path() / "korvat-progress-scores.csv";
  ASSERT_TRUE(std::filesystem::exists(csv));
  // The scores row holds test number, Quantitative marks, Verbal marks and the scaled score of 5.
  EXPECT_EQ(data::readFile(csv), "Test,Quantitative marks,Verbal marks,Scaled score\r\n1,3,2," +
                                     std::to_string(results::Actual_Score(5)) + "\r\n");
  for (const char* id :
       {"scores", "accuracy", "pacing-test-1-quantitative", "path-test-1-verbal"}) {
    const std::string stem = std::string("korvat-progress-") + id;
    EXPECT_TRUE(std::filesystem::exists(out.path() / (stem + ".csv"))) << id;
  }
  // One message reports the export and counts six tables, one per chart.
  ASSERT_EQ(s.messages().size(), 1u);
  EXPECT_NE(s.messages()[0].find("6 tables (CSV)"), std::string::npos) << s.messages()[0];

  // A folder that cannot be written says so and names the file.
  s.run("folder " + (out.path() / "missing").string() + "\nclick frm_progress cmdExport");
  // Exporting into a folder that doesn't exist adds a second message and keeps the progress screen
  // open.
  ASSERT_EQ(s.messages().size(), 2u);
  EXPECT_NE(s.messages()[1].find("could not be exported"), std::string::npos) << s.messages()[1];
  EXPECT_EQ(s.driver().dump("frm_progress")["visible"], true);
}

TEST_F(ProgressScreen, BeforeAnySectionIsFinishedItSaysSo) {
  // With no section results stored there is nothing to chart: the chart is hidden, export is
  // disabled, and pacing shows no test label.
  resultstest::firstTestSat(s);
  s.writeStore();
  s.run("start\nclick frm_summary Image6");
  const auto d = dump();
  EXPECT_EQ(d["controls"]["picChart"]["visible"], false);
  EXPECT_EQ(d["controls"]["cmdExport"]["enabled"], false);
  EXPECT_NE(
      d["controls"]["lblFinding"]["caption"].get<std::string>().find("once you have finished"),
      std::string::npos);
  s.run("click frm_progress cmdPacing");
  EXPECT_EQ(dump()["controls"]["lblTest"]["visible"], false);
}

} // namespace
