#include "sections/quant/bank.h"

namespace quant {

data::RecordOf<data::Uspd> responseRecord(const std::string& id, std::int32_t test,
                                          std::int16_t correct, std::int16_t chosen,
                                          std::int32_t seconds, const std::string& type,
                                          std::int32_t level) {
  return sections::responseRecord("Quantitative", id, test, correct, chosen, seconds, type, level);
}

data::RecordOf<data::Tdd> sectionResult(std::int32_t test, std::int32_t seconds, std::int32_t marks,
                                        data::Date date) {
  return sections::sectionResult("Quantitative", test, seconds, marks, date);
}

void markTaken(data::TableOf<data::Tsgd>& tsgd, std::int32_t test) {
  for (int slot = 1; slot < tsgd.next(); ++slot) {
    if (tsgd[slot].get(data::Tsgd::test) == test)
      tsgd[slot].set(data::Tsgd::taken, true);
  }
}

} // namespace quant
