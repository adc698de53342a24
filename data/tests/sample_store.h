// Test helper: a small but complete and sound store.
#pragma once

#include "data/schema.h"
#include "data/store.h"

#include <cstdint>
#include <string>

namespace data::testing {

template <class S> void fillOptions(RecordOf<S>& r, const std::string& id) {
  for (std::size_t i = 0; i < S::options.size(); ++i) {
    r.set(S::options[i], id + " choice " + static_cast<char>('A' + i));
  }
}

/// A store that passes every check: full plans, banks large enough for them with every level
/// and every answer letter equally represented, and five passages (levels 1 to 5) for the
/// three passage groups of the verbal plan.
inline StoreTables sampleStore() {
  StoreTables s = emptyStore();
  auto level = [](int i) { return static_cast<std::int16_t>(i % 5 + 1); };
  auto answer = [](int i) { return static_cast<std::int16_t>((i / 5 + i) % 5 + 1); };

  for (int i = 1; i <= 37; ++i) {
    RecordOf<Qt1d> r;
    r.set(Qt1d::position, i);
    r.set(Qt1d::type, i % 2 == 1 ? "P" : "D");
    s.of(FileId::qt1d).add(r);
  }
  // Verbal plan: S/R alternating with three passage groups of 3, 3 and 4 questions.
  std::string verbal = "SRCCCSRSRSRSRCCCSRSRSRSRSRSRCCCCSRSRSRSRS";
  for (int i = 1; i <= 41; ++i) {
    RecordOf<T1> r;
    r.set(T1::position, i);
    r.set(T1::type, std::string(1, verbal[static_cast<std::size_t>(i - 1)]));
    s.of(FileId::t1).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    std::string id = "P" + std::to_string(i + 1);
    RecordOf<Qpsd> r;
    r.set(Qpsd::id, id);
    r.set(Qpsd::question, "What is " + std::to_string(i) + " + 1, given x, y?");
    fillOptions(r, id);
    r.set(Qpsd::level, level(i));
    r.set(Qpsd::answer, answer(i));
    r.set(Qpsd::figure, static_cast<std::int16_t>(i % 6));
    r.set(Qpsd::explanation, "Add one.");
    s.of(FileId::qpsd).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    RecordOf<Qdsmd> r;
    r.set(Qdsmd::id, "D" + std::to_string(i + 1));
    r.set(Qdsmd::question, "Is x positive?");
    r.set(Qdsmd::level, level(i));
    r.set(Qdsmd::answer, answer(i));
    r.set(Qdsmd::statement1, "x > 1");
    r.set(Qdsmd::explanation, "Statement 1 alone settles it.");
    s.of(FileId::qdsmd).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    std::string id = "R" + std::to_string(i + 1);
    RecordOf<Vrmd> r;
    r.set(Vrmd::id, id);
    r.set(Vrmd::question, "Which weakens the argument?");
    fillOptions(r, id);
    r.set(Vrmd::level, level(i));
    r.set(Vrmd::answer, answer(i));
    r.set(Vrmd::explanation, "Only one choice weakens it.");
    s.of(FileId::vrmd).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    std::string id = "S" + std::to_string(i + 1);
    RecordOf<Vsmd> r;
    r.set(Vsmd::id, id);
    r.set(Vsmd::sentence, "The committee have decided.");
    fillOptions(r, id); // the spare text between options A and B stays empty
    r.set(Vsmd::level, level(i));
    r.set(Vsmd::answer, answer(i));
    r.set(Vsmd::explanation, "Collective nouns take a singular verb.");
    s.of(FileId::vsmd).add(r);
  }
  // Passages 11..15 with 3, 3, 4, 2, 2 questions, one per level.
  const int counts[] = {3, 3, 4, 2, 2};
  int q = 0;
  for (int p = 0; p < 5; ++p) {
    RecordOf<Cdd> c;
    c.set(Cdd::number, static_cast<std::int16_t>(11 + p));
    c.set(Cdd::text, "Passage " + std::to_string(11 + p) + " text.\r\nSecond paragraph.");
    c.set(Cdd::questionCount, static_cast<std::int16_t>(counts[p]));
    c.set(Cdd::level, static_cast<std::int16_t>(p + 1));
    s.of(FileId::cdd).add(c);
    for (int k = 0; k < counts[p]; ++k, ++q) {
      std::string id = "C" + std::to_string(q + 1);
      RecordOf<Vcmd> r;
      r.set(Vcmd::id, id);
      r.set(Vcmd::question, "What does the passage suggest?");
      fillOptions(r, id);
      r.set(Vcmd::answer, answer(q));
      r.set(Vcmd::passage, static_cast<std::int16_t>(11 + p));
      r.set(Vcmd::explanation, "The second paragraph says so.");
      s.of(FileId::vcmd).add(r);
    }
  }
  for (int t = 1; t <= 3; ++t) {
    RecordOf<Tsgd> r;
    r.set(Tsgd::test, t);
    s.of(FileId::tsgd).add(r);
  }
  return s;
}

} // namespace data::testing
