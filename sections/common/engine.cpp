/*
 * Implements the machinery both timed sections share: a self-stepping countdown, the five-minute
 * warning and notice, hiding a question across a pause, answer keys, the Next/Confirm handshake,
 * level bands and cycles, and the final marks. Apart from the Countdown fields and the handshake's
 * two flags, these functions keep no state; they read the form's controls afresh on each call.
 */
#include "sections/common/engine.h"

#include "app/checked.h"

#include <cmath>

namespace sections {

namespace {
std::string twoDigits(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}
} // namespace

std::string Countdown::text() const {
  // Hour 1, minute 5, second 9 reads "01:05:09"; the hour's leading 0 is written here, not by
  // twoDigits.
  return "0" + std::to_string(clk_hour) + ":" + twoDigits(clk_min) + ":" + twoDigits(clk_sec);
}

std::string Countdown::overText() const {
  return "0" + std::to_string(clk_hour) + ":00:00";
}

// Traced: 1:00:00 borrows to 0:60:00, then 0:59:60, and ends at 0:59:59; 0:05:00 becomes 0:04:59;
// at 0:00:00 no branch fires, so the clock stays there.
void Countdown::step() {
  if (clk_min == 0 && clk_hour != 0) {
    clk_min = 60;
    clk_hour = app::add16(clk_hour, -1);
  }
  if (clk_sec == 0 && (clk_min != 0 || clk_hour != 0)) {
    clk_sec = 60;
    clk_min = app::add16(clk_min, -1);
  }
  if (clk_sec > 0) {
    clk_sec = app::add16(clk_sec, -1);
  }
}

void showCountdownWarning(ui::Control& label, int elapsed) {
  // The warning starts at 4200 elapsed seconds (4500 - 300) and stays on to the end.
  const bool warn = elapsed >= kSectionSeconds - kWarningSeconds;
  const ui::Colour colour = warn ? kWarningColour : ui::kWindowText;
  if (label.foreColour() != colour)
    label.setForeColour(colour);
  const std::string tip = warn ? kWarningTip : "";
  if (label.toolTip() != tip)
    label.setToolTip(tip);
}

void addTimeNotice(ui::Form& form, int left, int top, int width, int height) {
  auto& notice =
      form.add(kTimeNoticeName, ui::Kind::Label, left, top, width, height, kTimeNoticeText);
  notice.setBold(true);
  notice.setForeColour(kWarningColour);
  notice.setAlert(true);
  notice.setVisible(false);
}

void showTimeNotice(ui::Form& form, int elapsed) {
  ui::Control* notice = form.find(kTimeNoticeName);
  if (!notice)
    return;
  const int from = kSectionSeconds - kWarningSeconds;
  // The notice is visible for elapsed values 4200 to 4214 and hidden at every other value.
  const bool shown = elapsed >= from && elapsed < from + kTimeNoticeSeconds;
  if (notice->visible() != shown)
    notice->setVisible(shown);
}

PauseCover coverForPause(ui::Form& form) {
  PauseCover cover;
  for (const auto& c : form.controls()) {
    // Only controls visible now are recorded, so uncoverAfterPause does not show one that was
    // hidden before the pause.
    if (!c->visible())
      continue;
    switch (c->kind()) {
    case ui::Kind::Button:
    case ui::Kind::Timer:
      continue;
    case ui::Kind::Label:
      if (c->name() == "lab_timer" || c->name() == "lab_q_no" || c->name() == kTimeNoticeName)
        continue;
      break;
    case ui::Kind::TextBox:
    case ui::Kind::OptionButton:
    case ui::Kind::Image:
    case ui::Kind::PictureBox:
    case ui::Kind::Shape:
    case ui::Kind::ScrollBar:
      break;
    }
    // Name and index together tell apart the members of a control array.
    cover.hidden.emplace_back(c->name(), c->index());
  }
  for (const auto& [name, index] : cover.hidden)
    form.find(name, index)->setVisible(false);
  // The drawing is saved before cls wipes it; in the other order there would be nothing to redraw.
  cover.drawing = form.drawing();
  form.cls();
  return cover;
}

void uncoverAfterPause(ui::Form& form, const PauseCover& cover) {
  for (const auto& [name, index] : cover.hidden) {
    if (ui::Control* c = form.find(name, index))
      c->setVisible(true);
  }
  for (const ui::Shape& s : cover.drawing)
    form.draw(s);
}

int answerOfKey(char key) {
  if (key >= 'A' && key <= 'E')
    return key - 'A' + 1;
  if (key >= 'a' && key <= 'e')
    return key - 'a' + 1;
  if (key >= '1' && key <= '5')
    return key - '1' + 1;
  return 0;
}

void chooseAnswersByKey(ui::Form& form, const std::function<void(int)>& choose) {
  for (const auto& c : form.controls()) {
    // A control that already has a key handler keeps it, so a second call adds nothing.
    if (c->onKeyPress)
      continue;
    c->onKeyPress = [choose](char key) {
      if (const int answer = answerOfKey(key))
        choose(answer);
    };
  }
}

void declareAnswerRow(int n, ui::Control& oval, ui::Control& text, ui::Control* area) {
  // Answer 3 gives 'C'; every part carries the oval's key, which ties the text and strip to that
  // oval.
  const char letter = static_cast<char>('A' + n - 1);
  oval.setAnswerPart(ui::Role::AnswerOption, letter, oval.key());
  text.setAnswerPart(ui::Role::AnswerText, letter, oval.key());
  if (area)
    area->setAnswerPart(ui::Role::AnswerArea, letter, oval.key());
}

void markNext(ui::Control& button) {
  button.setBackColour(ui::kLightYellow);
  button.setReady(true);
}

bool answerChosen(const ui::Form& form) {
  for (int i = 1; i <= 5; ++i) {
    const ui::Control* oval = form.find("Option" + std::to_string(i));
    if (oval && oval->value() != 0)
      return true;
  }
  return false;
}

bool Handshake::allowNext(ui::Form& form) {
  const bool chosen = answerChosen(form);
  form("cmdnext").setEnabled(chosen);
  return chosen;
}

void Handshake::optionChosen(ui::Form& form) {
  // Before the first Next there is no Confirm to withdraw; after it, a changed answer must pass
  // through Next again.
  if (next_pressed) {
    form("cmdConfirm").setEnabled(false);
    form("cmdConfirm").setBackColour(ui::kActiveBorder);
    changed_after_next = true;
  }
  auto& next = form("cmdnext");
  markNext(next);
  if (allowNext(form))
    next.setFocus();
}

void Handshake::paused(ui::Form& form) const {
  if (changed_after_next)
    allowNext(form);
}

void Handshake::nextPressed(ui::Form& form) {
  if (!answerChosen(form))
    return;
  auto& confirm = form("cmdConfirm");
  markNext(confirm);
  form("cmdnext").setBackColour(ui::kActiveBorder);
  confirm.setEnabled(true);
  next_pressed = true;
  confirm.setFocus();
}

int bandAbove(const Band& b, double s) {
  // Comparisons are strict: with Band{30, 20, 10, 5}, a score of 20 is not above t4 and gets 3,
  // and a score of 5 gets 1.
  if (s > b.t5)
    return 5;
  if (s > b.t4)
    return 4;
  if (s > b.t3)
    return 3;
  if (s > b.tLow)
    return 2;
  return 1;
}

int bandAtMost(const Band& b, double s) {
  if (s > b.t5)
    return 5;
  if (s > b.t4)
    return 4;
  if (s > b.t3)
    return 3;
  // With the same thresholds, a score equal to tLow gives 1 and only scores above tLow reach 2.
  if (s <= b.tLow)
    return 1;
  return 2;
}

int descendingNext(int level) {
  return level == 1 ? 5 : level - 1;
}
int ascendingNext(int level) {
  return level == 5 ? 1 : level + 1;
}

std::int32_t shuffleKey(double r) {
  // 0.37 gives 3; 1.0 would give 10 and is held to 9, and a negative value is held to 0.
  auto key = static_cast<std::int32_t>(std::floor(10.0 * r));
  return key < 0 ? 0 : (key > 9 ? 9 : key);
}

std::int32_t marksEndingAt(double cScore, int q_no) {
  // 38 - q_no questions count as unreached: ending on 30 counts 30 through 37, eight in all;
  // ending past 37 counts none.
  return sectionMarks(cScore, kMarkedUpTo + 1 - q_no);
}

std::int32_t sectionMarks(double cScore, int unreached) {
  // cScore 23 with 5 unreached gives 20.5, which rounds to the even 20; a result below 0 becomes 0
  // before rounding.
  double r = unreached > 0 ? cScore - 0.5 * unreached : cScore;
  if (r < 0)
    r = 0;
  return app::roundHalfEven(r);
}

} // namespace sections
