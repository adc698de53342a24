/*
 * Helpers for replaying a section from its journal: they pick out the section's responses, reopen
 * the bank items those used, check each replayed answer against its record, enter answers through
 * the buttons, and rebuild the countdown and handshake. Each check throws app::JournalError naming
 * the answer's number.
 */
#include "sections/common/resume.h"

namespace sections {

using data::Uspd;

std::vector<data::Record> sectionResponses(const data::Table& uspd, int responsesBefore) {
  data::requireLayout<Uspd>(uspd);
  // responsesBefore equal to the table's size gives an empty list; any value outside 0 to size
  // throws.
  if (responsesBefore < 0 || responsesBefore > uspd.size())
    throw app::JournalError("it counts answers the test files do not hold");
  // The records are copied out, so rows added to uspd later do not change the list.
  return {uspd.records().begin() + responsesBefore, uspd.records().end()};
}

void reopenEach(const std::vector<data::Record>& responses, const std::string& section,
                const std::map<std::string, Reopener, std::less<>>& byType) {
  int q = 0;
  for (const data::Record& record : responses) {
    const data::ConstRow<Uspd> response(record);
    ++q;
    // The option is checked before the type, so a record wrong in both reports its option.
    checkChosen(response, q);
    const std::string& type = response.get(Uspd::type);
    const auto reopener = byType.find(type);
    if (reopener == byType.end()) {
      throw app::JournalError("answer " + std::to_string(q) + " is of type \"" + type +
                              "\", which the " + section + " section does not ask");
    }
    reopener->second(response.get(Uspd::questionId), q);
  }
}

void checkChosen(data::ConstRow<Uspd> response, int q) {
  const int chosen = response.get(Uspd::chosenAnswer);
  if (chosen < 1 || chosen > 5) {
    throw app::JournalError("answer " + std::to_string(q) + " chose option " +
                            std::to_string(chosen) + ", which no question has");
  }
}

void checkReplayed(data::ConstRow<Uspd> recorded, data::ConstRow<Uspd> made, int q) {
  // Seconds and position are not compared.
  const bool same = recorded.get(Uspd::questionId) == made.get(Uspd::questionId) &&
                    recorded.get(Uspd::test) == made.get(Uspd::test) &&
                    recorded.get(Uspd::section) == made.get(Uspd::section) &&
                    recorded.get(Uspd::correctAnswer) == made.get(Uspd::correctAnswer) &&
                    recorded.get(Uspd::chosenAnswer) == made.get(Uspd::chosenAnswer) &&
                    recorded.get(Uspd::type) == made.get(Uspd::type) &&
                    recorded.get(Uspd::level) == made.get(Uspd::level);
  if (!same) {
    throw app::JournalError("answer " + std::to_string(q) + " is to \"" +
                            recorded.get(Uspd::questionId) + "\", but the section asks \"" +
                            made.get(Uspd::questionId) + "\" there");
  }
}

void answerAgain(ui::Form& form, int chosen) {
  // answerChosen reads the option values, so the option is set before the buttons are clicked;
  // Confirm follows Next, as the handshake requires.
  form("Option" + std::to_string(chosen)).setValue(1);
  form("cmdnext").click();
  form("cmdConfirm").click();
}

void restoreCountdown(Countdown& clock, ui::Control& label, int seconds) {
  clock.reset();
  // The caption is set before each step, so with seconds 1 the label reads 01:14:59 while the
  // clock has moved on to 1:14:58.
  for (int s = 1; s <= seconds; ++s) {
    label.setCaption(clock.text());
    clock.step();
  }
  // With 0 seconds the label is left as it was, both its caption and its look.
  if (seconds > 0)
    showCountdownWarning(label, seconds);
}

void restoreHandshake(Handshake& handshake, ui::Form& form, const app::Journal& journal) {
  // Both switches only ever turn on in a section: the answers given again may have turned
  // them on since the journal was written.
  handshake.next_pressed = handshake.next_pressed || journal.nextPressed;
  handshake.changed_after_next = handshake.changed_after_next || journal.changedAfterNext;
  if (journal.nextPressed)
    form("cmdnext").setBackColour(ui::kActiveBorder);
}

} // namespace sections
