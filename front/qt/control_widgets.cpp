#include "front/qt/control_widgets.h"

#include "front/qt/pictures.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <vector>

namespace front {

namespace {

// The dotted frame of the style around a control that holds the keyboard focus.
void drawFocusFrame(QWidget* widget, QPainter& p, const QRect& rect) {
  QStyleOptionFocusRect option;
  option.initFrom(widget);
  option.rect = rect;
  option.backgroundColor = widget->palette().color(widget->backgroundRole());
  widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, widget);
}

} // namespace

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
  if (box_ && border_) {
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (hasFocus())
    drawFocusFrame(this, p, rect().adjusted(1, 1, -1, -1));
}

void PictureWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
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
  if (hasFocus()) {
    QPainter p(this);
    drawFocusFrame(this, p, rect());
  }
}

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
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
