#include "front/qt/control_widgets.h"

#include "front/qt/pictures.h"

#include <QPainter>

namespace front {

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

} // namespace front
