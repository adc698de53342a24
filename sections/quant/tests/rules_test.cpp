/*
 * Checks the pure scoring and layout rules of the Quantitative section without any screen.
 * levelFor chooses the level of the next question from the running score and the question number,
 * and nextLevelDown gives the order in which lower levels are tried when a level has nothing left.
 * answerPoints and addsToScore decide what an answer adds to the score, and sectionMarks turns the
 * final score into whole marks. The remaining tests cover the formatting of question codes and
 * Data Sufficiency text, and the sizes and row positions of the answer area.
 */
#include "sections/quant/quant_rules.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace quant;

// The thresholds T5, T4, T3, T2 of each score-driven question, as the section's table gives
// them; every row is checked just above T5 and at each threshold, where the lower band wins.
struct Row {
  // q is the question number; t5 to t2 are that question's thresholds, falling from left to right
  // in every row.
  int q;
  double t5, t4, t3, t2;
};

// Each row stands alone: thresholds do not rise steadily with the question number (q24's T5 of
// 22.7 is below q23's 25.6).
constexpr Row kRows[] = {
    {5, 5.4, 3.7, 1.9, 1.4},      {6, 5.6, 4.1, 2.9, 1.4},      {7, 5.6, 4.8, 3.4, 1.4},
    {8, 7.3, 5.6, 3.8, 2.6},      {9, 9.1, 6.7, 4.0, 2.2},      {10, 10.8, 7.1, 5.2, 3.9},
    {11, 12.5, 8.2, 5.4, 4.7},    {12, 13.1, 9.1, 6.1, 4.7},    {13, 14.2, 9.4, 7.1, 4.7},
    {14, 14.7, 9.8, 7.1, 4.7},    {15, 15.1, 11.4, 7.8, 5.7},   {16, 15.8, 12.9, 8.3, 6.6},
    {17, 16.6, 13.2, 10.2, 7.7},  {18, 17.9, 13.7, 11.9, 7.9},  {19, 19.7, 15.2, 9.7, 8.9},
    {20, 20.7, 16.7, 11.4, 9.9},  {21, 22.6, 18.2, 12.6, 10.9}, {22, 24.0, 19.7, 13.7, 10.9},
    {23, 25.6, 18.7, 14.8, 12.4}, {24, 22.7, 20.9, 16.2, 13.4}, {25, 24.4, 22.4, 14.9, 14.4},
    {26, 26.2, 21.2, 16.4, 14.2}, {27, 27.2, 20.2, 17.7, 14.2}, {28, 27.8, 21.7, 18.9, 14.2},
    {29, 28.0, 23.2, 18.4, 16.3}, {30, 29.4, 23.3, 19.3, 14.2}, {31, 30.8, 23.9, 20.2, 14.9},
    {32, 31.8, 24.7, 20.9, 15.4}, {33, 32.4, 25.3, 21.4, 15.9}, {34, 29.2, 23.3, 19.3, 14.2},
    {35, 33.9, 26.7, 22.4, 16.7},
};

class LevelTable : public testing::TestWithParam<Row> {};

TEST_P(LevelTable, EachBandStartsJustAboveItsThreshold) {
  const Row& r = GetParam();
  EXPECT_EQ(levelFor(r.t5 + 0.01, r.q), 5);
  EXPECT_EQ(levelFor(r.t5, r.q), 4);
  EXPECT_EQ(levelFor(r.t4 + 0.01, r.q), 4);
  EXPECT_EQ(levelFor(r.t4, r.q), 3);
  EXPECT_EQ(levelFor(r.t3 + 0.01, r.q), 3);
  EXPECT_EQ(levelFor(r.t3, r.q), 2);
  EXPECT_EQ(levelFor(r.t2 + 0.01, r.q), 2);
  EXPECT_EQ(levelFor(r.t2, r.q), 1);
  EXPECT_EQ(levelFor(0, r.q), 1);
}

// The name generator labels each instance "q5" to "q35" instead of by its index in kRows.
INSTANTIATE_TEST_SUITE_P(Questions5To35, LevelTable, testing::ValuesIn(kRows),
                         [](const auto& info) { return "q" + std::to_string(info.param.q); });

