/*
 * Builds the two records a timed section writes: a response row (uspd) for each answered question
 * and a result row (tdd) for the section. Each function fills an empty record field by field from
 * its arguments.
 */
#include "sections/common/bank.h"

namespace sections {

using data::Tdd;
using data::Uspd;

data::RecordOf<Uspd> responseRecord(const std::string& section, const std::string& id,
                                    std::int32_t test, std::int16_t correct, std::int16_t chosen,
                                    std::int32_t seconds, const std::string& type,
                                    std::int32_t level) {
  data::RecordOf<Uspd> rec;
  rec.set(Uspd::questionId, id);
  rec.set(Uspd::test, test);
  rec.set(Uspd::section, section);
  rec.set(Uspd::correctAnswer, correct);
  rec.set(Uspd::chosenAnswer, chosen);
  rec.set(Uspd::seconds, seconds);
  rec.set(Uspd::type, type);
  rec.set(Uspd::level, level);
  // The literal is typed std::int16_t, so set is given the same integer type as correct and chosen
  // rather than an int.
  rec.set(Uspd::position, std::int16_t{0});
  return rec;
}

data::RecordOf<Tdd> sectionResult(const std::string& section, std::int32_t test,
                                  std::int32_t seconds, std::int32_t marks, data::Date date) {
  data::RecordOf<Tdd> rec;
  rec.set(Tdd::test, test);
  rec.set(Tdd::section, section);
  rec.set(Tdd::seconds, seconds);
  rec.set(Tdd::marks, marks);
  rec.set(Tdd::date, date);
  return rec;
}

} // namespace sections
