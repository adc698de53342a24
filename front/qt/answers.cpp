#include "front/qt/answers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace front {

namespace {

bool overlapsVertically(const ui::Control& a, const ui::Control& b) {
  return a.top() < b.top() + b.height() && b.top() < a.top() + a.height();
}

bool holdsText(const ui::Control& c) {
  return c.kind() == ui::Kind::Label || c.kind() == ui::Kind::TextBox;
}

bool hasText(const ui::Control& c) {
  return c.caption().find_first_not_of(" \t\r\n") != std::string::npos;
}

} // namespace

Answers findAnswers(const ui::Form& form) {
  Answers answers;
  std::map<std::string, std::vector<const ui::Control*>> ovalsByContainer;
  for (const auto& c : form.controls()) {
    if (c->kind() == ui::Kind::OptionButton && c->visible())
      ovalsByContainer[c->container()].push_back(c.get());
  }
  for (auto& [container, ovals] : ovalsByContainer) {
    std::stable_sort(ovals.begin(), ovals.end(), [](const ui::Control* a, const ui::Control* b) {
      return a->top() != b->top() ? a->top() < b->top() : a->left() < b->left();
    });
    for (std::size_t i = 0; i < ovals.size(); ++i) {
      const ui::Control& oval = *ovals[i];
      Answer answer;
      answer.letter = static_cast<char>('A' + std::min<std::size_t>(i, 25));
      // Everything on the oval's row to its right; the text is the one whose top is nearest
      // the oval's (answers stand close, so a tall oval may reach into the next row).
      std::vector<const ui::Control*> row;
      const ui::Control* text = nullptr;
      for (const auto& c : form.controls()) {
        if (!holdsText(*c) || !c->visible() || c->container() != oval.container() ||
            c->left() < oval.left() + oval.width() / 2 || !overlapsVertically(*c, oval)) {
          continue;
        }
        row.push_back(c.get());
        if (!hasText(*c))
          continue;
        const int distance = std::abs(c->top() - oval.top());
        if (!text || distance < std::abs(text->top() - oval.top()) ||
            (distance == std::abs(text->top() - oval.top()) && c->left() < text->left())) {
          text = c.get();
        }
      }
      const std::string ovalKey = oval.key();
      if (text) {
        answer.textKey = text->key();
        answer.text = text->caption();
        for (const ui::Control* c : row) {
          if (c->top() == text->top() && c->left() <= text->left())
            answers.partOf[c->key()] = ovalKey;
        }
      }
      answers.options[ovalKey] = std::move(answer);
    }
  }
  return answers;
}

} // namespace front