struct FixedCase {
  const char* name;
  int q;
  double score;
  // std::nullopt means levelFor returns no level at all.
  std::optional<int> level;
};

// Questions 1 and 2 always ask for level 3. Question 3 looks only at exact scores: 2.5 (two right
// answers at level 3, each worth 1.25) gives 4, 1.25 gives 3, and anything else gives 2. Question
// 4 also matches exact values, so 5.0 falls to 2 rather than ranking above 4.0. Question 36 always
// gives 4 and 37 always gives 5. Anything beyond 37 has no level.
TEST(LevelRule, FirstFourAndLastQuestionsFollowTheirOwnRows) {
  const FixedCase cases[] = {
      {"q1 whatever the score", 1, 40, 3},
      {"q2 at 0", 2, 0, 3},
      {"q3 after two right at level 3", 3, 2.5, 4},
      {"q3 after one right", 3, 1.25, 3},
      {"q3 after none", 3, 0, 2},
      {"q3 any other score", 3, 2.0, 2},
      {"q4 at exactly 4.0", 4, 4.0, 4},
      {"q4 at exactly 2.5", 4, 2.5, 3},
      {"q4 at 1.25", 4, 1.25, 2},
      {"q4 at 1.0", 4, 1.0, 2},
      {"q4 at 0.9", 4, 0.9, 1},
      {"q4 at 0", 4, 0, 1},
      {"q4 above every exact value", 4, 5.0, 2},
      {"q36 at 0", 36, 0, 4},
      {"q36 at 40", 36, 40, 4},
      {"q37 at 0", 37, 0, 5},
      {"q38 has no level", 38, 10, std::nullopt},
      {"q100 has no level", 100, 10, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(levelFor(c.score, c.q), c.level) << c.name;
}

TEST(LevelRule, FallbackDescendsThroughEveryLevelAndStartsNoLevelAtTwo) {
  std::string order;
  // The level is appended before each step, so six entries show one full cycle from 3: down to 1,
  // wrapping to 5, and back to 3.
  for (int level = 3, i = 0; i < 6; ++i, level = nextLevelDown(level)) {
    order += std::to_string(level);
  }
  EXPECT_EQ(order, "321543");
  // A level of 0 falls back to 2.
  EXPECT_EQ(nextLevelDown(0), 2);
}

// Points are level / 4 + 0.5, so level 3 earns 1.25; a wrong answer earns 0, and level 0 still
// earns 0.5.
TEST(Points, RightAnswerEarnsQuarterLevelPlusHalf) {
  const double expected[] = {0.75, 1.0, 1.25, 1.5, 1.75};
  for (int level = 1; level <= 5; ++level) {
    EXPECT_DOUBLE_EQ(answerPoints(level, true), expected[level - 1]) << "level " << level;
    EXPECT_DOUBLE_EQ(answerPoints(level, false), 0.0) << "level " << level;
  }
  EXPECT_DOUBLE_EQ(answerPoints(0, true), 0.5); // a question past the plan's 37th
}

// 'P' answers stop adding at questions 36 and 37, 'D' answers add there, and an unknown or empty
// type never adds.
TEST(Points, ProblemSolvingAnswersTo36And37AddNothing) {
  struct Case {
    const char* type;
    int q;
    bool adds;
  };
  const Case cases[] = {{"P", 35, true}, {"P", 36, false}, {"P", 37, false}, {"D", 36, true},
                        {"D", 37, true}, {"X", 1, false},  {"", 1, false}};
  for (const auto& c : cases)
    EXPECT_EQ(addsToScore(c.type, c.q), c.adds) << c.type << c.q;
}

TEST(Scoring, UnreachedQuestionsCostHalfAMarkAndHalvesRoundToEven) {
  struct Case {
    const char* name;
    double score;
    int q_no;
    int marks;
  };
  const Case cases[] = {
      {"normal end counts question 37 unreached", 30.0, 37, 30}, // 29.5 -> 30
      {"29.0 at the end rounds 28.5 down", 29.0, 37, 28},
      {"time over at question 20 deducts 9", 20.25, 20, 11},
      {"never below 0", 5.0, 20, 0},
      {"past the end nothing is deducted", 12.5, 38, 12},
      {"13.5 rounds up to even", 13.5, 38, 14},
      {"a longer plan deducts nothing", 12.75, 40, 13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sectionMarks(c.score, c.q_no), c.marks) << c.name;
}

// Codes are trimmed and upper-cased, so an all-blank code becomes empty.
TEST(PlanCodes, AreComparedTrimmedAndUpperCased) {
  EXPECT_EQ(normalType(" p "), "P");
  EXPECT_EQ(normalType("D"), "D");
  EXPECT_EQ(normalType("   "), "");
}

// The trimmed question is followed by two CRLFs, and each non-empty statement gets a "(n)  "
// prefix. Statement 1 always ends in a CRLF and statement 2 never does, which is why "only the
// first" keeps a trailing line break. An empty statement is dropped whole.
TEST(DataSufficiency, QuestionTextCarriesTheStatementsThatAreThere) {
  struct Case {
    const char* name;
    const char* question;
    const char* s1;
    const char* s2;
    const char* text;
  };
  const Case cases[] = {
      {"both", "Is x > 0?", "x = 2", "y = 3", "Is x > 0?\r\n\r\n(1)  x = 2\r\n(2)  y = 3"},
      {"none keeps the line breaks", "Is x > 0?", "", "", "Is x > 0?\r\n\r\n"},
      {"only the second", "Is x > 0?", "", "y = 3", "Is x > 0?\r\n\r\n(2)  y = 3"},
      {"only the first", "Is x > 0?", "x = 2", "", "Is x > 0?\r\n\r\n(1)  x = 2\r\n"},
      {"outer blanks go", "  Is x > 0?", "", "y = 3  ", "Is x > 0?\r\n\r\n(2)  y = 3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dataSufficiencyText(c.question, c.s1, c.s2), c.text) << c.name;
}

// A Data Sufficiency question is 7500 wide with figure 0 and 6915 with a figure. Problem Solving
// narrows to 6915 when it has a figure and otherwise keeps the current width. A tall Data
// Sufficiency question grows by 600 each time (1800, 2400, 3000), and a question that is not tall
// resets to 1800.
TEST(Layout, DataSufficiencyLabelSizeAndAnswerRows) {
  EXPECT_EQ(dataSufficiencyWidth(0), 7500);
  EXPECT_EQ(dataSufficiencyWidth(3), 6915);
  EXPECT_EQ(problemSolvingWidth(7575, true), 6915);
  EXPECT_EQ(problemSolvingWidth(7500, true), 6915);
  EXPECT_EQ(problemSolvingWidth(6915, true), 6915);
  EXPECT_EQ(problemSolvingWidth(7500, false), 7500) << "without a figure the width carries over";
  EXPECT_EQ(problemSolvingWidth(6915, false), 6915);
  EXPECT_EQ(dataSufficiencyHeight(1800, true), 2400);
  EXPECT_EQ(dataSufficiencyHeight(2400, true), 3000);
  EXPECT_EQ(dataSufficiencyHeight(3000, false), 1800);

  // The first box top is 840 + 1800 + 200 = 2840, and each later box starts at the previous top
  // plus its height plus 100 (2840 + 250 + 100 = 3190). Ovals sit 80 above their box, except the
  // last, which sits 90 above (4240 − 90 = 4150).
  const RowTops oneLine = rowTops(840, 1800, {250, 250, 250, 250, 250});
  EXPECT_EQ(oneLine.box, (std::array<int, 5>{2840, 3190, 3540, 3890, 4240}));
  EXPECT_EQ(oneLine.oval, (std::array<int, 5>{2760, 3110, 3460, 3810, 4150}));
  // Same rule with mixed heights: 840 + 2400 + 200 = 3440, then 3440 + 495 + 100 = 4035, then 4035
  // + 250 + 100 = 4385.
  const RowTops mixed = rowTops(840, 2400, {495, 250, 495, 250, 495});
  EXPECT_EQ(mixed.box, (std::array<int, 5>{3440, 4035, 4385, 4980, 5330}));
}

} // namespace
