#include "sections/quant/resume.h"

#include "sections/common/resume.h"
#include "sections/quant/frm_quant.h"

namespace quant {

using data::Uspd;

void reopenAnswered(data::TableOf<data::Qpsd>& qpsd, data::TableOf<data::Qdsmd>& qdsmd,
                    const std::vector<data::Record>& responses) {
  int q = 0;
  for (const data::Record& record : responses) {
    const data::ConstRow<Uspd> response(record);
    ++q;
    sections::checkChosen(response, q);
    const std::string& type = response.get(Uspd::type);
    if (type == "P") {
      sections::reopen(qpsd, response.get(Uspd::questionId), q, "Problem Solving");
    } else if (type == "D") {
      sections::reopen(qdsmd, response.get(Uspd::questionId), q, "Data Sufficiency");
    } else {
      throw app::JournalError("answer " + std::to_string(q) + " is of type \"" + type +
                              "\", which the Quantitative section does not ask");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The screen's side

app::Journal frm_quant::journalNow() const {
  app::Journal j = journal_;
  j.answered = uspd.size() - journal_.responsesBefore;
  j.seconds = g().g_quant_secs;
  j.questionSeconds = q_time;
  j.directions = (*this)("rtf_instruct").visible();
  j.timerShown = timer_shown;
  j.nextPressed = handshake.next_pressed;
  j.changedAfterNext = handshake.changed_after_next;
  return j;
}

void frm_quant::saveJournal() {
  if (sectionStarted_ && !g().g_quant_done && !g().g_verbal_done)
    app::saveJournal(appDir(), journalNow());
}

void frm_quant::startJournal() {
  journal_ = app::Journal{};
  journal_.section = "Quantitative";
  journal_.test = g().g_test_no;
  journal_.testStarted = g().g_test_started;
  journal_.responsesBefore = uspd.size();
  journal_.resultsBefore = tdd.size();
  journal_.plan = app::planFingerprint(appDir(), data::FileId::qt1d);
  saveJournal();
}

void frm_quant::resumeFrom(const app::Journal& j) {
  journal_ = j;
  const std::vector<data::Record> answers = sections::sectionResponses(uspd, j.responsesBefore);
  g().g_quant_secs = app::to16(j.seconds);
  sections::restoreCountdown(clock, (*this)("lab_timer"), j.seconds);
  timer_shown = j.timerShown;
  if (!answers.empty() || !j.directions)
    CMD_PROCEED_Click();
  for (const data::Record& answer : answers) {
    replayed_ = &answer;
    sections::answerAgain(*this, data::ConstRow<Uspd>(answer).get(Uspd::chosenAnswer));
    if (replayed_)
      throw app::JournalError("answer " + std::to_string(q_no) + " was not asked again");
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

} // namespace quant
