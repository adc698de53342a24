// Test helper: a small but complete and sound store.
#pragma once

#include "data/store.h"

#include <cstdint>
#include <string>

namespace data::testing {

inline void fillOptions(Record& r, const std::string& id, int first) {
  for (int i = 0; i < 5; ++i) {
    r.setText(first + i, id + " choice " + static_cast<char>('A' + i));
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
    Record r(layoutOf(FileId::qt1d));
    r.setI32(1, i);
    r.setText(2, i % 2 == 1 ? "P" : "D");
    s.of(FileId::qt1d).add(r);
  }
  // Verbal plan: S/R alternating with three passage groups of 3, 3 and 4 questions.
  std::string verbal = "SRCCCSRSRSRSRCCCSRSRSRSRSRSRCCCCSRSRSRSRS";
  for (int i = 1; i <= 41; ++i) {
    Record r(layoutOf(FileId::t1));
    r.setI32(1, i);
    r.setText(2, std::string(1, verbal[static_cast<std::size_t>(i - 1)]));
    s.of(FileId::t1).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    std::string id = "P" + std::to_string(i + 1);
    Record r(layoutOf(FileId::qpsd));
    r.setText(1, id);
    r.setText(2, "What is " + std::to_string(i) + " + 1, given x, y?");
    fillOptions(r, id, 3);
    r.setI16(8, level(i));
    r.setI16(9, answer(i));
    r.setI16(10, static_cast<std::int16_t>(i % 6));
    r.setText(12, "Add one.");
    s.of(FileId::qpsd).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    Record r(layoutOf(FileId::qdsmd));
    r.setText(2, "D" + std::to_string(i + 1));
    r.setText(3, "Is x positive?");
    r.setI16(4, level(i));
    r.setI16(5, answer(i));
    r.setText(7, "x > 1");
    r.setText(9, "Statement 1 alone settles it.");
    s.of(FileId::qdsmd).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    std::string id = "R" + std::to_string(i + 1);
    Record r(layoutOf(FileId::vrmd));
    r.setText(1, id);
    r.setText(2, "Which weakens the argument?");
    fillOptions(r, id, 3);
    r.setI16(8, level(i));
    r.setI16(9, answer(i));
    r.setText(10, "Only one choice weakens it.");
    s.of(FileId::vrmd).add(r);
  }
  for (int i = 0; i < 20; ++i) {
    std::string id = "S" + std::to_string(i + 1);
    Record r(layoutOf(FileId::vsmd));
    r.setText(1, id);
    r.setText(2, "The committee have decided.");
    r.setText(3, id + " choice A");
    for (int k = 0; k < 4; ++k) {
      r.setText(5 + k, id + " choice " + static_cast<char>('B' + k));
    }
    r.setI16(9, level(i));
    r.setI16(10, answer(i));
    r.setText(12, "Collective nouns take a singular verb.");
    s.of(FileId::vsmd).add(r);
  }
  // Passages 11..15 with 3, 3, 4, 2, 2 questions, one per level.
  const int counts[] = {3, 3, 4, 2, 2};
  int q = 0;
  for (int p = 0; p < 5; ++p) {
    Record c(layoutOf(FileId::cdd));
    c.setI16(1, static_cast<std::int16_t>(11 + p));
    c.setText(2, "Passage " + std::to_string(11 + p) + " text.\r\nSecond paragraph.");
    c.setI16(3, static_cast<std::int16_t>(counts[p]));
    c.setI16(5, static_cast<std::int16_t>(p + 1));
    s.of(FileId::cdd).add(c);
    for (int k = 0; k < counts[p]; ++k, ++q) {
      std::string id = "C" + std::to_string(q + 1);
      Record r(layoutOf(FileId::vcmd));
      r.setText(1, id);
      r.setText(2, "What does the passage suggest?");
      fillOptions(r, id, 3);
      r.setI16(9, answer(q));
      r.setI16(10, static_cast<std::int16_t>(11 + p));
      r.setText(12, "The second paragraph says so.");
      s.of(FileId::vcmd).add(r);
    }
  }
  for (int t = 1; t <= 3; ++t) {
    Record r(layoutOf(FileId::tsgd));
    r.setI32(1, t);
    s.of(FileId::tsgd).add(r);
  }
  return s;
}

} // namespace data::testing
