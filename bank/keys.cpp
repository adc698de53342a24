#include "bank/keys.h"

namespace bank {

using data::FileId;

namespace {
const std::vector<int> kFiveOptions = {3, 4, 5, 6, 7};
} // namespace

const std::vector<BankSpec>& bankSpecs() {
  static const std::vector<BankSpec> kSpecs = {
      {FileId::qpsd,
       "problem_solving.yaml",
       "a Problem Solving question",
       {{"id", Kind::Text, true, {1}},
        {"level", Kind::Number, true, {8}},
        {"figure", Kind::Number, false, {10}},
        {"question", Kind::Text, true, {2}, true},
        {"options", Kind::Options, true, kFiveOptions},
        {"answer", Kind::Answer, true, {9}},
        {"explanation", Kind::Text, true, {12}, true}}},
      {FileId::qdsmd,
       "data_sufficiency.yaml",
       "a Data Sufficiency question",
       {{"id", Kind::Text, true, {2}},
        {"level", Kind::Number, true, {4}},
        {"figure", Kind::Number, false, {10}},
        {"tall", Kind::Flag, false, {11}},
        {"question", Kind::Text, true, {3}, true},
        {"statement1", Kind::Text, false, {7}},
        {"statement2", Kind::Text, false, {8}},
        {"answer", Kind::Answer, true, {5}},
        {"explanation", Kind::Text, true, {9}, true}}},
      {FileId::vsmd,
       "sentence_correction.yaml",
       "a Sentence Correction question",
       {{"id", Kind::Text, true, {1}},
        {"level", Kind::Number, true, {9}},
        {"sentence", Kind::Text, true, {2}, true},
        {"options", Kind::Options, true, {3, 5, 6, 7, 8}},
        {"extra", Kind::Text, false, {4}},
        {"answer", Kind::Answer, true, {10}},
        {"explanation", Kind::Text, true, {12}, true}}},
      {FileId::vrmd,
       "critical_reasoning.yaml",
       "a Critical Reasoning question",
       {{"id", Kind::Text, true, {1}},
        {"level", Kind::Number, true, {8}},
        {"tall", Kind::Flag, false, {18}},
        {"question", Kind::Text, true, {2}, true},
        {"statements", Kind::TextList, false, {12, 13, 14}},
        {"options", Kind::Options, true, kFiveOptions},
        {"spare", Kind::TextList, false, {15, 16}},
        {"answer", Kind::Answer, true, {9}},
        {"explanation", Kind::Text, true, {10}, true}}},
  };
  return kSpecs;
}

const std::vector<KeySpec>& passageKeys() {
  static const std::vector<KeySpec> kKeys = {{"number", Kind::Number, true, {kPassageNumberField}},
                                             {"level", Kind::Number, true, {kPassageLevelField}},
                                             {"text", Kind::Text, true, {kPassageTextField}, true}};
  return kKeys;
}

const std::vector<KeySpec>& passageQuestionKeys() {
  static const std::vector<KeySpec> kKeys = {
      {"id", Kind::Text, true, {1}},
      {"level", Kind::Number, false, {kQuestionLevelField}},
      {"question", Kind::Text, true, {2}, true},
      {"options", Kind::Options, true, kFiveOptions},
      {"answer", Kind::Answer, true, {9}},
      {"explanation", Kind::Text, true, {12}, true},
      {"spare", Kind::TextList, false, {13, 14, 15, 16, 17}}};
  return kKeys;
}

} // namespace bank
