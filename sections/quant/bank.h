// The Quantitative banks: the choice of an unused question, the shuffle keys of the level asked
// for, and the three records a Quantitative section writes. The fields are those of the schemas
// in data/schema.h.
#pragma once

#include "data/schema.h"
#include "sections/common/bank.h"
#include "sections/common/engine.h"
#include "ui/platform.h"

#include <cstdint>
#include <string>

namespace quant {

using sections::firstUnused;

/// Gives every unused record of `level` a new shuffle key 0..9, each from the next value of
/// `random`. S is qpsd or qdsmd.
template <class S> void shuffleLevel(data::TableOf<S>& bank, int level, ui::FixedRandom& random) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    const data::Row<S> item = bank[slot];
    if (item.get(S::level) == level && !item.get(S::used))
      item.set(S::shuffleKey, sections::shuffleKey(random.next()));
  }
}

/// Marks every test-status record (tsgd) of test `test` taken.
void markTaken(data::TableOf<data::Tsgd>& tsgd, std::int32_t test);

} // namespace quant
