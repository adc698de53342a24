/*
 * Holds the Quantitative section's screen-free rules as plain functions of scores, question
 * numbers and sizes: levelFor picks a question's level from the running score, answerPoints and
 * addsToScore build that score, nextLevelDown gives the fallback order, and the text and layout
 * helpers shape a question. No function keeps state between calls.
 */
#include "sections/quant/quant_rules.h"

#include "sections/common/engine.h"

#include <algorithm>
#include <cctype>

namespace quant {

namespace {

// Thresholds T5, T4, T3, T2 of questions 5 to 35. Rows 19, 24 and 34 are not monotone across
// rows; they are this section's own values and stay as they are.
constexpr std::array<sections::Band, 31> kBands = {{
    {5.4, 3.7, 1.9, 1.4},     // 5
    {5.6, 4.1, 2.9, 1.4},     // 6
    {5.6, 4.8, 3.4, 1.4},     // 7
    {7.3, 5.6, 3.8, 2.6},     // 8
    {9.1, 6.7, 4.0, 2.2},     // 9
    {10.8, 7.1, 5.2, 3.9},    // 10
    {12.5, 8.2, 5.4, 4.7},    // 11
    {13.1, 9.1, 6.1, 4.7},    // 12
    {14.2, 9.4, 7.1, 4.7},    // 13
    {14.7, 9.8, 7.1, 4.7},    // 14
    {15.1, 11.4, 7.8, 5.7},   // 15
    {15.8, 12.9, 8.3, 6.6},   // 16
    {16.6, 13.2, 10.2, 7.7},  // 17
    {17.9, 13.7, 11.9, 7.9},  // 18
    {19.7, 15.2, 9.7, 8.9},   // 19
    {20.7, 16.7, 11.4, 9.9},  // 20
    {22.6, 18.2, 12.6, 10.9}, // 21
    {24.0, 19.7, 13.7, 10.9}, // 22
    {25.6, 18.7, 14.8, 12.4}, // 23
    {22.7, 20.9, 16.2, 13.4}, // 24
    {24.4, 22.4, 14.9, 14.4}, // 25
    {26.2, 21.2, 16.4, 14.2}, // 26
    {27.2, 20.2, 17.7, 14.2}, // 27
    {27.8, 21.7, 18.9, 14.2}, // 28
    {28.0, 23.2, 18.4, 16.3}, // 29
    {29.4, 23.3, 19.3, 14.2}, // 30
    {30.8, 23.9, 20.2, 14.9}, // 31
    {31.8, 24.7, 20.9, 15.4}, // 32
    {32.4, 25.3, 21.4, 15.9}, // 33
    {29.2, 23.3, 19.3, 14.2}, // 34
    {33.9, 26.7, 22.4, 16.7}, // 35
}};

} // namespace

std::optional<int> levelFor(double s, int q) {
  if (q <= 2)
    return 3;
  // Exact comparisons work because scores are sums of answerPoints values: questions 1 and 2 are
  // level 3, worth 1.25 each, so 2.5 means both right and 0 means neither.
  if (q == 3) {
    if (s == 2.5)
      return 4;
    if (s == 1.25)
      return 3;
    return 2;
  }
  // After three answers 1.25 + 1.25 + 1.5 (third at level 4) gives 4.0 and level 4; a score of 0
  // gives level 1.
  if (q == 4) {
    if (s == 4.0)
      return 4;
    if (s == 2.5)
      return 3;
    return s <= 0.9 ? 1 : 2;
  }
  // Row q - 5 of kBands: question 5 reads row 0, question 35 row 30.
  if (q <= 35)
    return sections::bandAbove(kBands[static_cast<std::size_t>(q - 5)], s);
  if (q == 36)
    return 4;
  if (q == 37)
    return 5;
  return std::nullopt;
}

int nextLevelDown(int level) {
  return level >= 1 && level <= 5 ? sections::descendingNext(level) : 2;
}

// Level 5 right gives 1.75, level 1 right gives 0.75.
double answerPoints(int req_level, bool right) {
  return right ? req_level * 0.25 + 0.5 : 0.0;
}

// The type is compared exactly, so " p" adds nothing unless it has been passed through normalType.
bool addsToScore(const std::string& q_type, int q_no) {
  if (q_type == "D")
    return true;
  return q_type == "P" && q_no < 36;
}

int sectionMarks(double C_score, int q_no) {
  return sections::marksEndingAt(C_score, q_no);
}

// Only spaces are trimmed: " p " becomes "P", and an all-blank code becomes empty.
std::string normalType(const std::string& code) {
  const auto first = code.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  std::string out = code.substr(first, code.find_last_not_of(' ') - first + 1);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const std::array<std::string, 5> kDataSufficiencyAnswers = {
    "Statement (1) ALONE is sufficient, but statement (2) alone is not sufficient",
    "Statement (2) ALONE is sufficient, but statement (1) is not sufficient",
    "BOTH statements TOGETHER are sufficient, but NEITHER statement alone is sufficient",
    "Each statement ALONE is sufficient",
    "Statements (1) and (2) TOGETHER are NOT sufficient",
};

std::string dataSufficiencyText(const std::string& question, const std::string& statement1,
                                const std::string& statement2) {
  const std::string br = "\r\n";
  std::string text = question + br + br;
  if (!statement1.empty())
    text += "(1)  " + statement1 + br;
  if (!statement2.empty())
    text += "(2)  " + statement2;
  // Only blanks are trimmed, so the line breaks after a question without statements stay.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int dataSufficiencyWidth(int figure) {
  // The 585 narrower width leaves room for the figure beside the text.
  return figure != 0 ? 6915 : 7500;
}

int problemSolvingWidth(int currentWidth, bool figureShown) {
  // A width of 7500 beside a shown figure becomes 6915; 6000 stays 6000.
  return figureShown ? std::min(currentWidth, dataSufficiencyWidth(1)) : currentWidth;
}

int dataSufficiencyHeight(int currentHeight, bool tall) {
  // An 1800-high label becomes 2400 when tall; each further tall question adds another 600.
  return tall ? currentHeight + 600 : 1800;
}

RowTops rowTops(int qdescTop, int qdescHeight, const std::array<int, 5>& boxHeights) {
  RowTops t{};
  // Example: top 500 and height 1800 put box 0 at 2500; with box heights of 300, box 1 is at 2900
  // and oval 0 at 2420.
  t.box[0] = qdescTop + qdescHeight + 200;
  for (std::size_t i = 1; i < 5; ++i)
    t.box[i] = t.box[i - 1] + boxHeights[i - 1] + 100;
  for (std::size_t i = 0; i < 4; ++i)
    t.oval[i] = t.box[i] - 80;
  t.oval[4] = t.box[4] - 90;
  return t;
}

} // namespace quant
