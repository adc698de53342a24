// The Verbal bank: the choice of an unused item, the shuffle keys, the passages and the two
// records a Verbal section writes. The fields are those of the schemas in data/schema.h.
#pragma once

#include "data/schema.h"
#include "sections/common/bank.h"
#include "sections/common/engine.h"
#include "ui/platform.h"

#include <cstdint>
#include <string>

namespace verbal {

using sections::firstUnused;

/// Gives every unused record of level 1 a new shuffle key 0..9 from `random`; a record whose
/// key is 0 takes the value the generator returned last instead of a new one. S is vsmd or vrmd.
template <class S> void shuffleLevelOne(data::TableOf<S>& bank, ui::FixedRandom& random) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    const data::Row<S> item = bank[slot];
    if (item.get(S::used) || item.get(S::level) != 1)
      continue;
    const double r = item.get(S::shuffleKey) == 0 ? random.last() : random.next();
    item.set(S::shuffleKey, sections::shuffleKey(r));
  }
}

/// Unused questions of passage `number` in vcmd.
int unusedQuestions(const data::TableOf<data::Vcmd>& vcmd, int number);

/// The passage for a group of `count` questions at `level`: among the unused passages of that
/// size and level that still have `count` unused questions, the smallest passage number, and
/// of several with that number the last in file order. 0 when there is none.
int choosePassage(const data::TableOf<data::Cdd>& cdd, const data::TableOf<data::Vcmd>& vcmd,
                  int count, int level);

/// The first unused question of passage `number` at record `from` or after it, or 0.
int nextQuestion(const data::TableOf<data::Vcmd>& vcmd, int number, int from);

} // namespace verbal
