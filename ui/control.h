// ui/: our small windowing layer. Screens are written against it; the Qt front end and the
// headless driver render it and feed events into it.
//
// A `Control` holds the properties the screens use, in twips; a `Form` owns its controls, its
// drawing and its handlers; the `Application` is the screen registry with the lifecycle
// (created on first reference, Form_Load once, Show/Hide/Unload, Form_Activate when a screen
// becomes the active one) and the event dispatch; the `Platform` is everything the outside
// world decides (message boxes, text measurement, date, clock, waits, addresses).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

/// red + 256 x green + 65536 x blue for plain colours; 0x80000000 + index for system colours.
using Colour = std::uint32_t;
constexpr Colour rgb(int r, int g, int b) {
  return static_cast<Colour>(r) + 256u * static_cast<Colour>(g) + 65536u * static_cast<Colour>(b);
}
constexpr Colour systemColour(int index) {
  return 0x80000000u + static_cast<Colour>(index);
}
constexpr bool isSystemColour(Colour c) {
  return (c & 0x80000000u) != 0;
}

inline constexpr Colour kRed = rgb(255, 0, 0);
inline constexpr Colour kLightYellow = rgb(255, 255, 192);
inline constexpr Colour kActiveBorder = systemColour(10);
inline constexpr Colour kButtonFace = systemColour(15);
inline constexpr Colour kWindowBackground = systemColour(5);
inline constexpr Colour kWindowText = systemColour(8);
inline constexpr Colour kButtonText = systemColour(18);

/// What a control means to the candidate where its kind alone does not say it. Screens declare
/// it, so that no front end has to guess it from a name, a colour or a place.
enum class Role {
  None,
  /// The oval that chooses an answer of the question on screen.
  AnswerOption,
  /// The text of an answer.
  AnswerText,
  /// The empty strip between an answer's oval and its text, which a click also chooses.
  AnswerArea,
  /// The time left in the section.
  Countdown
};

const char* roleName(Role role);

enum class Kind {
  Label,
  TextBox,
  Button,
  OptionButton,
  PictureBox,
  Image,
  Shape,
  ScrollBar,
  Timer
};

const char* kindName(Kind kind);

class Form;

/// One control of a form. Setters with effects beyond storing the value (auto-size, option
/// exclusivity, scroll change, focus) raise what the control model says they raise.
class Control {
public:
  Control(Form& form, std::string name, int index, Kind kind);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& form() const { return *form_; }
  const std::string& name() const { return name_; }
  int index() const { return index_; } ///< -1 unless an element of a control array
  std::string key() const;             ///< "Name" or "Name(i)"
  Kind kind() const { return kind_; }

