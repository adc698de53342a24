// Hand-made section results, responses and login records for the results tests.
#pragma once

#include "data/files.h"
#include "data/schema.h"
#include "tests/support/scenario.h"

#include <string>

namespace resultstest {

inline data::RecordOf<data::Tdd> sectionResult(int test, const std::string& name, int seconds,
                                               int marks, data::Date day = {2026, 3, 4}) {
  data::RecordOf<data::Tdd> r;
  r.set(data::Tdd::test, test);
  r.set(data::Tdd::section, name);
  r.set(data::Tdd::seconds, seconds);
  r.set(data::Tdd::marks, marks);
  r.set(data::Tdd::date, day);
  return r;
}

/// A response; the type code is the code's first character unless given.
inline data::RecordOf<data::Uspd> answer(const std::string& code, int test,
                                         const std::string& section, int correct, int chosen,
                                         int seconds = 30, int level = 3, std::string type = {}) {
  data::RecordOf<data::Uspd> r;
  r.set(data::Uspd::questionId, code);
  r.set(data::Uspd::test, test);
  r.set(data::Uspd::section, section);
  r.set(data::Uspd::correctAnswer, static_cast<std::int16_t>(correct));
  r.set(data::Uspd::chosenAnswer, static_cast<std::int16_t>(chosen));
  r.set(data::Uspd::seconds, seconds);
  r.set(data::Uspd::type, type.empty() && !code.empty() ? code.substr(0, 1) : type);
  r.set(data::Uspd::level, level);
  return r;
}

inline data::RecordOf<data::Lin> login(const std::string& name, int state) {
  data::RecordOf<data::Lin> r;
  r.set(data::Lin::loginName, name);
  r.set(data::Lin::state, static_cast<std::int16_t>(state));
  return r;
}

/// A series whose first test has been sat, so the program opens on the summary.
inline void firstTestSat(support::Scenario& s, int loginState = 1) {
  s.store<data::Tsgd>()[1].set(data::Tsgd::taken, true);
  s.store(data::FileId::lin).add(login("STUDENT", loginState));
}

} // namespace resultstest
