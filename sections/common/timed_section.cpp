#include "sections/common/timed_section.h"

#include "sections/common/bank.h"
#include "sections/common/resume.h"
#include "ui/platform.h"

#include <limits>
#include <utility>

namespace sections {

TimedSection::TimedSection(ui::Application& app, const char* name, const SectionSetup& setup)
    : app::Screen(app, name), setup_(setup) {}

void TimedSection::addClockAndKeys(int noticeLeft, int noticeTop, int noticeWidth,
                                   int noticeHeight) {
  auto& timer = add("Timer1", ui::Kind::Timer, 0, 0, 0, 0);
  timer.setInterval(1000);
  timer.onTimer = [this] { tick(); };
  addTimeNotice(*this, noticeLeft, noticeTop, noticeWidth, noticeHeight);
  chooseAnswersByKey(*this, [this](int n) {
    // As the candidate's click on the answer's oval would: only while it is on view and
    // enabled.
    const ui::Target t = app().reach(name(), "Option" + std::to_string(n), -1, ui::Event::Click);
    if (t.status == ui::Delivery::Delivered)
      t.control->click();
  });
}

bool TimedSection::over() const {
  const app::TestProgress& progress = session().progress;
  return setup_.endsTest ? progress.verbalOver() : progress.quantitativeOver();
}

void TimedSection::startClock() {
  g().g_verbal_secs = 0;
  g().g_quant_secs = 0;
  clock.reset();
  started_ = true;
}

void TimedSection::tick() {
  if (over())
    return;
  // While the clock stands still the section's seconds are put back when its box closes, so
  // they are not counted at all; a day-long pause would otherwise overflow the 16-bit count.
  // The question's own time runs on during a pause.
  if (!clock_stopped)
    seconds() = app::add16(seconds(), 1);
  if (q_time < std::numeric_limits<std::int32_t>::max())
    ++q_time;
  if (clock_stopped)
    return;

  auto& label = (*this)("lab_timer");
  showCountdownWarning(label, seconds());
  showTimeNotice(*this, seconds());
  if (seconds() >= kSectionSeconds) {
    label.setCaption(clock.overText());
    // The seconds the box stays open are not part of the section.
    clock_stopped = true;
    if (ask(setup_.timeOver) == ui::Reply::ScreenGone)
      return;
    (*this)("Timer1").setInterval(0);
    writeResult();
    if (setup_.endsTest)
      g().g_verbal_over = 1;
    handOver();
    return;
  }
  label.setCaption(clock.text());
  clock.step();
  if (seconds() % 10 == 0)
    saveJournal();
}

void TimedSection::pause() {
  handshake.paused(*this);
  if (clock_stopped) {
    clock_stopped = false;
    return;
  }
  clock_stopped = true;
  saved_secs = seconds();
  // The question is covered while the box is open: paused time is not for working on it.
  const PauseCover cover = coverForPause(*this);
  if (ask(setup_.pause) == ui::Reply::ScreenGone)
    return;
  uncoverAfterPause(*this, cover);
  seconds() = saved_secs;
  pause();
}

void TimedSection::switchTimer() {
  timer_shown = !timer_shown;
  (*this)("lab_timer").setVisible(timer_shown);
}

void TimedSection::askEndSection() {
  if (ask(setup_.endSection) == ui::Reply::Yes)
    endEarly();
}

void TimedSection::askExit() {
  if (setup_.exitOutlivesScreen) {
    // The candidate asked to leave; that holds even if the time ran out while the box was open
    // and the screen went, so this question is the one asked past ask(): its answer outlives
    // it.
    if (platform().messageBox(setup_.exit) == ui::Answer::Yes)
      app::discardAndEnd(app());
    return;
  }
  if (ask(setup_.exit) == ui::Reply::Yes)
    app::discardAndEnd(app());
}

void TimedSection::endByLastAnswer() {
  clock_stopped = true;
  saved_secs = seconds();
  if (ask(setup_.lastAnswer) == ui::Reply::ScreenGone)
    return;
  seconds() = saved_secs;
  writeResult();
  if (setup_.endsTest)
    g().g_verbal_over = 1;
  handOver();
}

void TimedSection::endForEmptyBank() {
  if (ask({"Please Update Your Question Bank", ui::Buttons::OK, ui::Icon::None, ""}) ==
      ui::Reply::ScreenGone)
    return;
  endEarly();
}

void TimedSection::endEarly() {
  writeResult();
  if (questionNumber() < setup_.unfinishedBelow)
    app::writeLogin(appDir(), "STUDENT", 2);
  handOver();
}

void TimedSection::writeResult() {
  (*this)("Timer1").setInterval(0);
  // The banks' last shuffle keys reach the disk before the section's tables go.
  appDir().writeWithThisEvent();
  const std::int32_t marks = marksEndingAt(score(), questionNumber());
  tdd.add(sectionResult(setup_.name, g().g_test_no, seconds(), marks, platform().today()));
  data::saveLater(appDir(), data::FileId::tdd, tdd);
  afterResult();
  if (setup_.endsTest) {
    session().progress.verbalEnded();
    // The test is over; the journal goes once the section result is on disk.
    app::endJournal(appDir());
  } else {
    session().progress.quantitativeEnded();
  }
}

void TimedSection::handOver() {
  ui::Application& a = app();
  const std::string self = name();
  const std::string next = setup_.next;
  a.unload(self);
  // Unloaded rather than hidden, so the next test of the run starts each screen afresh.
  a.unload(next);
  a.show(next);
}

void TimedSection::chooseAnswer(int n) {
  handshake.optionChosen(*this);
  sel_ans = app::to16(n);
}

data::RecordOf<data::Uspd> TimedSection::responseFor(const std::string& id, std::int16_t correct,
                                                     std::int16_t chosen, const std::string& type,
                                                     std::int32_t level) const {
  return responseRecord(setup_.name, id, g().g_test_no, correct, chosen, q_time, type, level);
}

bool TimedSection::answeredAgain(data::ConstRow<data::Uspd> response) {
  ++answered_;
  const data::Record* recorded = std::exchange(replayed_, nullptr);
  if (!recorded)
    return false;
  checkReplayed(data::ConstRow<data::Uspd>(*recorded), response, answered_);
  return true;
}

app::Journal TimedSection::journalNow() const {
  app::Journal j = journal_;
  j.answered = answered_;
  j.seconds = seconds();
  j.questionSeconds = q_time;
  j.directions = (*this)("rtf_instruct").visible();
  j.timerShown = timer_shown;
  j.nextPressed = handshake.next_pressed;
  j.changedAfterNext = handshake.changed_after_next;
  return j;
}

void TimedSection::startJournal(int responsesBefore) {
  journal_ = app::Journal{};
  journal_.section = setup_.name;
  journal_.test = g().g_test_no;
  journal_.testStarted = g().g_test_started;
  journal_.responsesBefore = responsesBefore;
  journal_.resultsBefore = tdd.size();
  journal_.plan = app::planFingerprint(appDir(), setup_.plan);
  answered_ = 0;
  saveJournal();
}

void TimedSection::saveJournal() {
  if (started_ && !over())
    app::saveJournal(appDir(), journalNow());
}

void TimedSection::resumeFrom(const app::Journal& j, const std::vector<data::Record>& answers) {
  journal_ = j;
  answered_ = 0;
  seconds() = app::to16(j.seconds);
  auto& countdown = (*this)("lab_timer");
  restoreCountdown(clock, countdown, j.seconds);
  timer_shown = j.timerShown;
  // A countdown the candidate hid stays hidden; where the page on view shows none, leaving the
  // directions shows it as the candidate had it.
  if (!timer_shown)
    countdown.setVisible(false);
  if (!answers.empty() || !j.directions)
    proceed();
  for (const data::Record& answer : answers) {
    replayed_ = &answer;
    answerAgain(*this, data::ConstRow<data::Uspd>(answer).get(data::Uspd::chosenAnswer));
    if (replayed_)
      throw app::JournalError("answer " + std::to_string(answered_ + 1) + " was not asked again");
    if (!loaded())
      return; // that was the last answer; the section has ended as it was ending
  }
  // The journal is written every ten seconds, not with each answer: the answers it has not
  // counted are on file and were just given again, and with them what they change (the
  // handshake, the question's time, the directions page being away).
  const bool answeredSince = static_cast<int>(answers.size()) != j.answered;
  restoreHandshake(handshake, *this, j);
  q_time = answeredSince ? 0 : j.questionSeconds;
  if (!answers.empty() && j.directions && !answeredSince)
    showDirections();
  saveJournal();
}

} // namespace sections
