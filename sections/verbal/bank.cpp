#include "sections/verbal/bank.h"

#include <unordered_map>

namespace verbal {

using data::Cdd;
using data::Vcmd;

int unusedQuestions(const data::TableOf<Vcmd>& vcmd, int number) {
  int n = 0;
  for (int slot = 1; slot < vcmd.next(); ++slot) {
    if (vcmd[slot].get(Vcmd::passage) == number && !vcmd[slot].get(Vcmd::used))
      ++n;
  }
  return n;
}

int choosePassage(const data::TableOf<Cdd>& cdd, const data::TableOf<Vcmd>& vcmd, int count,
                  int level) {
  // The unused questions of every passage, counted in one pass over vcmd once a candidate
  // turns up, so the choice stays linear in the size of the bank.
  std::unordered_map<int, int> unused;
  bool counted = false;
  int chosen = 0;
  for (int slot = 1; slot < cdd.next(); ++slot) {
    const data::ConstRow<Cdd> p = cdd[slot];
    if (p.get(Cdd::questionCount) != count || p.get(Cdd::used) || p.get(Cdd::level) != level) {
      continue;
    }
    if (!counted) {
      for (int q = 1; q < vcmd.next(); ++q) {
        if (!vcmd[q].get(Vcmd::used))
          ++unused[vcmd[q].get(Vcmd::passage)];
      }
      counted = true;
    }
    // A passage left half answered by an earlier test has too few questions for its group.
    const auto left = unused.find(p.get(Cdd::number));
    if (left == unused.end() || left->second < count)
      continue;
    if (chosen == 0 || p.get(Cdd::number) <= cdd[chosen].get(Cdd::number))
      chosen = slot;
  }
  return chosen;
}

int nextQuestion(const data::TableOf<Vcmd>& vcmd, int number, int from) {
  for (int slot = from < 1 ? 1 : from; slot < vcmd.next(); ++slot) {
    if (vcmd[slot].get(Vcmd::passage) == number && !vcmd[slot].get(Vcmd::used))
      return slot;
  }
  return 0;
}

} // namespace verbal
