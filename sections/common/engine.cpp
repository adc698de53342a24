#include "sections/common/engine.h"

#include "app/session.h"

#include <cmath>

namespace sections {

namespace {
std::string twoDigits(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}
} // namespace

std::string Countdown::text() const {
  return "0" + std::to_string(clk_hour) + ":" + twoDigits(clk_min) + ":" + twoDigits(clk_sec);
}

std::string Countdown::overText() const {
  return "0" + std::to_string(clk_hour) + ":00:00";
}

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
  const bool warn = elapsed >= kSectionSeconds - kWarningSeconds;
  const ui::Colour colour = warn ? kWarningColour : ui::kWindowText;
  if (label.foreColour() != colour)
    label.setForeColour(colour);
  const std::string tip = warn ? kWarningTip : "";
  if (label.toolTip() != tip)
    label.setToolTip(tip);
}

void markNext(ui::Control& button) {
  button.setBackColour(ui::kLightYellow);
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
  auto key = static_cast<std::int32_t>(std::floor(10.0 * r));
  return key < 0 ? 0 : (key > 9 ? 9 : key);
}

std::int32_t sectionMarks(double cScore, int unreached) {
  double r = unreached > 0 ? cScore - 0.5 * unreached : cScore;
  if (r < 0)
    r = 0;
  return app::roundHalfEven(r);
}

} // namespace sections
