#include "front/qt/control_widgets.h"

#include "front/qt/pictures.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace front {

namespace {

// The ring that shows which picture or link the keyboard is on: the style's own focus frame is
// a faint tint, lost on a coloured picture.
void drawFocusRing(QWidget* widget, QPainter& p, qreal width) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(widget->palette().color(QPalette::Highlight), width));
  p.setBrush(Qt::NoBrush);
  const qreal inset = width / 2;
  p.drawRoundedRect(QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
  p.restore();
}

// Whether the focus came from the keyboard or with the window, not from a click.
bool ringWanted(const QFocusEvent* event) {
  return event->reason() != Qt::MouseFocusReason;
}

} // namespace

void drawEdges(QPainter& painter, const QRect& rect, const QColor& colour) {
  if (rect.width() < 1 || rect.height() < 1)
    return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
  painter.restore();
}

TextBoxWidget::TextBoxWidget(QWidget* parent) : QPlainTextEdit(parent) {
  // The frame style keeps the room for the frame (the scroll bar stays inside it); the frame
  // is painted again over it after the style, see event().
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  // The box paints its background, the text area only the text, so that nothing painted by
  // the text area can cover the frame.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  viewport()->setAutoFillBackground(false);
}

bool TextBoxWidget::event(QEvent* event) {
  const bool handled = QPlainTextEdit::event(event);
  if (event->type() == QEvent::Paint) {
    QPainter p(this);
    drawEdges(p, rect(), palette().color(QPalette::WindowText));
  }
  return handled;
}

PictureWidget::PictureWidget(QWidget* parent, bool box) : QWidget(parent), box_(box) {
  setAutoFillBackground(box);
}

void PictureWidget::setPicture(const std::string& name) {
  if (name == picture_)
    return;
  picture_ = name;
  update();
}

void PictureWidget::setWord(const QString& word) {
  if (word == word_)
    return;
  word_ = word;
  const QKeySequence keys = QKeySequence::mnemonic(word);
  if (keys.isEmpty()) {
    delete accelerator_;
    accelerator_ = nullptr;
  } else {
    if (!accelerator_) {
      accelerator_ = new QShortcut(this);
      accelerator_->setContext(Qt::WindowShortcut);
      QObject::connect(accelerator_, &QShortcut::activated, this, [this] {
        if (clickable_ && activate)
          activate();
      });
    }
    accelerator_->setKey(keys);
  }
  update();
}

void PictureWidget::setBorder(bool border) {
  if (border == border_)
    return;
  border_ = border;
  update();
}

void PictureWidget::setClickable(bool clickable) {
  if (clickable == clickable_)
    return;
  clickable_ = clickable;
  if (clickable) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.empty()) {
    drawPicture(p, QRectF(rect()), picture_, isEnabled(), clickable_ && hovered_, word_);
  }
  if (box_ && border_)
    drawEdges(p, rect(), palette().color(QPalette::Dark));
  if (ring_ && hasFocus())
    drawFocusRing(this, p, 2);
}

void PictureWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  ring_ = ringWanted(event);
  update();
}

void PictureWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void PictureWidget::enterEvent(QEnterEvent*) {
  setHovered(true);
}
void PictureWidget::leaveEvent(QEvent*) {
  setHovered(false);
}

void PictureWidget::setHovered(bool hovered) {
  if (hovered == hovered_)
    return;
  hovered_ = hovered;
  if (clickable_)
    update();
}

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent) {}

void LabelWidget::setLink(bool link) {
  if (link == link_)
    return;
  link_ = link;
  setFocusPolicy(link ? Qt::StrongFocus : Qt::NoFocus);
}

void LabelWidget::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (ring_ && hasFocus()) {
    QPainter p(this);
    drawFocusRing(this, p, 1);
  }
}

void LabelWidget::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  ring_ = ringWanted(event);
  update();
}

void LabelWidget::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawEdges(p, rect(), palette().color(QPalette::WindowText));
}

bool OptionWidget::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void OptionWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    click();
    return;
  }
  const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
  if (!back && key != Qt::Key_Down && key != Qt::Key_Right) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  // The answers of one question: the options of this container, top to bottom. The arrows
  // only move among them; choosing stays with Space and Enter, because choosing an answer
  // moves the focus on to Next.
  std::vector<OptionWidget*> answers;
  for (QObject* child : parentWidget()->children()) {
    auto* option = qobject_cast<OptionWidget*>(child);
    if (option && option->isVisibleTo(window()) && option->isEnabled())
      answers.push_back(option);
  }
  std::stable_sort(answers.begin(), answers.end(), [](const QWidget* a, const QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  const auto self = std::find(answers.begin(), answers.end(), this);
  if (self == answers.end() || answers.size() < 2)
    return;
  const auto at = static_cast<std::size_t>(self - answers.begin());
  const std::size_t count = answers.size();
  OptionWidget* target = answers[back ? (at + count - 1) % count : (at + 1) % count];
  target->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

} // namespace front
