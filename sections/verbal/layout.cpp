/*
 * Builds the Verbal screen's directions, counter, passage header and Critical Reasoning question
 * texts, finds the part of a Sentence Correction sentence to underline, and computes the tops of
 * stacked answer labels and the scroll bar maximum. The functions keep no state and share only the
 * header's constants.
 */
#include "sections/verbal/layout.h"

#include "app/checked.h"

#include <cctype>

namespace verbal {

std::string instructionText() {
  // Paragraphs are joined by a blank line, and the headings keep their trailing spaces, so
  // splitting on this gap yields six paragraphs.
  const std::string gap = "\r\n\r\n";
  return "DIRECTIONS FOR SENTENCE CORRECTION QUESTIONS " + gap +
         "In each Sentence Correction question, either part or all of the sentence is "
         "underlined." +
         " The sentence is followed by five ways of writing the underlined part." +
         " Answer choice (A) repeats the original; the other choices vary. If you think that "
         "the original " +
         "phrasing is the best, choose (A). If you think one of the other answer choices is the "
         "best, select that choice." +
         gap + "DIRECTIONS FOR CRITICAL REASONING QUESTIONS" + gap +
         "The Critical Reasoning questions ask you to analyze and evaluate the reasoning in short "
         "paragraphs or passages. For some questions, all of the answer choices may conceivably "
         "be answers to the questions asked. You should select the best answer to the question, "
         "an answer that does not require you to make assumptions that violate common sense "
         "standards by being implausible, redundant, irrelevant or inconsistent." +
         gap + "DIRECTIONS FOR READING COMPREHENSION PASSAGES " + gap +
         "Each passage is followed by questions or incomplete statements about the passage. Each "
         "question or statement is followed by lettered words or expressions. Select the word or "
         "expression that most satisfactorily completes each statement or answers each question "
         "in accordance with the meaning of the passage. ";
}

std::string counterText(int q_no) {
  return "Question No : " + std::to_string(q_no) + " of " + std::to_string(kQuestions) + " ";
}

std::string passageHeader(int q_no, int count) {
  // The last question is q_no + count - 1, so 12 and 3 give "Question 12 to 14 : ".
  return "Question " + std::to_string(q_no) + " to " + std::to_string(q_no + count - 1) + " : ";
}

std::string reasoningText(const std::string& stem, const std::string& statementI,
                          const std::string& statementII, const std::string& statementIII) {
  std::string text = stem;
  // Each mark plus its padding is seven characters wide, so the three statement texts start in the
  // same column.
  if (!statementI.empty())
    text += "\r\nI.     " + statementI;
  if (!statementII.empty())
    text += "\r\nII.    " + statementII;
  if (!statementIII.empty())
    text += "\r\nIII.   " + statementIII;
  return text;
}

namespace {
// Letters and digits, the letters of Windows-1252 above 0xC0 included.
bool wordByte(char c) {
  // isalnum takes only values an unsigned char can hold (or EOF), so the byte is cast first; bytes
  // from 0xC0 up count as letters whatever the locale.
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) != 0 || byte >= 0xC0;
}
} // namespace

std::optional<TextRange> repeatedPart(const std::string& sentence, const std::string& answerA) {
  const auto first = answerA.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return std::nullopt;
  const auto last = answerA.find_last_not_of(" \t\r\n");
  const std::string part = answerA.substr(first, last - first + 1);
  // Each search resumes one byte after the last hit, so overlapping places are tried too, and the
  // first one that passes the word test wins.
  for (auto at = sentence.find(part); at != std::string::npos; at = sentence.find(part, at + 1)) {
    const std::size_t end = at + part.size();
    // An edge needs a non-word byte beside it only when the part's own edge byte is a word byte.
    // In "A scarce car." with "car", the hit at 3 follows 's' and fails; the hit at 9 has a blank
    // before it and '.' after it, giving {9, 3}.
    const bool wholeWords =
        (at == 0 || !wordByte(sentence[at - 1]) || !wordByte(part.front())) &&
        (end == sentence.size() || !wordByte(sentence[end]) || !wordByte(part.back()));
    if (wholeWords)
      return TextRange{static_cast<int>(at), static_cast<int>(part.size())};
  }
  return std::nullopt;
}

std::array<int, 5> stackTops(int firstTop, const std::array<int, 5>& heights, int gap) {
  std::array<int, 5> tops{};
  tops[0] = firstTop;
  for (std::size_t k = 1; k < tops.size(); ++k)
    tops[k] = tops[k - 1] + heights[k - 1] + gap;
  return tops;
}

std::optional<int> scrollMax(double bottom) {
  if (bottom <= kAreaHeight)
    return std::nullopt;
  // 5400 gives (5400 - 5500) / 200 + 4 = 3.5, rounded to 4; 5600 gives 4.5, also rounded to 4;
  // 5201 gives 2.505, rounded to 3.
  return app::roundHalfEven((bottom - 5500) / 200 + 4);
}

} // namespace verbal
