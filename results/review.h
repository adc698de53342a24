// The rules of the answer explanation review that need no control: the answer letters, the
// rows of question buttons, the tool tips by type, the bank fields of each question kind and
// the review texts.
#pragma once

#include "data/schema.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

/// "A" to "E" for the option numbers 1 to 5; empty for any other number.
std::string ChangeAns(int option);

/// The tool tip of a question button by its response's type code; empty for an unknown code.
std::string typeToolTip(std::string_view typeCode);

/// Where a question button goes, in twips.
struct ButtonPlace {
  int left = 500;
  int top = 300;
  bool operator==(const ButtonPlace&) const = default;
};

/// The place after `place`: 375 twips to the right, or the start of the next row (400 lower)
/// once the left edge would pass 9400.
ButtonPlace nextButtonPlace(ButtonPlace place);

/// The places of `count` buttons in rows from left to right, starting at 500, 300.
std::vector<ButtonPlace> reviewButtonPlaces(int count);

/// What the review shows of a multiple-choice question, whichever bank it comes from.
struct ReviewQuestion {
  std::string id;
  std::string question;
  std::array<std::string, 5> options;
  std::int16_t correct = 0;
  std::string explanation;
};

/// The question of a Problem Solving (qpsd), Sentence Correction (vsmd), Critical Reasoning
/// (vrmd) or Reading Comprehension (vcmd) bank record; the Sentence Correction options skip
/// its spare text between options A and B.
ReviewQuestion reviewQuestion(data::ConstRow<data::Qpsd> item);
ReviewQuestion reviewQuestion(data::ConstRow<data::Vsmd> item);
ReviewQuestion reviewQuestion(data::ConstRow<data::Vrmd> item);
ReviewQuestion reviewQuestion(data::ConstRow<data::Vcmd> item);

/// The first slot from 1 of a question bank whose id equals `id` exactly.
template <class S> std::optional<int> findById(const data::TableOf<S>& bank, std::string_view id) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    if (bank[slot].get(S::id) == id)
      return slot;
  }
  return std::nullopt;
}
/// The first passage whose number equals `number`.
std::optional<int> findPassage(data::ConstRows<data::Cdd> cdd, std::int32_t number);

/// The review text of a Problem Solving, Sentence Correction or Critical Reasoning question
/// shown as number `pos`, with the candidate's chosen option.
std::string detailsText(int pos, const ReviewQuestion& q, std::int32_t chosen);
/// The same for a Reading Comprehension question, whose heading sits beside its passage.
std::string comprehensionText(int pos, const ReviewQuestion& q, std::int32_t chosen);
/// The review text of a Data Sufficiency question with its statements and the five fixed
/// answers.
std::string dataSufficiencyText(int pos, data::ConstRow<data::Qdsmd> qdsmd, std::int32_t chosen);

/// What the review shows when the question of response `qid` is not in `bankName`.
std::string missingQuestionNote(int pos, const std::string& qid, std::string_view bankName);
/// What the passage box shows when the passage of a comprehension question is missing.
std::string missingPassageNote(const std::string& qid, std::int32_t passage);
/// What the review shows for a response whose type code it does not know.
std::string unknownTypeNote(int pos, const std::string& qid, const std::string& typeCode);

} // namespace results
