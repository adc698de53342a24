// The Quantitative section's own rules, apart from its screen: the level table, the points of
// an answer, the level fallback, the section marks, the Data Sufficiency question text and
// the arithmetic that places the answer rows under the question.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace quant {

/// Questions in a full Quantitative section.
inline constexpr int kQuestions = 37;

/// The level (1 to 5) at which question `q_no` is asked after a running score of `C_score`;
/// nothing for a question number above 37. A score equal to a threshold takes the lower band.
std::optional<int> levelFor(double C_score, int q_no);

/// The next level to try when the bank holds no unused question at `level`: 1 becomes 5,
/// 2 to 5 one lower, and "no level" (0, or anything outside 1 to 5) becomes 2.
int nextLevelDown(int level);

/// Points of a confirmed answer asked at `req_level`: level x 0.25 + 0.5 when right, else 0.
double answerPoints(int req_level, bool right);

/// Whether an answer of plan type `q_type` ("P" or "D") to question `q_no` adds to the running
/// score: Problem Solving answers from question 36 on do not.
bool addsToScore(const std::string& q_type, int q_no);

/// Whole marks of the section ended with question `q_no` on screen: 0.5 off for that question
/// and each one after it up to 37, never below 0, halves rounded to even.
int sectionMarks(double C_score, int q_no);

/// The plan code as the section compares it: blanks trimmed, upper case.
std::string normalType(const std::string& code);

/// The fixed answer texts of every Data Sufficiency question, options 1 to 5.
extern const std::array<std::string, 5> kDataSufficiencyAnswers;

/// The question text of a Data Sufficiency question: the question, a blank line, then each
/// statement that is not empty as "(1)  ..." and "(2)  ...", with leading and trailing blanks
/// removed from the whole.
std::string dataSufficiencyText(const std::string& question, const std::string& statement1,
                                const std::string& statement2);

/// Width of the question label of a Data Sufficiency question: narrower beside a figure.
int dataSufficiencyWidth(int figure);
/// Width of the question label of a Problem Solving question: it keeps the width the last
/// question left, except that beside a figure on show it is no wider than a Data Sufficiency
/// question's beside a figure, so the text never runs under the drawing.
int problemSolvingWidth(int currentWidth, bool figureShown);
/// Height of the question label of a Data Sufficiency question: a tall question grows the
/// label by 600 from where the last question left it; any other is 1800 high.
int dataSufficiencyHeight(int currentHeight, bool tall);

/// Tops of the five answer rows: the text boxes and their ovals.
struct RowTops {
  std::array<int, 5> box;
  std::array<int, 5> oval;
};

/// Places the answer rows under the question label (top `qdescTop`, height `qdescHeight`):
/// the first box 200 below it, each next one 100 below the box above; ovals 80 above their
/// box, the last one 90.
RowTops rowTops(int qdescTop, int qdescHeight, const std::array<int, 5>& boxHeights);

} // namespace quant
