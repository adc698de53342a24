// sections/common: the timed section both section screens are. The clock and its countdown,
// Pause, the Timer switch, time over, the section's ends (its last answer, End Section, an
// exhausted bank), writing the section result and handing over to the next screen, Exit, and
// the journal that lets an interrupted section go on: written once here, configured by a
// `SectionSetup`. A section screen derives from `TimedSection`, keeps its handler names as
// forwarders to it, and adds its own choice and display of questions.
#pragma once

#include "app/session.h"
#include "data/schema.h"
#include "sections/common/engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sections {

/// What sets one timed section apart from the other.
struct SectionSetup {
  /// The section's name, as its results and its journal carry it.
  const char* name;
  /// The plan file, whose fingerprint the journal keeps.
  data::FileId plan;
  /// The global that counts the section's elapsed seconds.
  std::int16_t app::Globals::*seconds;
  /// Questions in the section, as its counter shows them.
  int questions;
  /// An early end with question q_no on screen leaves the login unfinished when q_no is below
  /// this.
  int unfinishedBelow;
  /// The boxes the section shows: at its last answer, when its time is over, when paused, and
  /// the questions End Section and Exit ask.
  ui::MessageBox lastAnswer, timeOver, pause, endSection, exit;
  /// Whether the answer to Exit holds even when the section ended while that box was open.
  bool exitOutlivesScreen;
  /// Whether the section is the last of the test: its end ends the test's journal and marks
  /// the Verbal section completed when it ran to its last answer or its time.
  bool endsTest;
  /// The screen the section hands over to.
  const char* next;
};

/// The question a section has on screen, as tools that sit a test read it.
struct QuestionOnScreen {
  /// Its type code as its response record carries it: "P", "D", "S", "R" or "C".
  std::string type;
  /// Its code in its bank.
  std::string id;
  /// Its number in the section.
  int number = 0;
  /// The level the section asked for, and the level of the question it found.
  int levelAsked = 0;
  int levelFound = 0;
};

class TimedSection : public app::Screen {
public:
  /// The question on screen; nothing while none is (the section has not shown one yet, or a
  /// plan entry showed none).
  virtual std::optional<QuestionOnScreen> questionOnScreen() const = 0;

  TimedSection(ui::Application& app, const char* name, const SectionSetup& setup);

  /// What the journal of the section holds now (see app/journal.h).
  app::Journal journalNow() const;
  /// Closing the window through its frame asks the Exit question.
  void closeRequested() override { askExit(); }

protected:
  /// Adds the section's one-second timer `Timer1`, the five-minute notice at the place given
  /// (twips) and the keys that choose an answer; called last in the screen's constructor, once
  /// every control it answers on is there.
  void addClockAndKeys(int noticeLeft, int noticeTop, int noticeWidth, int noticeHeight);

  // What the screen supplies.
  /// The question number the section is at.
  virtual std::int16_t questionNumber() const = 0;
  /// The running score of the section.
  virtual double score() const = 0;
  /// Leaves the directions page for the question (the screen's Continue).
  virtual void proceed() = 0;
  /// Shows the directions page over the question (the screen's Help).
  virtual void showDirections() = 0;
  /// Saves what the section writes beside its result, after it.
  virtual void afterResult() {}

  // The section's clock and its ends.
  /// The section's elapsed seconds.
  std::int16_t& seconds() const { return g().*setup_.seconds; }
  /// Whether this section has ended (its result is written or being written).
  bool over() const;
  /// Starts the section's clock.
  void startClock();
  /// Whether the clock has been started.
  bool started() const { return started_; }
  /// One second of the section's timer.
  void tick();
  /// Pause: stops the clock behind a box that covers the question, or starts it again.
  void pause();
  /// Shows or hides the countdown.
  void switchTimer();
  /// End Section: asks, and ends the section early when the candidate says Yes.
  void askEndSection();
  /// Exit: asks, and leaves the test without saving it when the candidate says Yes.
  void askExit();
  /// The last answer was confirmed: says so and ends the section.
  void endByLastAnswer();
  /// No level of the bank holds a question of the kind the section asks: says so and ends the
  /// section early.
  void endForEmptyBank();
  /// Ends the section early (End Section, an exhausted bank).
  void endEarly();
  /// Writes the section result, and what the section writes with it.
  void writeResult();
  /// Unloads this screen and shows the next one freshly loaded.
  void handOver();

  // Answers.
  /// Answer `n` (1 to 5) was chosen: Next is offered (see Handshake::optionChosen).
  void chooseAnswer(int n);
  /// Next was pressed: Confirm is offered while an answer is chosen.
  void offerConfirm() { handshake.nextPressed(*this); }
  /// The response record of an answer to question `id` of `type`, asked at `level`, with the
  /// answer `chosen` where `correct` is right, after q_time seconds on it.
  data::RecordOf<data::Uspd> responseFor(const std::string& id, std::int16_t correct,
                                         std::int16_t chosen, const std::string& type,
                                         std::int32_t level) const;
  /// Whether the response the section makes for the answer just confirmed is one given again
  /// while the section resumes, so it must not be written; throws app::JournalError when it is
  /// not the response recorded. Counts the answer either way.
  bool answeredAgain(data::ConstRow<data::Uspd> response);

  // The journal.
  /// Starts the journal of a new section, whose responses follow the first `responsesBefore`
  /// of the responses file, and saves it.
  void startJournal(int responsesBefore);
  /// Saves the journal after the event's saves, while the section runs.
  void saveJournal();
  /// Goes on with the interrupted section `journal` describes, whose answers are `answers`:
  /// answers them again and stops on the next question, the clock and switches where they
  /// stood.
  void resumeFrom(const app::Journal& journal, const std::vector<data::Record>& answers);

  const SectionSetup& setup() const { return setup_; }

  // Section state, named as the program names it.
  /// Seconds on the question on screen; 32 bits like its response field.
  std::int32_t q_time = 0;
  Countdown clock;
  bool clock_stopped = false;
  std::int16_t saved_secs = 0;
  bool timer_shown = true;
  Handshake handshake;
  /// The answer chosen (1 to 5) on the question on screen.
  std::int16_t sel_ans = 0;
  /// The section results.
  data::TableOf<data::Tdd> tdd;

private:
  const SectionSetup& setup_;
  bool started_ = false;
  app::Journal journal_;
  /// Answers confirmed in this section.
  int answered_ = 0;
  /// The recorded response of the answer being given again while the section resumes.
  const data::Record* replayed_ = nullptr;
};

} // namespace sections
