/*
 * Builds the plain texts and layout numbers of the answer review. The first part covers the option
 * letters, the tool tips by type code, and the grid of question buttons. The second part reads
 * each bank's row into one ReviewQuestion through a shared template, then turns it into review
 * text. That text is a heading, the question, labelled options, then the chosen and correct
 * letters with the explanation. Separate notes replace the text when a question, passage or type
 * code cannot be resolved. Lines are joined with "\r\n", and headings are indented with tabs.
 */
#include "results/review.h"

namespace results {

namespace {

const std::string kTab = "\t";
const std::string kBr = "\r\n";

// "Your Answer", "Actual Answer" and the explanation, shared by every question kind.
std::string answerLines(std::int32_t chosen, std::int32_t correct, const std::string& explanation) {
  // A chosen option outside 1 to 5 gives an empty letter here rather than failing, so an
  // unanswered question still produces text.
  return kBr + kBr + "Your Answer   : " + ChangeAns(chosen) + kBr +
         "Actual Answer : " + ChangeAns(correct) + kBr + kBr + "Explanation " + kBr + explanation;
}

std::string optionLines(const ReviewQuestion& q) {
  // Five labels match the five-element options array, so the index never runs past either.
  static const std::array<const char*, 5> kLabels = {"(A) ", "(B) ", "(C) ", "(D) ", "(E) "};
  std::string out;
  for (std::size_t n = 0; n < q.options.size(); ++n)
    out += kBr + kBr + kLabels[n] + q.options[n];
  return out;
}

std::string heading(int pos) {
  // Four tabs set the heading apart from the question text that follows on the next line.
  return kTab + kTab + kTab + kTab + "Question # " + std::to_string(pos) + kBr;
}

} // namespace

std::string ChangeAns(int option) {
  if (option < 1 || option > 5)
    return {};
  // Counts from 'A', so option 1 gives "A" and option 3 gives 'A' + 2, "C".
  return std::string(1, static_cast<char>('A' + option - 1));
}

std::string typeToolTip(std::string_view typeCode) {
  // The match is exact and case-sensitive, so "c" or "C " returns an empty tool tip.
  if (typeCode == "C")
    return "Reading Comprehension";
  if (typeCode == "S")
    return "Sentence Correction";
  if (typeCode == "R")
    return "Critical reasoning";
  if (typeCode == "D")
    return "Data Sufficency";
  if (typeCode == "P")
    return "Problem Solving";
  return {};
}

ButtonPlace nextButtonPlace(ButtonPlace place) {
  // From 500 the left edges run 500, 875, ..., 9125. The 25th step would reach 9500, past 9400, so
  // each row holds 24 buttons before wrapping back to 500.
  place.left += 375;
  if (place.left > 9400) {
    place.left = 500;
    place.top += 400;
  }
  return place;
}

std::vector<ButtonPlace> reviewButtonPlaces(int count) {
  std::vector<ButtonPlace> places;
  ButtonPlace place;
  for (int k = 1; k <= count; ++k) {
    // The current place is stored before advancing, so the first button sits at the default 500,
    // 300. A count of zero or less gives an empty vector.
    places.push_back(place);
    place = nextButtonPlace(place);
  }
  return places;
}

namespace {

/// The parts every multiple-choice bank has; `question` is the field holding the question text.
template <class S> ReviewQuestion reviewOf(data::ConstRow<S> item, data::TextField<S> question) {
  ReviewQuestion q;
  q.id = item.get(S::id);
  q.question = item.get(question);
  // Option n is read from the bank's own option field n, so a bank's options list decides which
  // fields fill A to E.
  for (std::size_t n = 0; n < q.options.size(); ++n)
    q.options[n] = item.get(S::options[n]);
  q.correct = item.get(S::answer);
  q.explanation = item.get(S::explanation);
  return q;
}

} // namespace

ReviewQuestion reviewQuestion(data::ConstRow<data::Qpsd> item) {
  // Only the question-text field differs between banks; Sentence Correction takes its text from
  // the sentence field.
  return reviewOf(item, data::Qpsd::question);
}
ReviewQuestion reviewQuestion(data::ConstRow<data::Vsmd> item) {
  return reviewOf(item, data::Vsmd::sentence);
}
ReviewQuestion reviewQuestion(data::ConstRow<data::Vrmd> item) {
  return reviewOf(item, data::Vrmd::question);
}
ReviewQuestion reviewQuestion(data::ConstRow<data::Vcmd> item) {
  return reviewOf(item, data::Vcmd::question);
}

std::optional<int> findPassage(data::ConstRows<data::Cdd> cdd, std::int32_t number) {
  // Searches slots 1 up to but not including next(), returning the first match in that range.
  for (int i = 1; i < cdd.next(); ++i) {
    if (cdd[i].get(data::Cdd::number) == number)
      return i;
  }
  return std::nullopt;
}

std::string detailsText(int pos, const ReviewQuestion& q, std::int32_t chosen) {
  return heading(pos) + q.question + optionLines(q) + answerLines(chosen, q.correct, q.explanation);
}

std::string comprehensionText(int pos, const ReviewQuestion& q, std::int32_t chosen) {
  // One tab and a space instead of heading()'s four tabs keeps the heading narrow beside the
  // passage.
  return kTab + " Question # " + std::to_string(pos) + kBr + q.question + optionLines(q) +
         answerLines(chosen, q.correct, q.explanation);
}

std::string dataSufficiencyText(int pos, data::ConstRow<data::Qdsmd> qdsmd, std::int32_t chosen) {
  using data::Qdsmd;
  std::string t = heading(pos) + qdsmd.get(Qdsmd::question);
  // An empty statement adds no line at all, so a question with one statement shows only "(I)".
  if (!qdsmd.get(Qdsmd::statement1).empty())
    t += kBr + "(I)     " + qdsmd.get(Qdsmd::statement1);
  if (!qdsmd.get(Qdsmd::statement2).empty())
    t += kBr + "(II)    " + qdsmd.get(Qdsmd::statement2);
  static const std::array<const char*, 5> kAnswers = {
      "(A) Statement (I) ALONE is sufficient, but statement (II) alone is not sufficient",
      "(B) Statement (II) ALONE is sufficient, but statement (I) is not sufficient",
      "(C) BOTH statements TOGETHER are sufficient, but NEITHER statement alone is sufficient",
      "(D) Each statement ALONE is sufficient",
      "(E) Statements (I) and (II) TOGETHER are NOT sufficient"};
  // All five answers are always listed, whatever the statements hold.
  for (const char* answer : kAnswers)
    t += kBr + kBr + answer;
  // The correct letter comes from the Data Sufficiency row itself, since this kind has no
  // ReviewQuestion.
  return t + answerLines(chosen, qdsmd.get(Qdsmd::answer), qdsmd.get(Qdsmd::explanation));
}

std::string missingQuestionNote(int pos, const std::string& qid, std::string_view bankName) {
  return heading(pos) + "The question " + qid + " is not in the " + std::string(bankName) +
         " bank, so it cannot be shown.";
}

std::string missingPassageNote(const std::string& qid, std::int32_t passage) {
  return "The passage of question " + qid + " (passage " + std::to_string(passage) +
         ") is not in the passage file, so it cannot be shown.";
}

std::string unknownTypeNote(int pos, const std::string& qid, const std::string& typeCode) {
  return heading(pos) + "The response to question " + qid + " has the type code \"" + typeCode +
         "\", which names no question bank, so the question cannot be shown.";
}

} // namespace results
