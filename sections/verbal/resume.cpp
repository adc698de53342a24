#include "sections/verbal/resume.h"

#include "sections/common/resume.h"
#include "sections/verbal/frm_verbal.h"

namespace verbal {

using data::Cdd;
using data::Uspd;
using data::Vcmd;

void reopenAnswered(data::TableOf<data::Vrmd>& vrmd, data::TableOf<data::Vsmd>& vsmd,
                    data::TableOf<Cdd>& cdd, data::TableOf<Vcmd>& vcmd,
                    const std::vector<data::Record>& responses) {
  int q = 0;
  for (const data::Record& record : responses) {
    const data::ConstRow<Uspd> response(record);
    ++q;
    sections::checkChosen(response, q);
    const std::string& type = response.get(Uspd::type);
    const std::string& id = response.get(Uspd::questionId);
    if (type == "S") {
      sections::reopen(vsmd, id, q, "Sentence Correction");
    } else if (type == "R") {
      sections::reopen(vrmd, id, q, "Critical Reasoning");
    } else if (type == "C") {
      sections::reopen(vcmd, id, q, "Reading Comprehension");
      // Its passage was free when the section chose it.
      for (int slot = 1; slot < vcmd.next(); ++slot) {
        if (vcmd[slot].get(Vcmd::id) != id)
          continue;
        for (int p = 1; p < cdd.next(); ++p) {
          if (cdd[p].get(Cdd::number) == vcmd[slot].get(Vcmd::passage))
            cdd[p].set(Cdd::used, false);
        }
        break;
      }
    } else {
      throw app::JournalError("answer " + std::to_string(q) + " is of type \"" + type +
                              "\", which the Verbal section does not ask");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The screen's side

app::Journal frm_verbal::journalNow() const {
  app::Journal j = journal_;
  j.answered = answered_;
  j.seconds = g().g_verbal_secs;
  j.questionSeconds = q_time;
  j.directions = (*this)("rtf_instruct").visible();
  j.timerShown = timer_shown;
  j.nextPressed = handshake.next_pressed;
  j.changedAfterNext = handshake.changed_after_next;
  return j;
}

void frm_verbal::saveJournal() {
  if (!g().g_verbal_done)
    app::saveJournal(appDir(), journalNow());
}

void frm_verbal::startJournal() {
  journal_ = app::Journal{};
  journal_.section = "Verbal";
  journal_.test = g().g_test_no;
  journal_.testStarted = g().g_test_started;
  journal_.responsesBefore = data::loadTable(appDir(), data::FileId::uspd).size();
  journal_.resultsBefore = tdd.size();
  journal_.plan = app::planFingerprint(appDir(), data::FileId::t1);
  answered_ = 0;
  saveJournal();
}

void frm_verbal::resumeFrom(const app::Journal& j) {
  journal_ = j;
  answered_ = 0;
  const std::vector<data::Record> answers =
      sections::sectionResponses(data::loadTable(appDir(), data::FileId::uspd), j.responsesBefore);
  // The first question comes up as it did when the section started.
  reopenAnswered(vrmd, vsmd, cdd, vcmd, answers);
  g().g_verbal_secs = app::to16(j.seconds);
  sections::restoreCountdown(clock, (*this)("lab_timer"), j.seconds);
  timer_shown = j.timerShown;
  (*this)("lab_timer").setVisible(timer_shown);
  if (!answers.empty() || !j.directions)
    CMD_PROCEED_Click();
  for (const data::Record& answer : answers) {
    replayed_ = &answer;
    sections::answerAgain(*this, data::ConstRow<Uspd>(answer).get(Uspd::chosenAnswer));
    if (replayed_)
      throw app::JournalError("answer " + std::to_string(answered_ + 1) + " was not asked again");
    if (!loaded())
      return; // that was the last answer; the section has ended as it was ending
  }
  sections::restoreHandshake(handshake, *this, j);
  // The answer of the question on screen may have reached the files after the journal did;
  // the next question had then just come up.
  q_time = static_cast<int>(answers.size()) == j.answered ? j.questionSeconds : 0;
  if (!answers.empty() && j.directions)
    cmdhelp_Click();
  saveJournal();
}

} // namespace verbal
