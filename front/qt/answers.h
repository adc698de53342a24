// Which controls of a screen make up the answers of a question: the option buttons (the ovals,
// which show no text of their own), the letter each stands for, and the text beside each. The
// keyboard and assistive technology need this; the screens only lay the controls out.
#pragma once

#include "ui/form.h"

#include <map>
#include <string>

namespace front {

/// One answer: an option button and the text beside it.
struct Answer {
  char letter = 0;     ///< 'A' for the topmost visible option of its container, then 'B', ...
  std::string textKey; ///< the label or text box that holds its text; empty when none
  std::string text;    ///< that text as the screen holds it (Windows-1252 bytes)
};

struct Answers {
  /// By the key of each visible option button.
  std::map<std::string, Answer, std::less<>> options;
  /// The labels and text boxes that belong to an answer (its text, and the empty click strip
  /// between oval and text), each mapped to the key of its option button.
  std::map<std::string, std::string, std::less<>> partOf;
};

/// The answers on `form` as it is now. A text belongs to the option whose row it shares: it
/// lies in the same container, to the right of the oval, overlapping it vertically, with the
/// nearest top; hidden controls take no part.
Answers findAnswers(const ui::Form& form);

} // namespace front
