/*
 * Tests of the section engine's rules and of their effects on controls of a headless form: the
 * countdown text and its last-five-minute warning, the level bands and fallback cycles, the
 * section marks and shuffle keys, the Next/Confirm handshake, the time notice, the answer keys and
 * the pause cover. Each test builds its own platform, application and form, so no state passes
 * from one test to the next.
 */
#include "sections/common/engine.h"
#include "ui/application.h"
#include "ui/headless.h"

#include <gtest/gtest.h>

namespace {

using namespace sections;

// The label shows the countdown before each step, so tick k shows the clock after k - 1 steps.
std::string shownAtTick(int k) {
  // A fresh Countdown is stepped k - 1 times, so tick 1 shows the text before any step.
  Countdown c;
  for (int i = 1; i < k; ++i)
    c.step();
  return c.text();
}

struct TickCase {
  int tick;
  const char* shown;
};

TEST(Countdown, ShowsTheRemainingTimeBorrowingTheHourOneMinuteEarly) {
  // The expected texts fit 4500 - k seconds remaining. Tick 841 leaves 3659 s and shows 01:00:59;
  // tick 842 leaves 3658 s and already shows 00:60:58, so the last hour is written as 60 minutes
  // from one minute before it starts. Ticks past 4500 stay at 00:00:00.
  const TickCase cases[] = {{1, "01:14:59"},    {59, "01:14:01"},   {60, "01:14:00"},
                            {61, "01:13:59"},   {841, "01:00:59"},  {842, "00:60:58"},
                            {900, "00:60:00"},  {901, "00:59:59"},  {4441, "00:00:59"},
                            {4499, "00:00:01"}, {4500, "00:00:00"}, {4510, "00:00:00"}};
  for (const auto& c : cases)
    EXPECT_EQ(shownAtTick(c.tick), c.shown) << "tick " << c.tick;
  Countdown c;
  EXPECT_EQ(c.overText(), "01:00:00");
}

TEST(Countdown, WarnsInTheLastFiveMinutesAndOnlyThen) {
  ui::HeadlessPlatform platform;
  ui::Application app(platform);
  ui::Form form(app, "Probe");
  ui::Control& label = form.add("lab_timer", ui::Kind::Label, 0, 0, 1200, 255);
  // 4200 is the first elapsed second that warns, 300 s before 4500. The last case, 10, follows
  // warning cases and so checks that the colour and the tip are put back, not merely never set.
  const struct {
    int elapsed;
    bool warns;
  } cases[] = {{0, false}, {4199, false}, {4200, true}, {4499, true}, {4500, true}, {10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    showCountdownWarning(label, c.elapsed);
    // The warning sets the fore colour and the tool tip together; without it both go back to
    // window text and an empty tip.
    EXPECT_EQ(label.foreColour(), c.warns ? kWarningColour : ui::kWindowText);
    EXPECT_EQ(label.toolTip(), c.warns ? kWarningTip : "");
  }
}

TEST(Levels, BandsTreatAScoreEqualToAThresholdAsTheLowerBand) {
  // Each expected band is one more than the count of thresholds strictly below the score: 5.2 has
  // only 3.9 below it, so 2; 5.21 has 3.9 and 5.2, so 3; 10.81 has all four, so 5.
  const Band b{10.8, 7.1, 5.2, 3.9};
  EXPECT_EQ(bandAbove(b, 5.2), 2);
  EXPECT_EQ(bandAbove(b, 5.21), 3);
  EXPECT_EQ(bandAbove(b, 3.9), 1);
  EXPECT_EQ(bandAbove(b, 10.81), 5);
  EXPECT_EQ(bandAtMost(b, 3.9), 1);
  EXPECT_EQ(bandAtMost(b, 3.91), 2);
  EXPECT_EQ(bandAtMost(b, 7.1), 3);
}

TEST(Levels, FallbackCyclesVisitEveryLevelOnce) {
  // Both walks start at level 3 and take five steps; descending wraps from 1 to 5, ascending from
  // 5 to 1, and neither repeats a level.
  int down = 3, up = 3;
  std::string downOrder, upOrder;
  for (int i = 0; i < 5; ++i) {
    downOrder += std::to_string(down);
    upOrder += std::to_string(up);
    down = descendingNext(down);
    up = ascendingNext(up);
  }
  EXPECT_EQ(downOrder, "32154");
  EXPECT_EQ(upOrder, "34512");
}

TEST(Scoring, DeductionForUnreachedQuestionsNeverGoesBelowZeroAndRoundsHalfToEven) {
  EXPECT_EQ(sectionMarks(20.0, 27), 6);   // 6.5 goes to the even neighbour
  EXPECT_EQ(sectionMarks(10.0, 27), 0);   // negative becomes 0
  EXPECT_EQ(sectionMarks(12.75, -3), 13); // no deduction past the end
  EXPECT_EQ(sectionMarks(10.5, 0), 10);
  EXPECT_EQ(sectionMarks(11.5, 0), 12);
  EXPECT_EQ(sectionMarks(30.25, 1), 30);
}

TEST(Scoring, ShuffleKeyIsTheWholePartOfTenTimesR) {
  // The cases cover both ends of the key range 0..9, including the boundary at exactly 0.1.
  EXPECT_EQ(shuffleKey(0.0), 0);
  EXPECT_EQ(shuffleKey(0.09999), 0);
  EXPECT_EQ(shuffleKey(0.1), 1);
  EXPECT_EQ(shuffleKey(0.99999), 9);
}

// A form with the handshake's buttons and two answer ovals whose clicks do nothing of their
// own, so that each test drives the handshake itself.
struct HandshakeForm {
  ui::HeadlessPlatform platform;
  ui::Application app{platform};
  ui::Form form{app, "f"};
  ui::Control& next = form.add("cmdnext", ui::Kind::Button, 0, 0, 100, 100);
  ui::Control& confirm = form.add("cmdConfirm", ui::Kind::Button, 0, 0, 100, 100);
  ui::Control& option1 = form.add("Option1", ui::Kind::OptionButton, 0, 0, 100, 100);
  ui::Control& option2 = form.add("Option2", ui::Kind::OptionButton, 0, 0, 100, 100);
  // Next and Confirm start disabled, as they are when a question comes up.
  HandshakeForm() {
    next.setEnabled(false);
    confirm.setEnabled(false);
  }
};

TEST(Handshake, ConfirmNeedsNextAgainAfterAChangeOfAnswer) {
  HandshakeForm f;
  ui::Form& form = f.form;
  ui::Control& next = f.next;
  ui::Control& confirm = f.confirm;
  Handshake h;

  // Choosing an answer offers Next, highlighted and focused, but not yet Confirm.
  f.option1.setValue(1);
  h.optionChosen(form);
  EXPECT_TRUE(next.enabled());
  EXPECT_EQ(next.backColour(), ui::kLightYellow);
  EXPECT_FALSE(confirm.enabled());
  EXPECT_EQ(form.focus(), &next);
  EXPECT_FALSE(h.changed_after_next);

  // Pressing Next moves the highlight and the focus on to Confirm.
  h.nextPressed(form);
  EXPECT_TRUE(confirm.enabled());
  EXPECT_EQ(confirm.backColour(), ui::kLightYellow);
  EXPECT_EQ(next.backColour(), ui::kActiveBorder);
  EXPECT_EQ(form.focus(), &confirm);

  // A new choice after Next withdraws Confirm and records the change; next_pressed stays set.
  f.option2.setValue(1);
  h.optionChosen(form);
  EXPECT_FALSE(confirm.enabled());
  EXPECT_EQ(confirm.backColour(), ui::kActiveBorder);
  EXPECT_TRUE(h.changed_after_next);
  EXPECT_TRUE(h.next_pressed);
}

TEST(Handshake, NextOnlyWhileAnAnswerIsChosen) {
  const struct Case {
    const char* name;
    bool chosen;         // an oval is selected
    bool changed;        // an answer was changed after Next earlier in the section
    bool nextBefore;     // Next was enabled
    bool afterPause;     // Next after the pause
    bool afterNextClick; // Confirm after a click on Next
  } cases[] = {
      {"no answer, changed earlier", false, true, true, false, false},
      {"no answer, nothing changed", false, false, false, false, false},
      {"answer, changed after Next", true, true, false, true, true},
      {"answer, nothing changed", true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandshakeForm f;
    f.option2.setValue(c.chosen ? 1 : 0);
    f.next.setEnabled(c.nextBefore);
    Handshake h;
    // Both handshake flags take `changed`, so each case checks what paused() leaves Next as and
    // what a following Next press does to Confirm.
    h.next_pressed = c.changed;
    h.changed_after_next = c.changed;
    EXPECT_EQ(answerChosen(f.form), c.chosen);
    // After a pause Next is offered only when an answer is chosen and was changed after Next; an
    // unchanged answer leaves Next disabled, and no answer disables it even when it was enabled.
    h.paused(f.form);
    EXPECT_EQ(f.next.enabled(), c.afterPause);
    // Confirm follows the chosen answer alone, whatever the flags were.
    h.nextPressed(f.form);
    EXPECT_EQ(f.confirm.enabled(), c.afterNextClick);
  }
}

} // namespace

namespace {

TEST(TimeNotice, ShowsOnceAtTheLastFiveMinutesForAWhileWithoutTheFocus) {
  ui::HeadlessPlatform platform;
  ui::Application app(platform);
  ui::Form form(app, "Probe");
  ui::Control& button = form.add("cmdnext", ui::Kind::Button, 0, 0, 100, 100);
  addTimeNotice(form, 0, 0, 3000, 255);
  const ui::Control& notice = *form.find(kTimeNoticeName);
  EXPECT_EQ(notice.caption(), kTimeNoticeText);
  EXPECT_TRUE(notice.alert());
  // The focus is put on the button to check that showTimeNotice never takes it, shown or hidden.
  form.setFocusControl(&button);
  // The notice appears at the first second of the warning, stays kTimeNoticeSeconds seconds and is
  // hidden again before the section's last second.
  const struct {
    int elapsed;
    bool shown;
  } cases[] = {{0, false},
               {kSectionSeconds - kWarningSeconds - 1, false},
               {kSectionSeconds - kWarningSeconds, true},
               {kSectionSeconds - kWarningSeconds + kTimeNoticeSeconds - 1, true},
               {kSectionSeconds - kWarningSeconds + kTimeNoticeSeconds, false},
               {kSectionSeconds - 1, false}};
  for (const auto& c : cases) {
    showTimeNotice(form, c.elapsed);
    EXPECT_EQ(notice.visible(), c.shown) << c.elapsed;
    EXPECT_EQ(form.focus(), &button) << c.elapsed;
  }
}

TEST(AnswerKeys, AToEAndOneToFiveChooseAnAnswerFromAnyControl) {
  // Letters A to E in either case and digits 1 to 5 give answers 1 to 5; every other key, space
  // and Enter included, gives 0.
  const struct {
    char key;
    int answer;
  } cases[] = {{'A', 1}, {'c', 3}, {'E', 5}, {'1', 1}, {'5', 5},
               {'F', 0}, {'0', 0}, {'6', 0}, {' ', 0}, {'\r', 0}};
  for (const auto& c : cases)
    EXPECT_EQ(answerOfKey(c.key), c.answer) << c.key;

  ui::HeadlessPlatform platform;
  ui::Application app(platform);
  ui::Form form(app, "Probe");
  ui::Control& button = form.add("cmdnext", ui::Kind::Button, 0, 0, 100, 100);
  ui::Control& own = form.add("rtf_instruct", ui::Kind::TextBox, 0, 0, 100, 100);
  int ownKeys = 0;
  // This control has its own key handler, which chooseAnswersByKey leaves in place.
  own.onKeyPress = [&](char) { ++ownKeys; };
  std::vector<int> chosen;
  chooseAnswersByKey(form, [&](int n) { chosen.push_back(n); });
  // 'd' on the button chooses 4 and 'x' chooses nothing, so exactly one answer is recorded.
  button.onKeyPress('d');
  button.onKeyPress('x');
  own.onKeyPress('a');
  EXPECT_EQ(chosen, std::vector<int>{4});
  EXPECT_EQ(ownKeys, 1) << "a control's own key handler is kept";
}

TEST(PauseCover, HidesTheQuestionAndItsDrawingAndShowsThemAgainAsTheyWere) {
  ui::HeadlessPlatform platform;
  ui::Application app(platform);
  ui::Form form(app, "Probe");
  form.add("lab_timer", ui::Kind::Label, 0, 0, 100, 100);
  form.add("cmdpause", ui::Kind::Button, 0, 0, 100, 100);
  form.add("rtf_qdesc", ui::Kind::TextBox, 0, 0, 100, 100);
  form.add("Option1", ui::Kind::OptionButton, 0, 0, 100, 100);
  form.add("lab_A", ui::Kind::Label, 0, 0, 100, 100);
  // rtf_instruct is hidden before covering, to check that uncovering restores earlier visibility
  // rather than showing everything.
  form.add("rtf_instruct", ui::Kind::TextBox, 0, 0, 100, 100).setVisible(false);
  form.line(1, 2, 3, 4);
  form.circle(5, 6, 7);
  // A copy of the drawing is kept for comparison after uncovering.
  const std::vector<ui::Shape> drawn = form.drawing();

  // Covering hides the question text, the ovals and the figure labels and clears the drawing, but
  // leaves the countdown and Pause on view.
  const PauseCover cover = coverForPause(form);
  for (const char* covered : {"rtf_qdesc", "Option1", "lab_A"})
    EXPECT_FALSE(form.find(covered)->visible()) << covered;
  for (const char* kept : {"lab_timer", "cmdpause"})
    EXPECT_TRUE(form.find(kept)->visible()) << kept;
  EXPECT_TRUE(form.drawing().empty());

  uncoverAfterPause(form, cover);
  for (const char* shown : {"rtf_qdesc", "Option1", "lab_A", "lab_timer", "cmdpause"})
    EXPECT_TRUE(form.find(shown)->visible()) << shown;
  EXPECT_FALSE(form.find("rtf_instruct")->visible()) << "what was hidden before stays hidden";
  EXPECT_EQ(form.drawing(), drawn);
}

} // namespace
