// What the outside world decides: message boxes, text measurement, date, clock, waits,
// addresses, the busy pointer and the pseudo-random generator with its fixed start.
#pragma once

#include "data/record.h"
#include "ui/chart.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ui {

class Control;

enum class Buttons { OK, YesNo };
enum class Icon { None, Question, Exclamation, Information };
enum class Answer { OK, Yes, No };

/// The title a message box gets when the screen gives none.
inline constexpr const char* kDefaultTitle = "KORVAT Diagnostic";

struct MessageBox {
  std::string text; ///< bytes as the screens hold them (Windows-1252)
  Buttons buttons = Buttons::OK;
  Icon icon = Icon::None;
  std::string title; ///< empty: kDefaultTitle
  /// Yes/No boxes: No is the default button, the one Enter presses. Questions whose Yes loses
  /// or ends work set it (see cautiousQuestion), so a stray Enter changes nothing.
  bool defaultNo = false;
};

/// The button Enter presses on `box`: OK on an OK box; on a Yes/No box Yes, or No when the box
/// says so. Escape and closing the box always answer No on a Yes/No box.
Answer defaultButton(const MessageBox& box);

/// A Yes/No question whose Yes loses or ends work (leaving the test, ending a section, leaving
/// the program): No is its default button.
MessageBox cautiousQuestion(std::string text, Icon icon, std::string title);

/// A uniform generator in [0, 1) that starts from the same state at every start of the program.
class FixedRandom {
public:
  /// The next value.
  double next();
  /// The value last returned (the first value when none has been drawn yet).
  double last();

private:
  std::uint32_t state_ = 0x2545F491u;
  double last_ = -1;
};

class Platform {
public:
  virtual ~Platform() = default;

  /// Shows a modal box and returns the button pressed. Timers keep ticking while it is open.
  virtual Answer messageBox(const MessageBox& box) = 0;
  /// Height in twips that `text` needs at `width` twips in the control's font (auto-size).
  virtual int textHeight(std::string_view text, int width, const Control& control) = 0;
  virtual data::Date today() = 0;
  /// Seconds since midnight, with fractions.
  virtual double secondsSinceMidnight() = 0;
  /// Lets pending events (clicks, ticks) run for up to `seconds`, returning earlier when
  /// nothing is left to wait for. Never spins a processor core.
  virtual void waitForEvents(double seconds) = 0;
  /// Hands an address to the system's web browser and returns at once: true when it was
  /// handed on, false when no browser could be started for it (nothing is shown then).
  virtual bool openAddress(const std::string& address) = 0;
  /// The busy (hourglass) pointer on or off.
  virtual void setBusy(bool) {}
  /// A day in the system's short-date form, as lists show it. Without a system to ask, the
  /// unambiguous year-month-day form.
  virtual std::string shortDate(const data::Date& day) { return isoDate(day); }

  /// Asks the candidate for a folder to write files into, under `title`; empty when none was
  /// chosen. Without a candidate to ask, none is.
  virtual std::filesystem::path chooseFolder(const std::string& /*title*/) { return {}; }
  /// Draws `chart` into the PNG file `file`. False, with the reason in `error`, when this front
  /// end draws no pictures or the file cannot be written.
  virtual bool saveChartPicture(const Chart& chart, const std::filesystem::path& file,
                                std::string& error);

  /// yyyy-mm-dd, every part zero-padded.
  static std::string isoDate(const data::Date& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year % 10000, day.month % 100,
                  day.day % 100);
    return text;
  }

  FixedRandom& random() { return random_; }

private:
  FixedRandom random_;
};

/// Fixed metrics used without a display: every character 120 twips wide, a line 240 twips
/// high, wrapping at blanks to `width`, CR LF starting a new line, an empty text one line.
int fixedTextHeight(std::string_view text, int width);

} // namespace ui
