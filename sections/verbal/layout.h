// Texts and layout arithmetic of the Verbal screen: the directions, the question counter,
// the passage header, the Critical Reasoning statements, the stacking of the answers and the
// scroll bar of the question area.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace verbal {

/// Questions in a full Verbal section.
inline constexpr int kQuestions = 41;

/// Height of the question area beside a passage, in twips.
inline constexpr int kAreaHeight = 5200;

/// The directions of the three Verbal question types, as the directions screen shows them.
std::string instructionText();

/// "Question No : 7 of 41 ", the counter after a confirmation.
std::string counterText(int q_no);

/// "Question 12 to 14 : ", the header line above a passage of `count` questions from `q_no`.
std::string passageHeader(int q_no, int count);

/// The question text of a Critical Reasoning item: the stem, then each statement that is not
/// empty on a line of its own after its mark "I.", "II." or "III.", padded so the texts line up.
std::string reasoningText(const std::string& stem, const std::string& statementI,
                          const std::string& statementII, const std::string& statementIII);

/// A part of a text: byte offset and length.
struct TextRange {
  int start = 0;
  int length = 0;
  bool operator==(const TextRange&) const = default;
};

/// The part of a Sentence Correction sentence that its answer A repeats, which the screen shows
/// underlined: the first place where the sentence holds answer A's text (blanks around it
/// left out) as whole words. Nothing when it holds no such place, or answer A is empty.
std::optional<TextRange> repeatedPart(const std::string& sentence, const std::string& answerA);

/// Tops of five stacked answer labels: the first at `firstTop`, each next one `gap` below the
/// bottom of the one above.
std::array<int, 5> stackTops(int firstTop, const std::array<int, 5>& heights, int gap);

/// The maximum of the question area's scroll bar when the last answer ends at `bottom`, or
/// nothing when everything fits into the area and no bar is needed.
std::optional<int> scrollMax(double bottom);

} // namespace verbal
