// Which controls of a screen make up the answers of a question: the option buttons (the ovals,
// which show no text of their own), the letter each stands for, and the text beside each, as
// the screen declares them (ui::Role). The keyboard and assistive technology need this.
#pragma once

#include "ui/form.h"

#include <map>
#include <string>

namespace front {

/// One answer: an option button and the text beside it.
struct Answer {
  char letter = 0;     ///< the letter the screen declares for it, 'A' to 'E'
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

/// The answers on `form` as it is now, as its screen declares them; hidden controls take no
/// part.
Answers findAnswers(const ui::Form& form);

} // namespace front
