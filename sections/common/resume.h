// Going on with an interrupted section (the journal of app/journal.h): what both section screens
// do alike when they sit the section's recorded answers again. A screen that resumes puts its
// banks back as they stood when the section started, then answers each recorded question again
// through its own handlers, so its level, score, passage and cursors come out as the section's
// own rules made them; only the response is taken from the file instead of written.
#pragma once

#include "app/journal.h"
#include "data/schema.h"
#include "sections/common/engine.h"
#include "ui/form.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sections {

/// The section's responses: those of `uspd` after its first `responsesBefore`.
std::vector<data::Record> sectionResponses(const data::Table& uspd, int responsesBefore);

/// Marks the item `id` of `bank` unused again, as it was before answer `q` took it. Throws
/// app::JournalError when the bank (`what`) holds no such item.
template <class S>
void reopen(data::TableOf<S>& bank, const std::string& id, int q, const std::string& what) {
  for (int slot = 1; slot < bank.next(); ++slot) {
    if (bank[slot].get(S::id) == id) {
      bank[slot].set(S::used, false);
      return;
    }
  }
  throw app::JournalError("answer " + std::to_string(q) + " names \"" + id + "\", which the " +
                          what + " bank does not hold");
}

/// How a section reopens the question of an answer of one type, given its id and the answer's
/// number.
using Reopener = std::function<void(const std::string& id, int q)>;

/// Goes through the section's answers `responses` in order: checks that each chose one of the
/// five options (checkChosen) and reopens its question with the reopener of its type; an answer
/// of a type `byType` does not name, which the section (`section`) does not ask, throws
/// app::JournalError.
void reopenEach(const std::vector<data::Record>& responses, const std::string& section,
                const std::map<std::string, Reopener, std::less<>>& byType);

/// Throws app::JournalError unless the chosen answer of `response` (answer `q`) is one of the
/// five options.
void checkChosen(data::ConstRow<data::Uspd> response, int q);

/// Throws app::JournalError unless `made`, the response the screen makes while it answers
/// question `q` again, is `recorded` in everything but its time: the section would not have
/// asked that question, so the files and the journal do not belong together.
void checkReplayed(data::ConstRow<data::Uspd> recorded, data::ConstRow<data::Uspd> made, int q);

/// Gives the answer `chosen` (1 to 5) on `form` again as the candidate gave it: its option
/// (Option1 .. Option5), Next, then Confirm.
void answerAgain(ui::Form& form, int chosen);

/// Puts the countdown where `seconds` of the section left it, `label` showing what it showed
/// then (its warning look included).
void restoreCountdown(Countdown& clock, ui::Control& label, int seconds);

/// Restores the Next/Confirm switches a journal keeps. Next is marked pressed when it was.
void restoreHandshake(Handshake& handshake, ui::Form& form, const app::Journal& journal);

} // namespace sections
