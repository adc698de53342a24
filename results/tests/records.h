// Hand-made section results, responses and login records for the results tests.
#pragma once

#include "data/files.h"
#include "tests/support/scenario.h"

#include <string>

namespace resultstest {

inline data::Record sectionResult(int test, const std::string& name, int seconds, int marks,
                                  data::Date day = {2026, 3, 4}) {
  data::Record r(data::layoutOf(data::FileId::tdd));
  r.setI32(1, test);
  r.setText(2, name);
  r.setI32(3, seconds);
  r.setI32(4, marks);
  r.setDate(5, day);
  return r;
}

/// A response; the type code is the code's first character unless given.
inline data::Record answer(const std::string& code, int test, const std::string& section,
                           int correct, int chosen, int seconds = 30, int level = 3,
                           std::string type = {}) {
  data::Record r(data::layoutOf(data::FileId::uspd));
  r.setText(1, code);
  r.setI32(2, test);
  r.setText(3, section);
  r.setI16(4, static_cast<std::int16_t>(correct));
  r.setI16(5, static_cast<std::int16_t>(chosen));
  r.setI32(6, seconds);
  r.setText(7, type.empty() && !code.empty() ? code.substr(0, 1) : type);
  r.setI32(8, level);
  return r;
}

inline data::Record login(const std::string& name, int state) {
  data::Record r(data::layoutOf(data::FileId::lin));
  r.setText(1, name);
  r.setI16(2, static_cast<std::int16_t>(state));
  return r;
}

/// A series whose first test has been sat, so the program opens on the summary.
inline void firstTestSat(support::Scenario& s, int loginState = 1) {
  s.store(data::FileId::tsgd)[1].setTruth(2, true);
  s.store(data::FileId::lin).add(login("STUDENT", loginState));
}

} // namespace resultstest
