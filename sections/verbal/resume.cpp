/*
 * Restores the Verbal banks for an interrupted section by sending each answer, by its type letter,
 * to the bank it came from. A Reading Comprehension answer also frees its passage.
 */
#include "sections/verbal/resume.h"

#include "sections/common/resume.h"

namespace verbal {

using data::Cdd;
using data::Vcmd;

namespace {

// A passage question's passage was free when the section chose it.
void reopenPassageOf(data::TableOf<Cdd>& cdd, const data::TableOf<Vcmd>& vcmd,
                     const std::string& id) {
  // Only the first vcmd record with the id is used, but every cdd record numbered like its passage
  // is freed, duplicates included.
  for (int slot = 1; slot < vcmd.next(); ++slot) {
    if (vcmd[slot].get(Vcmd::id) != id)
      continue;
    for (int p = 1; p < cdd.next(); ++p) {
      if (cdd[p].get(Cdd::number) == vcmd[slot].get(Vcmd::passage))
        cdd[p].set(Cdd::used, false);
    }
    return;
  }
}

} // namespace

void reopenAnswered(data::TableOf<data::Vrmd>& vrmd, data::TableOf<data::Vsmd>& vsmd,
                    data::TableOf<Cdd>& cdd, data::TableOf<Vcmd>& vcmd,
                    const std::vector<data::Record>& responses) {
  sections::reopenEach(responses, "Verbal",
                       {{"S", [&](const std::string& id,
                                  int q) { sections::reopen(vsmd, id, q, "Sentence Correction"); }},
                        {"R", [&](const std::string& id,
                                  int q) { sections::reopen(vrmd, id, q, "Critical Reasoning"); }},
                        {"C", [&](const std::string& id, int q) {
                           sections::reopen(vcmd, id, q, "Reading Comprehension");
                           reopenPassageOf(cdd, vcmd, id);
                         }}});
}

} // namespace verbal
