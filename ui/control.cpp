/*
 * Implements the control model's setters and name lookups. Caption, width, size and auto-size
 * changes all end in fitHeight, which has the form's platform measure an auto-size label.
 * Selecting an option button clears the other option buttons of its container on the owning form.
 * Each handler is called through a local copy because it may remove the control that raised it.
 */
#include "ui/control.h"

#include "ui/application.h"
#include "ui/form.h"
#include "ui/platform.h"

#include <algorithm>

namespace ui {

const char* roleName(Role role) {
  switch (role) {
  case Role::None:
    return "";
  case Role::AnswerOption:
    return "answer";
  case Role::AnswerText:
    return "answertext";
  case Role::AnswerArea:
    return "answerarea";
  case Role::Countdown:
    return "countdown";
  }
  return "";
}

void Control::setAnswerPart(Role role, char letter, std::string optionKey) {
  role_ = role;
  answerLetter_ = letter;
  answerOption_ = std::move(optionKey);
}

const char* kindName(Kind kind) {
  switch (kind) {
  case Kind::Label:
    return "label";
  case Kind::TextBox:
    return "textbox";
  case Kind::Button:
    return "button";
  case Kind::OptionButton:
    return "option";
  case Kind::PictureBox:
    return "picture";
  case Kind::Image:
    return "image";
  case Kind::Shape:
    return "shape";
  case Kind::ScrollBar:
    return "scrollbar";
  case Kind::Timer:
    return "timer";
  }
  return "control";
}

namespace {
Colour defaultBackColour(Kind kind) {
  switch (kind) {
  case Kind::Button:
  case Kind::OptionButton:
  case Kind::Label:
  case Kind::PictureBox:
  case Kind::Image:
  case Kind::Shape:
  case Kind::ScrollBar:
  case Kind::Timer:
    return kButtonFace;
  case Kind::TextBox:
    return kWindowBackground;
  }
  return kButtonFace;
}
} // namespace

Control::Control(Form& form, std::string name, int index, Kind kind)
    : form_(&form), name_(std::move(name)), index_(index), kind_(kind),
      backColour_(defaultBackColour(kind)) {}

std::string Control::key() const {
  // Elements of a control array read "Name(3)"; a plain control (index -1) reads "Name".
  return index_ < 0 ? name_ : name_ + "(" + std::to_string(index_) + ")";
}

void Control::setCaption(std::string text) {
  // Only a different caption drops the underlined part, since its offsets belong to the old text;
  // setting the same text keeps it.
  if (text != caption_) {
    underlineStart_ = 0;
    underlineLength_ = 0;
  }
  caption_ = std::move(text);
  fitHeight();
}

void Control::setUnderlinedPart(int start, int length) {
  const int size = static_cast<int>(caption_.size());
  // Clamping keeps the part inside the caption: with a 10-byte caption, start 8 and length 5 give
  // start 8 and length 2.
  start = std::clamp(start, 0, size);
  underlineStart_ = start;
  underlineLength_ = std::clamp(length, 0, size - start);
}

void Control::setWidth(int v) {
  width_ = v;
  fitHeight();
}

void Control::move(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  // Height is stored before setWidth, so fitHeight, which setWidth runs, replaces it for an
  // auto-size label.
  height_ = height;
  setWidth(width);
}

void Control::setAutoSize(bool v) {
  autoSize_ = v;
  fitHeight();
}

void Control::fitHeight() {
  if (autoSize_ && kind_ == Kind::Label) {
    height_ = form_->platform().textHeight(caption_, width_, *this);
  }
}

void Control::setValue(int v) {
  switch (kind_) {
  case Kind::OptionButton: {
    if (v == 0) {
      value_ = 0;
      return;
    }
    // Read before value_ becomes 1, so re-selecting an option that is already selected raises no
    // Click.
    const bool wasSelected = value_ != 0;
    for (const auto& other : form_->controls()) {
      if (other.get() != this && other->kind_ == Kind::OptionButton &&
          other->container_ == container_) {
        other->value_ = 0;
      }
    }
    value_ = 1;
    if (!wasSelected && onClick) {
      auto handler = onClick; // the handler may remove this very control
      handler();
    }
    return;
  }
  case Kind::ScrollBar: {
    // Clamps into 0..max: with max 10, a value of 15 becomes 10, and Change is raised only if that
    // differs from the current position.
    if (v < 0)
      v = 0;
    if (v > max_)
      v = max_;
    if (v == value_)
      return;
    value_ = v;
    if (onChange) {
      auto handler = onChange;
      handler();
    }
    return;
  }
  case Kind::Label:
  case Kind::TextBox:
  case Kind::Button:
  case Kind::PictureBox:
  case Kind::Image:
  case Kind::Shape:
  case Kind::Timer:
    value_ = v;
    return;
  }
}

void Control::setFocus() {
  form_->setFocusControl(this);
  if (onGotFocus) {
    auto handler = onGotFocus;
    handler();
  }
}

void Control::click() {
  if (kind_ == Kind::OptionButton) {
    setValue(1);
    return;
  }
  if (onClick) {
    auto handler = onClick; // the handler may remove this very control
    handler();
  }
}

} // namespace ui
