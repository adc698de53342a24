// sections/common: what the two timed sections really share. The Quantitative screen
// (sections/quant) and the Verbal screen (sections/verbal) each keep their own tables, level
// rule, points and messages; the countdown, the Next/Confirm handshake, the band lookup of
// the level tables, the fallback cycles, the shuffle key and the section score live here.
#pragma once

#include "ui/form.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sections {

/// Length of a timed section in seconds (75 minutes).
inline constexpr int kSectionSeconds = 4500;

/// The countdown shown in `lab_timer`: 1 h 14 min 59 s at the start of a section.
struct Countdown {
  std::int16_t clk_hour = 1;
  std::int16_t clk_min = 14;
  std::int16_t clk_sec = 59;

  void reset() { *this = Countdown{}; }
  /// "0" + hour + ":" + minutes + ":" + seconds, minutes and seconds below 10 with a leading 0.
  std::string text() const;
  /// "0" + hour + ":00:00", shown when the time is over.
  std::string overText() const;
  /// One second down, borrowing the hour as 60 minutes as soon as the minutes reach 0.
  void step();
};

/// The countdown warns from this many seconds before the end of a section.
inline constexpr int kWarningSeconds = 300;
/// The countdown's colour while it warns: a dark red that reads well on the button face.
inline constexpr ui::Colour kWarningColour = ui::rgb(176, 0, 0);
/// What the countdown's tool tip (which assistive technology reads as its description) says
/// while it warns.
inline constexpr const char* kWarningTip = "Five minutes or less left in this section";

/// Gives the countdown `label` its warning look (colour and tool tip) once `elapsed` seconds of
/// the section leave five minutes or less, and its plain look before that. Only a change of
/// state touches the label, so the warning is announced once, not on every tick.
void showCountdownWarning(ui::Control& label, int elapsed);

/// The notice of the last five minutes: a label of the section's screen, named
/// kTimeNoticeName, hidden until then.
inline constexpr const char* kTimeNoticeName = "lblTimeNotice";
inline constexpr const char* kTimeNoticeText = "Five minutes left in this section.";
/// Seconds the notice stays on view.
inline constexpr int kTimeNoticeSeconds = 15;
/// Adds the notice to `form` at the place given (twips), hidden.
void addTimeNotice(ui::Form& form, int left, int top, int width, int height);
/// Shows the notice when the section's elapsed seconds reach its last five minutes, whether or
/// not the countdown is on view, and hides it a little later; it neither takes the focus nor
/// stops the clock, and a screen reader reads it once.
void showTimeNotice(ui::Form& form, int elapsed);

/// What a pause hides so that the question cannot be worked on in paused time: the screen's
/// texts, answers and drawing, all but its buttons, its countdown, its question number and the
/// five-minute notice. Kept by name, to be shown again as they were.
struct PauseCover {
  std::vector<std::pair<std::string, int>> hidden;
  std::vector<ui::Shape> drawing;
};
/// Hides the question of `form` for a pause and returns what to show again.
PauseCover coverForPause(ui::Form& form);
/// Shows again what `cover` hid (the controls still there), and the drawing.
void uncoverAfterPause(ui::Form& form, const PauseCover& cover);

/// The answer (1 to 5) a key chooses: A to E, a to e, or 1 to 5; 0 for any other key.
int answerOfKey(char key);
/// Lets the keys of answerOfKey choose an answer wherever the focus is on `form`: every control
/// without a key handler of its own gets one that calls `choose` with the answer.
void chooseAnswersByKey(ui::Form& form, const std::function<void(int)>& choose);

/// Declares answer `n` (1 to 5, letters A to E) of a section screen: its oval, its text and,
/// where there is one, the strip between them that a click also chooses the answer through.
void declareAnswerRow(int n, ui::Control& oval, ui::Control& text, ui::Control* area = nullptr);

/// Light yellow for the button that is next to press, which is its ready state.
void markNext(ui::Control& button);

/// True while one of the answer ovals `Option1` to `Option5` of `form` is selected, which is
/// an answer chosen on the question on screen: confirming clears them all.
bool answerChosen(const ui::Form& form);

/// The Next/Confirm handshake shared by both sections, acting on `cmdnext` and `cmdConfirm`.
///
/// Its one rule: Next is available only while an answer is chosen on the question on screen,
/// and Confirm only after Next. Every path of either section that makes Next available goes
/// through allowNext, so no path (Pause, Help, Continue, a click on an answer text) can lead
/// to a Confirm that records an answer the candidate did not give to that question.
struct Handshake {
  bool next_pressed = false;
  bool changed_after_next = false;

  /// Enables Next while an answer is chosen and disables it otherwise; true when enabled.
  static bool allowNext(ui::Form& form);
  /// An option was chosen: after the first Next, Confirm is disabled again (system colour 10)
  /// and the change is remembered; Next turns light yellow, is enabled and takes the focus.
  void optionChosen(ui::Form& form);
  /// Next was pressed: Confirm turns light yellow, is enabled and takes the focus; Next gets
  /// system colour 10. Without an answer chosen nothing happens.
  void nextPressed(ui::Form& form);
  /// The pause box was closed: a change made after Next, at any question of the section, asks
  /// for Next again, which is offered only while an answer is chosen on screen.
  void paused(ui::Form& form) const;
};

/// Thresholds of one row of a level table: above t5 gives 5, above t4 gives 4, above t3
/// gives 3; below that `lowBand` decides between 2 and 1.
struct Band {
  double t5, t4, t3, tLow;
};
/// Quantitative style: above tLow gives 2, else 1.
int bandAbove(const Band& band, double score);
/// Verbal style: at most tLow gives 1, else 2.
int bandAtMost(const Band& band, double score);

/// Next level of the descending cycle 5 -> 4 -> 3 -> 2 -> 1 -> 5.
int descendingNext(int level);
/// Next level of the ascending cycle 1 -> 2 -> 3 -> 4 -> 5 -> 1.
int ascendingNext(int level);

/// Tries `start`, then the levels `next` leads to, each at most once, until `found(level)` is
/// true. Returns that level, or nothing once every reachable level has been tried in vain, so
/// an exhausted bank ends the search instead of cycling for ever.
template <class Next, class Found>
std::optional<int> searchLevels(int start, Next next, Found found) {
  std::vector<int> tried;
  std::optional<int> level = start;
  while (level) {
    for (int t : tried) {
      if (t == *level)
        return std::nullopt;
    }
    if (found(*level))
      return level;
    tried.push_back(*level);
    level = next(*level);
  }
  return std::nullopt;
}

/// The shuffle key of a random value r in [0, 1): the whole part of 10 x r, 0 to 9.
std::int32_t shuffleKey(double r);

/// A section's marks lose half a point for the question on screen when it ends and for each
/// one after it up to this one, in both sections: the Verbal section's results are compared
/// with scores made this way, so its own 41 questions are not the limit.
inline constexpr int kMarkedUpTo = 37;

/// Whole marks of a section that ended with question `q_no` on screen (see kMarkedUpTo).
std::int32_t marksEndingAt(double cScore, int q_no);

/// The section's raw score after the deduction of 0.5 per question short of the end, never
/// below 0, rounded to whole marks with halves to even.
std::int32_t sectionMarks(double cScore, int unreached);

} // namespace sections
