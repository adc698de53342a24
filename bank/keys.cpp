/*
 * Describes how each store table's fields map to the keys of a YAML source. Each key gets its
 * kind, whether it is required, the field numbers it covers and, for long texts, a block flag.
 * Every table is a function-local static, built on first use and returned by reference. The order
 * of the keys in each list is the order in which an export writes them. Passages and their
 * questions have separate key lists because a passage's questions nest inside it.
 */
#include "bank/keys.h"

#include "data/schema.h"

namespace bank {

using data::Cdd;
using data::FileId;
using data::Qdsmd;
using data::Qpsd;
using data::Vcmd;
using data::Vrmd;
using data::Vsmd;

namespace {

/// The numbers of a list of fields, in order.
template <class S, std::size_t N>
std::vector<int> numbersOf(const std::array<data::TextField<S>, N>& fields) {
  // The numbers follow the array's order, so the list items line up with consecutive store fields.
  std::vector<int> numbers;
  for (const auto& f : fields)
    numbers.push_back(f.number);
  return numbers;
}

} // namespace

const std::vector<BankSpec>& bankSpecs() {
  // Four question banks, one YAML file each. The fifth member, where present, marks long texts,
  // which an export writes as block text. Options are required while statement and spare lists are
  // optional, so empty trailing ones are left out of an export.
  static const std::vector<BankSpec> kSpecs = {
      {FileId::qpsd,
       "problem_solving.yaml",
       "a Problem Solving question",
       {{"id", Kind::Text, true, {Qpsd::id.number}},
        {"level", Kind::Number, true, {Qpsd::level.number}},
        {"figure", Kind::Number, false, {Qpsd::figure.number}},
        {"question", Kind::Text, true, {Qpsd::question.number}, true},
        {"options", Kind::Options, true, numbersOf(Qpsd::options)},
        {"answer", Kind::Answer, true, {Qpsd::answer.number}},
        {"explanation", Kind::Text, true, {Qpsd::explanation.number}, true}}},
      {FileId::qdsmd,
       "data_sufficiency.yaml",
       "a Data Sufficiency question",
       {{"id", Kind::Text, true, {Qdsmd::id.number}},
        {"level", Kind::Number, true, {Qdsmd::level.number}},
        {"figure", Kind::Number, false, {Qdsmd::figure.number}},
        {"tall", Kind::Flag, false, {Qdsmd::tall.number}},
        {"question", Kind::Text, true, {Qdsmd::question.number}, true},
        {"statement1", Kind::Text, false, {Qdsmd::statement1.number}},
        {"statement2", Kind::Text, false, {Qdsmd::statement2.number}},
        {"answer", Kind::Answer, true, {Qdsmd::answer.number}},
        {"explanation", Kind::Text, true, {Qdsmd::explanation.number}, true}}},
      {FileId::vsmd,
       "sentence_correction.yaml",
       "a Sentence Correction question",
       {{"id", Kind::Text, true, {Vsmd::id.number}},
        {"level", Kind::Number, true, {Vsmd::level.number}},
        {"sentence", Kind::Text, true, {Vsmd::sentence.number}, true},
        {"options", Kind::Options, true, numbersOf(Vsmd::options)},
        {"extra", Kind::Text, false, {Vsmd::spareText.number}},
        {"answer", Kind::Answer, true, {Vsmd::answer.number}},
        {"explanation", Kind::Text, true, {Vsmd::explanation.number}, true}}},
      {FileId::vrmd,
       "critical_reasoning.yaml",
       "a Critical Reasoning question",
       {{"id", Kind::Text, true, {Vrmd::id.number}},
        {"level", Kind::Number, true, {Vrmd::level.number}},
        {"tall", Kind::Flag, false, {Vrmd::tall.number}},
        {"question", Kind::Text, true, {Vrmd::question.number}, true},
        {"statements", Kind::TextList, false, numbersOf(Vrmd::statements)},
        {"options", Kind::Options, true, numbersOf(Vrmd::options)},
        {"spare", Kind::TextList, false, numbersOf(Vrmd::spareTexts)},
        {"answer", Kind::Answer, true, {Vrmd::answer.number}},
        {"explanation", Kind::Text, true, {Vrmd::explanation.number}, true}}},
  };
  return kSpecs;
}

const std::vector<KeySpec>& passageKeys() {
  // Passage keys: the number that questions refer to, the level, and the text written as block
  // text.
  static const std::vector<KeySpec> kKeys = {{"number", Kind::Number, true, {Cdd::number.number}},
                                             {"level", Kind::Number, true, {Cdd::level.number}},
                                             {"text", Kind::Text, true, {Cdd::text.number}, true}};
  return kKeys;
}

const std::vector<KeySpec>& passageQuestionKeys() {
  // The optional "level" key is stored in the question's spare number field. An export omits it
  // when it equals the passage's level.
  static const std::vector<KeySpec> kKeys = {
      {"id", Kind::Text, true, {Vcmd::id.number}},
      {"level", Kind::Number, false, {Vcmd::spareNumber.number}},
      {"question", Kind::Text, true, {Vcmd::question.number}, true},
      {"options", Kind::Options, true, numbersOf(Vcmd::options)},
      {"answer", Kind::Answer, true, {Vcmd::answer.number}},
      {"explanation", Kind::Text, true, {Vcmd::explanation.number}, true},
      {"spare", Kind::TextList, false, numbersOf(Vcmd::spareTexts)}};
  return kKeys;
}

} // namespace bank
