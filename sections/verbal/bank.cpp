#include "sections/verbal/bank.h"

#include "sections/common/engine.h"

#include <unordered_map>

namespace verbal {

int firstUnused(const data::Table& bank, int levelField, int usedField, int level) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    if (!bank[slot].truth(usedField) && bank[slot].i16(levelField) == level)
      return slot;
  }
  return 0;
}

void shuffleLevelOne(data::Table& bank, int levelField, int usedField, int keyField,
                     ui::FixedRandom& random) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    data::Record& rec = bank[slot];
    if (rec.truth(usedField) || rec.i16(levelField) != 1)
      continue;
    const double r = rec.i32(keyField) == 0 ? random.last() : random.next();
    rec.setI32(keyField, sections::shuffleKey(r));
  }
}

int unusedQuestions(const data::Table& vcmd, int number) {
  int n = 0;
  for (int slot = 1; slot < vcmd.next(); ++slot) {
    if (vcmd[slot].i16(vc::kPassage) == number && !vcmd[slot].truth(vc::kUsed))
      ++n;
  }
  return n;
}

int choosePassage(const data::Table& cdd, const data::Table& vcmd, int count, int level) {
  // The unused questions of every passage, counted in one pass over vcmd once a candidate
  // turns up, so the choice stays linear in the size of the bank.
  std::unordered_map<int, int> unused;
  bool counted = false;
  int chosen = 0;
  for (int slot = 1; slot < cdd.next(); ++slot) {
    const data::Record& p = cdd[slot];
    if (p.i16(cd::kQuestions) != count || p.truth(cd::kUsed) || p.i16(cd::kLevel) != level) {
      continue;
    }
    if (!counted) {
      for (int q = 1; q < vcmd.next(); ++q) {
        if (!vcmd[q].truth(vc::kUsed))
          ++unused[vcmd[q].i16(vc::kPassage)];
      }
      counted = true;
    }
    // A passage left half answered by an earlier test has too few questions for its group.
    const auto left = unused.find(p.i16(cd::kNumber));
    if (left == unused.end() || left->second < count)
      continue;
    if (chosen == 0 || p.i16(cd::kNumber) <= cdd[chosen].i16(cd::kNumber))
      chosen = slot;
  }
  return chosen;
}

int nextQuestion(const data::Table& vcmd, int number, int from) {
  for (int slot = from < 1 ? 1 : from; slot < vcmd.next(); ++slot) {
    if (vcmd[slot].i16(vc::kPassage) == number && !vcmd[slot].truth(vc::kUsed))
      return slot;
  }
  return 0;
}

data::Record responseRecord(const std::string& id, std::int32_t test, std::int16_t correct,
                            std::int16_t chosen, std::int32_t seconds, const std::string& type,
                            std::int32_t level) {
  data::Record rec(data::layoutOf(data::FileId::uspd));
  rec.setText(1, id);
  rec.setI32(2, test);
  rec.setText(3, "Verbal");
  rec.setI16(4, correct);
  rec.setI16(5, chosen);
  rec.setI32(6, seconds);
  rec.setText(7, type);
  rec.setI32(8, level);
  rec.setI16(9, 0);
  return rec;
}

data::Record sectionResult(std::int32_t test, std::int32_t seconds, std::int32_t marks,
                           data::Date date) {
  data::Record rec(data::layoutOf(data::FileId::tdd));
  rec.setI32(1, test);
  rec.setText(2, "Verbal");
  rec.setI32(3, seconds);
  rec.setI32(4, marks);
  rec.setDate(5, date);
  return rec;
}

} // namespace verbal