  /// Caption of labels, buttons and option buttons; text of text boxes.
  const std::string& caption() const { return caption_; }
  void setCaption(std::string text);

  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void setLeft(int v) { left_ = v; }
  void setTop(int v) { top_ = v; }
  void setWidth(int v);
  void setHeight(int v) { height_ = v; }
  void move(int left, int top, int width, int height);

  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool v) { enabled_ = v; }

  Colour backColour() const { return backColour_; }
  /// A new colour also ends the ready state: the screens restyle a button that is no longer
  /// the one to press.
  void setBackColour(Colour c) {
    backColour_ = c;
    ready_ = false;
  }
  Colour foreColour() const { return foreColour_; }
  void setForeColour(Colour c) { foreColour_ = c; }
  bool underline() const { return underline_; }
  void setUnderline(bool v) { underline_ = v; }
  bool strikethrough() const { return strikethrough_; }
  void setStrikethrough(bool v) { strikethrough_ = v; }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string t) { toolTip_ = std::move(t); }
  /// Labels and text boxes: the part of the caption (byte offset and length) drawn underlined,
  /// as a sentence marks the words its answers rewrite; length 0 for none. A new caption drops
  /// it.
  int underlineStart() const { return underlineStart_; }
  int underlineLength() const { return underlineLength_; }
  void setUnderlinedPart(int start, int length);
  /// What assistive technology calls the control where its caption alone does not say what
  /// it is (two links that read alike, a number marked wrong only by its look); empty lets
  /// the front end name it from its caption.
  /// A notice assistive technology announces once, when it comes into view (a screen reader
  /// reads it without the focus moving there).
  bool alert() const { return alert_; }
  void setAlert(bool v) { alert_ = v; }
  const std::string& accessibleName() const { return accessibleName_; }
  void setAccessibleName(std::string n) { accessibleName_ = std::move(n); }

  /// What the control means (see Role); Role::None for most controls.
  Role role() const { return role_; }
  /// The parts of an answer row: the letter the candidate knows the answer by ('A' to 'E'),
  /// and the key of the row's oval; 0 and empty for any other control.
  char answerLetter() const { return answerLetter_; }
  const std::string& answerOption() const { return answerOption_; }
  /// Declares the control part `role` (AnswerOption, AnswerText or AnswerArea) of the answer
  /// `letter`, whose oval is `optionKey`.
  void setAnswerPart(Role role, char letter, std::string optionKey);
  /// Declares the control the section's countdown.
  void setCountdown() { role_ = Role::Countdown; }
  /// Buttons: the one to press next (the screens also give it its light yellow look).
  bool ready() const { return ready_; }
  void setReady(bool v) { ready_ = v; }

  /// Option button: 1 selected, 0 not. Scroll bar: its position.
  int value() const { return value_; }
  /// Option button: selecting clears the other options of the same container and raises Click
  /// only when it was not selected before; clearing raises nothing. Scroll bar: raises Change
  /// when the value changes (clamped to 0..max).
  void setValue(int v);
  int max() const { return max_; }
  void setMax(int v) { max_ = v; }
  /// Picture box border: 0 none, 1 single line.
  int border() const { return border_; }
  void setBorder(int v) { border_ = v; }
  /// Labels with auto-size grow or shrink their height to fit the caption at their width.
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool v);
  /// Text boxes: the selection start (the caret).
  int selStart() const { return selStart_; }
  void setSelStart(int v) { selStart_ = v; }
  /// Timers: interval in milliseconds; 0 stops the timer.
  int interval() const { return interval_; }
  void setInterval(int ms) { interval_ = ms; }
  /// Option buttons of one container are exclusive; empty means the form itself.
  const std::string& container() const { return container_; }
  void setContainer(std::string c) { container_ = std::move(c); }
  /// Font face for text controls (front ends map it to a real font).
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string f) { fontName_ = std::move(f); }
  bool bold() const { return bold_; }
  void setBold(bool v) { bold_ = v; }
  int fontSize() const { return fontSize_; } ///< points; 0 means the default
  void setFontSize(int pt) { fontSize_ = pt; }
  /// Multi-line text boxes wrap; single-line ones do not.
  bool multiLine() const { return multiLine_; }
  void setMultiLine(bool v) { multiLine_ = v; }
  /// Images: the name of the picture resource shown.
  const std::string& picture() const { return picture_; }
  void setPicture(std::string p) { picture_ = std::move(p); }

  /// Gives this control the focus and raises its GotFocus.
  void setFocus();

  /// What a click by the candidate does: an option button is selected (see setValue); any
  /// other control raises Click.
  void click();

  // Handlers, wired by the screen to its named event procedures.
  std::function<void()> onClick;
  std::function<void()> onGotFocus;
  std::function<void()> onChange;
  std::function<void()> onMouseMove;
  std::function<void()> onMouseDown;
  std::function<void()> onTimer;
  std::function<void(char)> onKeyPress;

private:
  void fitHeight();

  Form* form_;
  std::string name_;
  int index_;
  Kind kind_;
  std::string caption_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  Colour backColour_;
  Colour foreColour_ = kWindowText;
  bool underline_ = false;
  bool strikethrough_ = false;
  std::string toolTip_;
  int underlineStart_ = 0;
  int underlineLength_ = 0;
  std::string accessibleName_;
  bool alert_ = false;
  int value_ = 0;
  int max_ = 0;
  int border_ = 0;
  bool autoSize_ = false;
  int selStart_ = 0;
  int interval_ = 0;
  std::string container_;
  std::string fontName_;
  bool bold_ = false;
  int fontSize_ = 0;
  bool multiLine_ = false;
  std::string picture_;
  Role role_ = Role::None;
  char answerLetter_ = 0;
  std::string answerOption_;
  bool ready_ = false;
};

} // namespace ui
