#include "results/review.h"

namespace results {

namespace {

const std::string kTab = "\t";
const std::string kBr = "\r\n";

// "Your Answer", "Actual Answer" and the explanation, shared by every question kind.
std::string answerLines(std::int32_t chosen, std::int32_t correct, const std::string& explanation) {
  return kBr + kBr + "Your Answer   : " + ChangeAns(chosen) + kBr +
         "Actual Answer : " + ChangeAns(correct) + kBr + kBr + "Explanation " + kBr + explanation;
}

std::string optionLines(const ReviewQuestion& q) {
  static const std::array<const char*, 5> kLabels = {"(A) ", "(B) ", "(C) ", "(D) ", "(E) "};
  std::string out;
  for (std::size_t n = 0; n < q.options.size(); ++n)
    out += kBr + kBr + kLabels[n] + q.options[n];
  return out;
}

std::string heading(int pos) {
  return kTab + kTab + kTab + kTab + "Question # " + std::to_string(pos) + kBr;
}

} // namespace

std::string ChangeAns(int option) {
  if (option < 1 || option > 5)
    return {};
  return std::string(1, static_cast<char>('A' + option - 1));
}

std::string typeToolTip(std::string_view typeCode) {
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
    places.push_back(place);
    place = nextButtonPlace(place);
  }
  return places;
}

ReviewQuestion reviewQuestion(data::FileId bank, const data::Record& rec) {
  ReviewQuestion q;
  auto options = [&](std::array<int, 5> fields) {
    for (std::size_t n = 0; n < fields.size(); ++n)
      q.options[n] = rec.text(fields[n]);
  };
  switch (bank) {
  case data::FileId::qpsd:
    q.id = rec.text(1);
    q.question = rec.text(2);
    options({3, 4, 5, 6, 7});
    q.correct = rec.i16(9);
    q.explanation = rec.text(12);
    break;
  case data::FileId::vsmd:
    q.id = rec.text(1);
    q.question = rec.text(2);
    options({3, 5, 6, 7, 8});
    q.correct = rec.i16(10);
    q.explanation = rec.text(12);
    break;
  case data::FileId::vrmd:
    q.id = rec.text(1);
    q.question = rec.text(2);
    options({3, 4, 5, 6, 7});
    q.correct = rec.i16(9);
    q.explanation = rec.text(10);
    break;
  case data::FileId::vcmd:
    q.id = rec.text(1);
    q.question = rec.text(2);
    options({3, 4, 5, 6, 7});
    q.correct = rec.i16(9);
    q.explanation = rec.text(12);
    break;
  case data::FileId::qt1d:
  case data::FileId::qdsmd:
  case data::FileId::t1:
  case data::FileId::cdd:
  case data::FileId::uspd:
  case data::FileId::tdd:
  case data::FileId::tsgd:
  case data::FileId::lin:
    break;
  }
  return q;
}

std::optional<int> findById(const data::Table& table, int field, std::string_view id) {
  for (int i = 1; i < table.next(); ++i) {
    if (table[i].text(field) == id)
      return i;
  }
  return std::nullopt;
}

std::optional<int> findPassage(const data::Table& cdd, std::int32_t number) {
  for (int i = 1; i < cdd.next(); ++i) {
    if (cdd[i].i16(1) == number)
      return i;
  }
  return std::nullopt;
}

std::string detailsText(int pos, const ReviewQuestion& q, std::int32_t chosen) {
  return heading(pos) + q.question + optionLines(q) + answerLines(chosen, q.correct, q.explanation);
}

std::string comprehensionText(int pos, const ReviewQuestion& q, std::int32_t chosen) {
  return kTab + " Question # " + std::to_string(pos) + kBr + q.question + optionLines(q) +
         answerLines(chosen, q.correct, q.explanation);
}

std::string dataSufficiencyText(int pos, const data::Record& qdsmd, std::int32_t chosen) {
  std::string t = heading(pos) + qdsmd.text(3);
  if (!qdsmd.text(7).empty())
    t += kBr + "(I)     " + qdsmd.text(7);
  if (!qdsmd.text(8).empty())
    t += kBr + "(II)    " + qdsmd.text(8);
  static const std::array<const char*, 5> kAnswers = {
      "(A) Statement (I) ALONE is sufficient, but statement (II) alone is not sufficient",
      "(B) Statement (II) ALONE is sufficient, but statement (I) is not sufficient",
      "(C) BOTH statements TOGETHER are sufficient, but NEITHER statement alone is sufficient",
      "(D) Each statement ALONE is sufficient",
      "(E) Statements (I) and (II) TOGETHER are NOT sufficient"};
  for (const char* answer : kAnswers)
    t += kBr + kBr + answer;
  return t + answerLines(chosen, qdsmd.i16(5), qdsmd.text(9));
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
