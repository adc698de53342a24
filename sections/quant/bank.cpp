/*
 * Marks every test-status record of a given test as taken.
 */
#include "sections/quant/bank.h"

namespace quant {

void markTaken(data::TableOf<data::Tsgd>& tsgd, std::int32_t test) {
  // Slots run from 1 to next() - 1.
  for (int slot = 1; slot < tsgd.next(); ++slot) {
    if (tsgd[slot].get(data::Tsgd::test) == test)
      tsgd[slot].set(data::Tsgd::taken, true);
  }
}

} // namespace quant
