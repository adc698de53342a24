// The Verbal level rule: the difficulty of each next question from the answers so far, the
// points of an answer, and the order in which levels are tried when the bank has none left.
#pragma once

#include "sections/common/engine.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace verbal {

/// What the level rule keeps from question to question; all 0 when the screen is loaded.
struct LevelState {
  std::int16_t cur_level = 0;
  double blk_score = 0;  ///< points of a few answers, read at questions 13 and 27
  double blk_score2 = 0; ///< points of the answers read at question 33
};

/// The level of question `q_no` from the running score `C_score` and the points `I_score` and
/// right flag `ans_flag` of the answer before it. Updates `state` and returns its cur_level.
std::int16_t setLevel(LevelState& state, double C_score, std::int16_t q_no, double I_score,
                      std::int16_t ans_flag);

/// Points of a confirmed answer asked at `req_level`: 0.25 x level + 0.25 when right, else 0.
double answerPoints(std::int16_t req_level, std::int16_t ans_flag);

/// Next level to try for Sentence Correction: 0 becomes 3, 1 becomes 5, 2 to 5 one lower;
/// nothing for any other value.
std::optional<int> sentenceFallback(int level);
/// Next level to try for Critical Reasoning and passages: 1 to 4 one higher, 5 becomes 1;
/// nothing for any other value.
std::optional<int> ascendingFallback(int level);

using sections::searchLevels;

} // namespace verbal
