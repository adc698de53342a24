// The Verbal bank: field numbers of the four bank files, the choice of an unused item, the
// shuffle keys and the two records a Verbal section writes.
#pragma once

#include "data/record.h"
#include "data/table.h"
#include "ui/platform.h"

#include <cstdint>
#include <string>

namespace verbal {

/// Field numbers of the Sentence Correction bank (vsmd).
namespace vs {
inline constexpr int kId = 1, kSentence = 2, kLevel = 9, kAnswer = 10, kUsed = 11, kKey = 13;
/// Fields shown as answers A to E (field 4 is never shown).
inline constexpr int kOptions[5] = {3, 5, 6, 7, 8};
} // namespace vs

/// Field numbers of the Critical Reasoning bank (vrmd).
namespace vr {
inline constexpr int kId = 1, kQuestion = 2, kFirstOption = 3, kLevel = 8, kAnswer = 9, kUsed = 11,
                     kStatementI = 12, kStatementII = 13, kStatementIII = 14, kKey = 17;
} // namespace vr

/// Field numbers of the Reading Comprehension questions (vcmd).
namespace vc {
inline constexpr int kId = 1, kQuestion = 2, kFirstOption = 3, kAnswer = 9, kPassage = 10,
                     kUsed = 11;
} // namespace vc

/// Field numbers of the passages (cdd).
namespace cd {
inline constexpr int kNumber = 1, kText = 2, kQuestions = 3, kUsed = 4, kLevel = 5;
} // namespace cd

/// The first record in file order that is unused and of `level`, or 0 when there is none.
int firstUnused(const data::Table& bank, int levelField, int usedField, int level);

/// Gives every unused record of level 1 a new shuffle key 0..9 from `random`; a record whose
/// key is 0 takes the value the generator returned last instead of a new one.
void shuffleLevelOne(data::Table& bank, int levelField, int usedField, int keyField,
                     ui::FixedRandom& random);

/// Unused questions of passage `number` in vcmd.
int unusedQuestions(const data::Table& vcmd, int number);

/// The passage for a group of `count` questions at `level`: among the unused passages of that
/// size and level that still have `count` unused questions, the smallest passage number, and
/// of several with that number the last in file order. 0 when there is none.
int choosePassage(const data::Table& cdd, const data::Table& vcmd, int count, int level);

/// The first unused question of passage `number` at record `from` or after it, or 0.
int nextQuestion(const data::Table& vcmd, int number, int from);

/// A response record (uspd) of a Verbal answer.
data::Record responseRecord(const std::string& id, std::int32_t test, std::int16_t correct,
                            std::int16_t chosen, std::int32_t seconds, const std::string& type,
                            std::int32_t level);

/// A section-result record (tdd) of the Verbal section.
data::Record sectionResult(std::int32_t test, std::int32_t seconds, std::int32_t marks,
                           data::Date date);

} // namespace verbal
