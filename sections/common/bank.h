// What the two timed sections do alike with their banks: take the first unused item of a
// level, and write a response and a section result. Each section's own bank.h builds on it
// (the Quantitative shuffle of the level asked for, the Verbal shuffle of level 1, passages).
#pragma once

#include "data/schema.h"

#include <cstdint>
#include <string>

namespace sections {

/// The first record of `bank` in file order that is unused and of `level`, or 0 when there is
/// none. S is a bank whose items carry their own level (qpsd, qdsmd, vsmd, vrmd).
template <class S> int firstUnused(const data::TableOf<S>& bank, int level) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    const data::ConstRow<S> item = bank[slot];
    if (!item.get(S::used) && item.get(S::level) == level)
      return slot;
  }
  return 0;
}

/// A response record (uspd) of an answer in `section` ("Quantitative" or "Verbal"); its
/// position field is 0.
data::RecordOf<data::Uspd> responseRecord(const std::string& section, const std::string& id,
                                          std::int32_t test, std::int16_t correct,
                                          std::int16_t chosen, std::int32_t seconds,
                                          const std::string& type, std::int32_t level);

/// A section-result record (tdd) of `section`.
data::RecordOf<data::Tdd> sectionResult(const std::string& section, std::int32_t test,
                                        std::int32_t seconds, std::int32_t marks, data::Date date);

} // namespace sections
