/*
 * Derives the level of each Verbal question from the answers before it, the points of an answer,
 * and the next level to try when a bank has none. The level and two block accumulators live in the
 * caller's LevelState, so setLevel must run once per question in ascending order for each
 * accumulator to span the right answers. A question reads a threshold table, follows a fixed rule,
 * adds to an accumulator, steps one level after a right or wrong answer, or keeps its level.
 */
#include "sections/verbal/level_rule.h"

#include "app/checked.h"
#include "sections/common/engine.h"

#include <limits>

namespace verbal {

namespace {

using sections::Band;
using sections::bandAtMost;

struct ScoreRow {
  int q;
  Band band;
};

// Rows that set the level from the running score; question 6 has its own top band.
constexpr ScoreRow kScoreRows[] = {
    {7, {5.4, 3.9, 2.9, 1.4}},      {9, {7.4, 5.7, 3.4, 2.2}},    {14, {14.4, 10.2, 6.7, 3.9}},
    {15, {15.4, 11.2, 7.7, 4.7}},   {16, {15.7, 12.2, 8.7, 5.4}}, {17, {17.2, 12.9, 8.7, 6.2}},
    {18, {17.9, 13.7, 9.9, 7.2}},   {19, {18.9, 14.7, 9.4, 7.7}}, {20, {20.4, 15.4, 10.9, 8.2}},
    {28, {29.2, 24.9, 18.7, 13.4}}, {38, {6.2, 4.9, 3.2, 2.2}},
};

// Question 6 gives 5 only for a score of exactly 6.0, so no score is "above" its top band.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr Band kQuestion6{kNever, 4.2, 2.4, 1.1};
constexpr Band kQuestion8{6.9, 4.7, 3.0, 1.4};
// Questions 13 and 27 read the same bands off the block accumulator.
constexpr Band kBlock{5.9, 4.4, 2.9, 1.4};
constexpr Band kBlock33{4.9, 3.9, 2.2, 1.4};

std::int16_t lowerAfterWrong(std::int16_t level, std::int16_t ans_flag) {
  return ans_flag == 0 && level != 1 ? app::add16(level, -1) : level;
}

} // namespace

std::int16_t setLevel(LevelState& st, double s, std::int16_t q, double I_score,
                      std::int16_t ans_flag) {
  std::int16_t& L = st.cur_level;
  // A question in the table is decided here and never reaches the rules below.
  for (const ScoreRow& row : kScoreRows) {
    if (row.q == q) {
      L = app::to16(bandAtMost(row.band, s));
      return L;
    }
  }
  if (q <= 2) {
    L = 3;
  } else if (q == 3) {
    // Points are multiples of 0.25, so these exact comparisons hold. After two answers at level 3,
    // where each right one is worth 1.0, a score of 2.0 means both were right and 1.0 means one
    // was.
    L = s == 2.0 ? 4 : (s == 1.0 ? 3 : 2);
  } else if (q == 4) {
    // A score of 3.25 is 2.0 plus 1.25, which is a right third answer at level 4; a score of 2.0
    // here means the third answer was wrong.
    if (s == 3.25) {
      L = 4;
    } else if (s == 2.0) {
      L = 3;
    } else {
      L = s <= 0.74 ? 1 : 2;
    }
  } else if (q == 5) {
    L = s < 1.1 ? 1 : (s < 2.1 ? 3 : (s < 4.0 ? 4 : 5));
  } else if (q == 6) {
    L = s == 6.0 ? 5 : app::to16(bandAtMost(kQuestion6, s));
  } else if (q == 8) {
    L = app::to16(bandAtMost(kQuestion8, s));
    // Clearing here lets questions 10 to 12 add the points of the answers to 9 to 11, which
    // question 13 then reads.
    st.blk_score = 0;
  } else if (q >= 10 && q <= 12) {
    st.blk_score += I_score;
  } else if (q == 13) {
    L = app::to16(bandAtMost(kBlock, st.blk_score));
  } else if (q == 21) {
    L = lowerAfterWrong(L, ans_flag);
  } else if (q == 22) {
    L = lowerAfterWrong(L, ans_flag);
    st.blk_score = 0;
  } else if (q >= 23 && q <= 26) {
    st.blk_score += I_score;
  } else if (q == 27) {
    L = app::to16(bandAtMost(kBlock, st.blk_score));
  } else if (q == 29 || q == 31 || q == 32) {
    // blk_score2 is never cleared, so it sums the answers to 28 to 31 that question 33 reads.
    st.blk_score2 += I_score;
    L = lowerAfterWrong(L, ans_flag);
  } else if (q == 30) {
    st.blk_score2 += I_score;
    if (ans_flag == 1 && L != 5)
      L = app::add16(L, 1);
    if (ans_flag == 0 && L != 1)
      L = app::add16(L, -1);
  } else if (q == 33) {
    L = app::to16(bandAtMost(kBlock33, st.blk_score2));
  } else if (q == 39) {
    if (s == 0 && L != 1)
      L = app::add16(L, -1);
  } else if (q == 40) {
    if (ans_flag == 1 && L != 5)
      L = app::add16(L, 1);
  }
  // Questions 34 to 37 and 41 on keep the level they were given.
  return L;
}

double answerPoints(std::int16_t req_level, std::int16_t ans_flag) {
  // A right answer at level 3 earns 0.25 x 3 + 0.25 = 1.0.
  return (0.25 * req_level + 0.25) * ans_flag;
}

std::optional<int> sentenceFallback(int level) {
  // Level 0 joins the cycle at 3, and level 1 wraps to 5.
  if (level == 0)
    return 3;
  if (level == 1)
    return 5;
  if (level >= 2 && level <= 5)
    return sections::descendingNext(level);
  return std::nullopt;
}

std::optional<int> ascendingFallback(int level) {
  if (level >= 1 && level <= 5)
    return sections::ascendingNext(level);
  return std::nullopt;
}

} // namespace verbal
