/*
 * Builds a form's answer map in two passes: first each visible answer option with its letter, then
 * each visible answer text or area linked to one of those options, which is why the passes cannot
 * be merged.
 */
#include "front/qt/answers.h"

namespace front {

Answers findAnswers(const ui::Form& form) {
  Answers answers;
  for (const auto& c : form.controls()) {
    if (c->role() == ui::Role::AnswerOption && c->visible())
      answers.options[c->key()].letter = c->answerLetter();
  }
  for (const auto& c : form.controls()) {
    if (!c->visible() || (c->role() != ui::Role::AnswerText && c->role() != ui::Role::AnswerArea))
      continue;
    auto oval = answers.options.find(c->answerOption());
    if (oval == answers.options.end())
      continue;
    answers.partOf[c->key()] = oval->first;
    if (c->role() == ui::Role::AnswerText) {
      oval->second.textKey = c->key();
      oval->second.text = c->caption();
    }
  }
  return answers;
}

} // namespace front
