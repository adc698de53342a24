// The Verbal rules that need no screen: the level rule, points, fallbacks, the bank choice,
// the shuffle keys, the texts and layout arithmetic, and the two records.
#include "sections/verbal/bank.h"
#include "sections/verbal/layout.h"
#include "sections/verbal/level_rule.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace verbal {
namespace {

// ---------------------------------------------------------------------------------------------
// Level rule

struct LevelCase {
  // Also the test's name, so it must be unique and hold only letters and digits.
  std::string name;
  int q;
  double s;          // running score
  double I;          // points of the answer before
  int ans;           // its right flag
  LevelState before; // cur_level, blk_score, blk_score2
  int level;         // expected
  // A value of -1 means the accumulator must keep its value from before; the cases expect only
  // values of zero and above.
  double blk = -1;   // expected blk_score (-1: unchanged)
  double blk2 = -1;  // expected blk_score2 (-1: unchanged)
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c) {
  return os << c.name;
}

class LevelRule : public testing::TestWithParam<LevelCase> {};

// Both the return value and st.cur_level must equal the expected level, and each accumulator must
// hold its expected or unchanged value.
TEST_P(LevelRule, GivesTheLevelAndKeepsTheBlocks) {
  const LevelCase& c = GetParam();
  LevelState st = c.before;
  EXPECT_EQ(
      setLevel(st, c.s, static_cast<std::int16_t>(c.q), c.I, static_cast<std::int16_t>(c.ans)),
      c.level);
  EXPECT_EQ(st.cur_level, c.level);
  EXPECT_DOUBLE_EQ(st.blk_score, c.blk < 0 ? c.before.blk_score : c.blk);
  EXPECT_DOUBLE_EQ(st.blk_score2, c.blk2 < 0 ? c.before.blk_score2 : c.blk2);
}

// The rows that read a running score, each at its thresholds: equal to a threshold takes the
// band below it ("above" is strict), except the lowest, where "at most" takes level 1.
struct ScoreRow {
  int q;
  double t5, t4, t3, t1;
};
// Kept apart from the rule's own table, so a changed threshold there fails these cases. t1 is the
// lowest threshold, and a score at or below it gives level 1.
constexpr ScoreRow kScoreRows[] = {
    {7, 5.4, 3.9, 2.9, 1.4},      {9, 7.4, 5.7, 3.4, 2.2},    {14, 14.4, 10.2, 6.7, 3.9},
    {15, 15.4, 11.2, 7.7, 4.7},   {16, 15.7, 12.2, 8.7, 5.4}, {17, 17.2, 12.9, 8.7, 6.2},
    {18, 17.9, 13.7, 9.9, 7.2},   {19, 18.9, 14.7, 9.4, 7.7}, {20, 20.4, 15.4, 10.9, 8.2},
    {28, 29.2, 24.9, 18.7, 13.4}, {38, 6.2, 4.9, 3.2, 2.2},
};

// For q7 the seven points give these levels: 5.41 gives 5, 5.4 gives 4, 3.9 gives 3, 2.9 gives 2,
// 1.4 gives 1, 1.41 gives 2 and 0 gives 1.
std::vector<LevelCase> scoreRowCases() {
  std::vector<LevelCase> cases;
  const LevelState mid{3, 1.0, 2.0};
  for (const ScoreRow& r : kScoreRows) {
    const std::string q = "q" + std::to_string(r.q);
    const struct {
      const char* what;
      double s;
      int level;
    } points[] = {{"AboveT5", r.t5 + 0.01, 5},
                  {"AtT5", r.t5, 4},
                  {"AtT4", r.t4, 3},
                  {"AtT3", r.t3, 2},
                  {"AtT1", r.t1, 1},
                  {"AboveT1", r.t1 + 0.01, 2},
                  {"Zero", 0.0, 1}};
    for (const auto& p : points) {
      cases.push_back({q + p.what, r.q, p.s, 9.0, 0, mid, p.level});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ScoreRows, LevelRule, testing::ValuesIn(scoreRowCases()),
                         [](const auto& info) { return info.param.name; });

// Accumulators of 2.0 and 1.5 make additions and clears visible: q10 adds 1.5 to 2.0 and expects
// 3.5.
const LevelState kAt3{3, 2.0, 1.5};
const LevelState kAt1{1, 2.0, 1.5};
const LevelState kAt5{5, 2.0, 1.5};

// In q3OtherScore, 1.5 matches neither exact score and gives 2. In q4ThirdRightAtLevel2, 0.75 is
// just above 0.74. q6Above6 gives 4 because no score is above question 6's top band. The q13 and
// q27 cases pass a running score of 0 or 9 to show that only the block counts. q60Keeps shows that
// a number past 41 leaves the level alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, LevelRule,
    testing::Values(
        LevelCase{"q1AlwaysThree", 1, 9.0, 0, 0, kAt1, 3},
        LevelCase{"q2AlwaysThree", 2, 0.0, 0, 0, kAt5, 3},
        LevelCase{"q3TwoRight", 3, 2.0, 1, 1, kAt3, 4},
        LevelCase{"q3OneRight", 3, 1.0, 0, 0, kAt3, 3},
        LevelCase{"q3NoneRight", 3, 0.0, 0, 0, kAt3, 2},
        LevelCase{"q3OtherScore", 3, 1.5, 0, 0, kAt3, 2},
        LevelCase{"q4Exactly325", 4, 3.25, 1.25, 1, kAt3, 4},
        LevelCase{"q4Exactly2", 4, 2.0, 0, 0, kAt3, 3},
        LevelCase{"q4AtMost074", 4, 0.74, 0, 0, kAt3, 1},
        LevelCase{"q4ThirdRightAtLevel2", 4, 0.75, 0.75, 1, kAt3, 2},
        LevelCase{"q4Zero", 4, 0.0, 0, 0, kAt3, 1}, LevelCase{"q5Below11", 5, 1.0, 0, 0, kAt3, 1},
        LevelCase{"q5At11", 5, 1.1, 0, 0, kAt3, 3}, LevelCase{"q5Two", 5, 2.0, 0, 0, kAt3, 3},
        LevelCase{"q5At21", 5, 2.1, 0, 0, kAt3, 4}, LevelCase{"q5Below4", 5, 3.99, 0, 0, kAt3, 4},
        LevelCase{"q5At4", 5, 4.0, 0, 0, kAt3, 5}, LevelCase{"q6Exactly6", 6, 6.0, 0, 0, kAt3, 5},
        LevelCase{"q6Above6", 6, 6.1, 0, 0, kAt3, 4}, LevelCase{"q6AtT4", 6, 4.2, 0, 0, kAt3, 3},
        LevelCase{"q6AtT3", 6, 2.4, 0, 0, kAt3, 2}, LevelCase{"q6AtT1", 6, 1.1, 0, 0, kAt3, 1},
        LevelCase{"q8AtT5ClearsBlock", 8, 6.9, 0, 0, kAt3, 4, 0.0},
        LevelCase{"q8AboveT5", 8, 6.91, 0, 0, kAt3, 5, 0.0},
        LevelCase{"q8AtT3", 8, 3.0, 0, 0, kAt3, 2, 0.0},
        LevelCase{"q8AtT2", 8, 1.4, 0, 0, kAt3, 1, 0.0},
        LevelCase{"q10Adds", 10, 9.0, 1.5, 1, kAt3, 3, 3.5},
        LevelCase{"q12Adds", 12, 0.0, 0.75, 1, kAt1, 1, 2.75},
        LevelCase{"q13AboveT5", 13, 0, 0, 0, {3, 5.91, 0}, 5},
        LevelCase{"q13AtT5", 13, 9, 0, 0, {3, 5.9, 0}, 4},
        LevelCase{"q13AtT3", 13, 9, 0, 0, {3, 2.9, 0}, 2},
        LevelCase{"q13AtT1", 13, 9, 0, 0, {3, 1.4, 0}, 1},
        LevelCase{"q13AboveT1", 13, 0, 0, 0, {3, 1.41, 0}, 2},
        LevelCase{"q21WrongLowers", 21, 9, 0, 0, kAt3, 2},
        LevelCase{"q21WrongNeverBelow1", 21, 9, 0, 0, kAt1, 1},
        LevelCase{"q21RightKeeps", 21, 9, 1.0, 1, kAt3, 3},
        LevelCase{"q22WrongLowersAndClears", 22, 9, 0, 0, kAt3, 2, 0.0},
        LevelCase{"q22RightClears", 22, 9, 1.0, 1, kAt3, 3, 0.0},
        LevelCase{"q23Adds", 23, 9, 1.25, 1, kAt3, 3, 3.25},
        LevelCase{"q26Adds", 26, 9, 0.5, 1, kAt5, 5, 2.5},
        LevelCase{"q27AboveT5", 27, 0, 0, 0, {2, 5.91, 0}, 5},
        LevelCase{"q27AtT4", 27, 0, 0, 0, {2, 4.4, 0}, 3},
        LevelCase{"q27AtT2", 27, 0, 0, 0, {2, 1.4, 0}, 1},
        LevelCase{"q27AboveT2", 27, 0, 0, 0, {4, 1.41, 0}, 2},
        LevelCase{"q29AddsAndLowers", 29, 9, 0, 0, kAt3, 2, -1, 1.5},
        LevelCase{"q31RightAddsAndKeeps", 31, 9, 1.0, 1, kAt3, 3, -1, 2.5},
        LevelCase{"q32WrongNeverBelow1", 32, 9, 0, 0, kAt1, 1, -1, 1.5},
        LevelCase{"q30RightRaises", 30, 9, 1.0, 1, kAt3, 4, -1, 2.5},
        LevelCase{"q30RightNeverAbove5", 30, 9, 1.5, 1, kAt5, 5, -1, 3.0},
        LevelCase{"q30WrongLowers", 30, 9, 0, 0, kAt3, 2, -1, 1.5},
        LevelCase{"q30WrongNeverBelow1", 30, 9, 0, 0, kAt1, 1, -1, 1.5},
        LevelCase{"q33AboveT5", 33, 0, 0, 0, {3, 0, 4.91}, 5},
        LevelCase{"q33AtT5", 33, 0, 0, 0, {3, 0, 4.9}, 4},
        LevelCase{"q33AtT4", 33, 0, 0, 0, {3, 0, 3.9}, 3},
        LevelCase{"q33AtT3", 33, 0, 0, 0, {3, 0, 2.2}, 2},
        LevelCase{"q33AtT1", 33, 0, 0, 0, {3, 0, 1.4}, 1},
        LevelCase{"q34Keeps", 34, 0, 0, 0, kAt5, 5}, LevelCase{"q37Keeps", 37, 30, 1.5, 1, kAt1, 1},
        LevelCase{"q39ZeroLowers", 39, 0.0, 0, 0, kAt3, 2},
        LevelCase{"q39ZeroNeverBelow1", 39, 0.0, 0, 0, kAt1, 1},
        LevelCase{"q39ScoreKeeps", 39, 0.5, 0, 0, kAt3, 3},
        LevelCase{"q40RightRaises", 40, 9, 1.0, 1, kAt3, 4},
        LevelCase{"q40RightNeverAbove5", 40, 9, 1.5, 1, kAt5, 5},
        LevelCase{"q40WrongKeeps", 40, 9, 0, 0, kAt3, 3},
        LevelCase{"q41Keeps", 41, 0, 0, 0, kAt3, 3}, LevelCase{"q60Keeps", 60, 0, 0, 0, kAt5, 5}),
    [](const auto& info) { return info.param.name; });

// The accumulators over a run of answers: question 13 reads the points of the answers to
// questions 9 to 11, question 27 those of 22 to 25, question 33 those of 28 to 31.
TEST(LevelRuleBlocks, ReadTheAnswersOfTheirWindow) {
  // Starts from the all-zero state that a loaded screen has.
  LevelState st;
  // Each answer is worth a distinct power of two, so a block names the answers it holds.
  auto pointsOfAnswer = [](int q) { return q >= 1 ? std::ldexp(1.0, q - 1) / 1024.0 : 0.0; };
  // Indexed by question number 1 to 41; slot 0 stays unused.
  std::vector<double> blockAt(42), block2At(42);
  for (int q = 1; q <= 41; ++q) {
    // Each call passes the points of the answer to the question before, as the section does; the
    // running score of 1.0 plays no part in the accumulators. Points are 2^(q-1)/1024, so sums are
    // exact: 9 to 11 gives 0.25 + 0.5 + 1.0 = 1.75, which no other window matches.
    setLevel(st, 1.0, static_cast<std::int16_t>(q), pointsOfAnswer(q - 1), 1);
    blockAt[q] = st.blk_score;
    block2At[q] = st.blk_score2;
  }
  auto sum = [&](int from, int to) {
    double s = 0;
    for (int q = from; q <= to; ++q)
      s += pointsOfAnswer(q);
    return s;
  };
  EXPECT_DOUBLE_EQ(blockAt[13], sum(9, 11));
  EXPECT_DOUBLE_EQ(blockAt[27], sum(22, 25));
  EXPECT_DOUBLE_EQ(block2At[33], sum(28, 31));
  // Question 41 lies past every rule that adds to blk_score2, so the value it had at 33 must still
  // stand.
  EXPECT_DOUBLE_EQ(block2At[41], sum(28, 31)) << "blk_score2 is never cleared";
}

TEST(AnswerPoints, RightEarnsAQuarterPerLevelPlusAQuarterWrongNothing) {
  const double right[] = {0.5, 0.75, 1.0, 1.25, 1.5};
  for (std::int16_t level = 1; level <= 5; ++level) {
    EXPECT_DOUBLE_EQ(answerPoints(level, 1), right[level - 1]) << "level " << level;
    EXPECT_DOUBLE_EQ(answerPoints(level, 0), 0.0) << "level " << level;
  }
}

// ---------------------------------------------------------------------------------------------
// Fallback cycles

struct FallbackCase {
  const char* name;
  bool sentence; // descending cycle, else ascending
  int start;
  std::vector<int> available; // levels that still have an item
  std::vector<int> tried;     // levels tried, in order
  std::optional<int> found;
};

std::ostream& operator<<(std::ostream& os, const FallbackCase& c) {
  return os << c.name;
}

class Fallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, TriesEachLevelOnceInCycleOrder) {
  const FallbackCase& c = GetParam();
  std::vector<int> tried;
  // Records every level the search tries and reports a find only for a listed level, so both the
  // order of the tries and the stop are checked.
  auto found = [&](int level) {
    tried.push_back(level);
    for (int a : c.available) {
      if (a == level)
        return true;
    }
    return false;
  };
  // The same searchLevels serves both cycles; only the next-level function differs.
  const auto result = c.sentence ? searchLevels(c.start, sentenceFallback, found)
                                 : searchLevels(c.start, ascendingFallback, found);
  EXPECT_EQ(tried, c.tried);
  EXPECT_EQ(result, c.found);
}

// SentenceFromZero goes from 0 to 3, then 2 and 1, wraps to 5 and finds 4. AscendingExhausted
// starts at 4, tries 4, 5, 1, 2 and 3, and stops before trying 4 again. A start that the fallback
// returns nothing for is tried once.
INSTANTIATE_TEST_SUITE_P(
    Cycles, Fallback,
    testing::Values(FallbackCase{"SentenceOnlyLevel5Left", true, 3, {5}, {3, 2, 1, 5}, 5},
                    FallbackCase{"SentenceFromZero", true, 0, {4}, {0, 3, 2, 1, 5, 4}, 4},
                    FallbackCase{"SentenceFound", true, 2, {2}, {2}, 2},
                    FallbackCase{"SentenceExhausted", true, 3, {}, {3, 2, 1, 5, 4}, std::nullopt},
                    FallbackCase{"SentenceOutsideCycle", true, 7, {}, {7}, std::nullopt},
                    FallbackCase{"ReasoningOnlyLevel2Left", false, 3, {2}, {3, 4, 5, 1, 2}, 2},
                    FallbackCase{"AscendingWraps", false, 5, {1}, {5, 1}, 1},
                    FallbackCase{"AscendingExhausted", false, 4, {}, {4, 5, 1, 2, 3}, std::nullopt},
                    FallbackCase{"AscendingOutsideCycle", false, 0, {}, {0}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Bank choice and shuffle

using data::Cdd;
using data::Vcmd;
using data::Vrmd;
using data::Vsmd;

// A passage record with its number, question count, used mark and level; the text only needs to
// differ per number.
data::RecordOf<Cdd> passageRec(int number, int questions, int level, bool used = false) {
  data::RecordOf<Cdd> r;
  r.set(Cdd::number, static_cast<std::int16_t>(number));
  r.set(Cdd::text, "text " + std::to_string(number));
  r.set(Cdd::questionCount, static_cast<std::int16_t>(questions));
  r.set(Cdd::used, used);
  r.set(Cdd::level, static_cast<std::int16_t>(level));
  return r;
}

data::RecordOf<Vcmd> questionRec(const std::string& id, int passage, bool used = false) {
  data::RecordOf<Vcmd> r;
  r.set(Vcmd::id, id);
  r.set(Vcmd::passage, static_cast<std::int16_t>(passage));
  r.set(Vcmd::used, used);
  return r;
}

// Adds count questions per passage in list order, with ids such as C7_1, so each passage's
// questions are consecutive records.
data::TableOf<Vcmd> questionsFor(const std::vector<std::pair<int, int>>& passageAndCount) {
  data::TableOf<Vcmd> vcmd;
  for (auto [number, count] : passageAndCount) {
    for (int k = 1; k <= count; ++k) {
      vcmd.add(questionRec("C" + std::to_string(number) + "_" + std::to_string(k), number));
    }
  }
  return vcmd;
}

// The third argument is the question count and the fourth the level: swapped, record 4 (number 3,
// three questions, level 2) would match the (2, 3) call, which expects 0. Of records 1 to 5 only 1
// and 5 qualify, and number 4 beats 7, so record 5 is chosen.
TEST(ChoosePassage, SmallestNumberWinsAndTheLastOfEqualNumbers) {
  data::TableOf<Cdd> cdd;
  cdd.add(passageRec(7, 3, 3));
  cdd.add(passageRec(2, 3, 3, /*used=*/true));
  cdd.add(passageRec(1, 4, 3)); // wrong size
  cdd.add(passageRec(3, 3, 2)); // wrong level
  cdd.add(passageRec(4, 3, 3));
  const data::TableOf<Vcmd> vcmd = questionsFor({{7, 3}, {2, 3}, {1, 4}, {3, 3}, {4, 3}});
  EXPECT_EQ(choosePassage(cdd, vcmd, 3, 3), 5) << "number 4 beats 7 though it comes later";
  // This copy becomes record 6.
  cdd.add(passageRec(4, 3, 3));
  EXPECT_EQ(choosePassage(cdd, vcmd, 3, 3), 6) << "of two numbered 4 the last in file order";
  EXPECT_EQ(choosePassage(cdd, vcmd, 3, 5), 0);
  EXPECT_EQ(choosePassage(cdd, vcmd, 2, 3), 0);
}

TEST(ChoosePassage, SkipsAPassageWithTooFewUnusedQuestions) {
  data::TableOf<Cdd> cdd;
  cdd.add(passageRec(1, 3, 3));
  cdd.add(passageRec(2, 3, 3));
  data::TableOf<Vcmd> vcmd = questionsFor({{1, 3}, {2, 3}});
  vcmd[1].set(Vcmd::used, true); // passage 1 was left half answered
  // Passage 1 is left with two unused questions, fewer than its three, so record 2 is chosen;
  // marking record 5, a question of passage 2, as used leaves no passage.
  EXPECT_EQ(choosePassage(cdd, vcmd, 3, 3), 2);
  vcmd[5].set(Vcmd::used, true);
  EXPECT_EQ(choosePassage(cdd, vcmd, 3, 3), 0);
}

// nextQuestion(vcmd, passage, from) is expected to give the first unused record of that passage at
// or after from, or 0.
TEST(NextQuestion, StaysWithItsPassageAndSkipsUsedQuestions) {
  data::TableOf<Vcmd> vcmd;
  vcmd.add(questionRec("C1", 1, true));
  vcmd.add(questionRec("C2", 1));
  vcmd.add(questionRec("C9", 9));
  vcmd.add(questionRec("C3", 1));
  EXPECT_EQ(nextQuestion(vcmd, 1, 1), 2);
  EXPECT_EQ(nextQuestion(vcmd, 1, 3), 4) << "another passage's question is passed over";
  EXPECT_EQ(nextQuestion(vcmd, 1, 5), 0) << "past the end of the table";
  EXPECT_EQ(nextQuestion(vcmd, 2, 1), 0);
}

TEST(FirstUnused, TakesTheFirstUnusedOfTheLevelInFileOrder) {
  data::TableOf<Vsmd> vsmd;
  auto item = [&](int level, bool used) {
    data::RecordOf<Vsmd> r;
    r.set(Vsmd::level, static_cast<std::int16_t>(level));
    r.set(Vsmd::used, used);
    vsmd.add(r);
  };
  item(3, true);
  item(2, false);
  item(3, false);
  item(3, false);
  // Record 1 is used and record 2 is level 2, so the first unused level 3 record is record 3, not
  // record 4.
  EXPECT_EQ(firstUnused(vsmd, 3), 3);
  EXPECT_EQ(firstUnused(vsmd, 4), 0);
}

TEST(Shuffle, OnlyUnusedLevelOneItemsGetKeysAndAZeroKeyTakesTheLastValue) {
  data::TableOf<Vrmd> vrmd;
  auto item = [&](int level, bool used, int key) {
    data::RecordOf<Vrmd> r;
    r.set(Vrmd::level, static_cast<std::int16_t>(level));
    r.set(Vrmd::used, used);
    r.set(Vrmd::shuffleKey, key);
    vrmd.add(r);
  };
  item(1, false, 7); // new value
  item(3, false, 7); // level 3: untouched even when level 3 is asked for
  item(1, true, 7);  // used: untouched
  item(1, false, 0); // key 0: the value drawn last
  item(1, false, 5); // new value

  // Both generators are advanced alike, so expected replays the values that random hands to
  // shuffleLevelOne.
  ui::FixedRandom random;
  ui::FixedRandom expected;
  for (int i = 0; i < 3; ++i)
    random.next(), expected.next(); // somewhere along the sequence
  shuffleLevelOne(vrmd, random);

  // A key is ten times the drawn value, truncated. Record 4's zero key draws nothing and takes
  // first, so record 5 gets the second value.
  const int first = static_cast<int>(10 * expected.next());
  const int second = static_cast<int>(10 * expected.next());
  EXPECT_EQ(vrmd[1].get(Vrmd::shuffleKey), first);
  EXPECT_EQ(vrmd[2].get(Vrmd::shuffleKey), 7);
  EXPECT_EQ(vrmd[3].get(Vrmd::shuffleKey), 7);
  EXPECT_EQ(vrmd[4].get(Vrmd::shuffleKey), first);
  EXPECT_EQ(vrmd[5].get(Vrmd::shuffleKey), second);
}

// ---------------------------------------------------------------------------------------------
// Texts, stacking, scroll bar, records

TEST(Texts, CounterHeaderAndStatements) {
  EXPECT_EQ(counterText(7), "Question No : 7 of 41 ");
  EXPECT_EQ(passageHeader(12, 3), "Question 12 to 14 : ");
  EXPECT_EQ(passageHeader(12, 4), "Question 12 to 15 : ");
  EXPECT_EQ(reasoningText("Stem?", "one", "two", ""), "Stem?\r\nI.     one\r\nII.    two");
  // A lone third statement keeps its III. mark, because each mark follows its parameter rather
  // than a count.
  EXPECT_EQ(reasoningText("Stem?", "", "", "three"), "Stem?\r\nIII.   three");
  EXPECT_EQ(reasoningText("Stem?", "", "", ""), "Stem?");
}

TEST(Texts, DirectionsAreSixParagraphs) {
  const std::string text = instructionText();
  std::vector<std::string> paragraphs;
  // When no gap is left, find gives npos and substr takes the rest, so the last paragraph is
  // pushed before the loop ends; start skips the four gap bytes.
  for (std::size_t start = 0;;) {
    const auto end = text.find("\r\n\r\n", start);
    paragraphs.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      break;
    start = end + 4;
  }
  // Three headings, each followed by its body.
  ASSERT_EQ(paragraphs.size(), 6u);
  EXPECT_EQ(paragraphs[0], "DIRECTIONS FOR SENTENCE CORRECTION QUESTIONS ");
  EXPECT_NE(paragraphs[1].find("If you think that the original phrasing is the best, choose (A)."),
            std::string::npos);
  EXPECT_EQ(paragraphs[2], "DIRECTIONS FOR CRITICAL REASONING QUESTIONS");
  EXPECT_EQ(paragraphs[4], "DIRECTIONS FOR READING COMPREHENSION PASSAGES ");
  EXPECT_EQ(paragraphs[5].back(), ' ');
}

TEST(RepeatedPart, IsWhereTheSentenceHoldsAnswerAAsWholeWords) {
  // Offsets are in bytes. "The box of photographs " is 23 bytes, so "were sorted" starts at 23 and
  // "were taken." at 45. "are" occurs only inside "care", after 'c', so it gives no match.
  const std::string sentence = "The box of photographs were sorted, and care were taken.";
  const struct {
    const char* name;
    std::string answerA;
    std::optional<TextRange> part;
  } cases[] = {
      {"in the middle", "were sorted", TextRange{23, 11}},
      {"blanks around it left out", "  were sorted ", TextRange{23, 11}},
      {"at the start", "The box", TextRange{0, 7}},
      {"up to the full stop", "were taken.", TextRange{45, 11}},
      {"the whole sentence", sentence, TextRange{0, static_cast<int>(sentence.size())}},
      {"inside a word is no match", "are", std::nullopt},
      {"not in the sentence", "was sorted", std::nullopt},
      {"other letter case", "The Box", std::nullopt},
      {"empty", "", std::nullopt},
      {"only blanks", "   ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repeatedPart(sentence, c.answerA), c.part);
  }
  EXPECT_EQ(repeatedPart("A scarce car.", "car"), (TextRange{9, 3}))
      << "the first whole-word place";
  // Byte 0xE9 is at least 0xC0, so it counts as a letter, and the "te" right after it is inside a
  // word; the match is the one at 4.
  EXPECT_EQ(repeatedPart("\xe9te te", "te"), (TextRange{4, 2}))
      << "letters of the code page count as letters";
}

TEST(StackTops, EachLabelAGapBelowTheOneAbove) {
  // The tops are 1000, then 1000 + 240 + 100 = 1340, then 1340 + 480 + 100 = 1920, then 2260 and
  // 2600; the fifth height, 720, is never used.
  EXPECT_EQ(stackTops(1000, {240, 480, 240, 240, 720}, 100),
            (std::array<int, 5>{1000, 1340, 1920, 2260, 2600}));
}

TEST(ScrollMax, BarOnlyPastTheAreaRoundedHalfToEven) {
  EXPECT_EQ(scrollMax(5200), std::nullopt);
  EXPECT_EQ(scrollMax(5201), 3); // 2.505
  EXPECT_EQ(scrollMax(5300), 3);
  EXPECT_EQ(scrollMax(5400), 4); // 3.5 to the even 4
  EXPECT_EQ(scrollMax(5600), 4); // 4.5 to the even 4
  // 5300 gives exactly 3.0, and 5540 gives 3.7, which rounds to 4.
  EXPECT_EQ(scrollMax(5540), 4);
}

// The response record puts the id first and ends with a 0 that is not among the arguments; text
// fields are quoted and numbers are bare.
TEST(Records, ResponseAndSectionResultByteForByte) {
  const auto& uspd = data::layoutOf(data::FileId::uspd);
  EXPECT_EQ(data::formatRecord(uspd, sections::responseRecord("Verbal", "R017", 2, 4, 1, 86400, "R", 5)),
            "\"R017\",2,\"Verbal\",4,1,86400,\"R\",5,0");
  const auto& tdd = data::layoutOf(data::FileId::tdd);
  EXPECT_EQ(data::formatRecord(tdd, sections::sectionResult("Verbal", 1, 4500, 12, {2003, 3, 3})),
            "1,\"Verbal\",4500,12,#2003-03-03#");
}

} // namespace
} // namespace verbal
