/*
 * Paints the program's own widgets over or instead of Qt's: a text box, a button, a picture, a
 * label, a shape and an option button. Each setter stores its value and repaints only when the
 * value actually changes. The picture and the label remember at focus-in whether the focus came by
 * mouse. They draw their focus ring only while they still have focus, so a click leaves no ring.
 * drawEdges is the outline routine shared by the text box, the picture box and the shape.
 */
#include "front/qt/control_widgets.h"

#include "front/qt/look.h"
#include "front/qt/pictures.h"
#include "front/qt/text_layout.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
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
  // Half the pen width in from every side keeps the whole stroke inside the widget: a 2-pixel ring
  // is drawn on a rectangle inset by 1.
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
  // Without antialiasing each one-pixel fill lands on whole pixels. QRect's right() and bottom()
  // are the last pixel inside: for a rectangle at 0,0 of 10 by 5 they are 9 and 4, so all four
  // edges lie within the rectangle.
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

void TextBoxWidget::setPlain(bool plain) {
  if (plain == plain_)
    return;
  plain_ = plain;
  // Frame and background are switched together; event() draws the edges only while the box is not
  // plain.
  setFrameStyle(plain ? QFrame::NoFrame : (QFrame::Box | QFrame::Plain));
  setAutoFillBackground(!plain);
  update();
}

bool TextBoxWidget::event(QEvent* event) {
  // The edges are added after the base class has handled the paint, and its handled result is
  // passed on unchanged.
  const bool handled = QPlainTextEdit::event(event);
  if (event->type() == QEvent::Paint && !plain_) {
    QPainter p(this);
    drawEdges(p, rect(), palette().color(QPalette::WindowText));
  }
  return handled;
}

void ButtonWidget::setReady(bool ready) {
  if (ready == ready_)
    return;
  ready_ = ready;
  update();
}

void ButtonWidget::setStruck(bool struck) {
  if (struck == struck_)
    return;
  struck_ = struck;
  update();
}

void ButtonWidget::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!ready_ && !struck_)
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // One unit per 11 pixels of font, never below 1; a font sized in points reports a pixel size of
  // -1, which gives 1. With a 22-pixel font the unit is 2, so the ready ring is 4 wide with
  // corners of radius 6.
  const qreal unit = std::max<qreal>(1, font().pixelSize() / 11.0);
  if (struck_) {
    // Across the caption's own box, a little beyond it, rising to the right.
    const QFontMetricsF metrics(font());
    // The line spans a box centred on the button, the caption's width plus 4 units wide and its
    // ascent plus 2 units high. It runs from that box's lower left corner to its upper right.
    const qreal w = metrics.horizontalAdvance(text()) + 4 * unit;
    const qreal h = metrics.ascent() + 2 * unit;
    const QPointF centre = QRectF(rect()).center();
    p.setPen(QPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText),
        1.5 * unit, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(centre.x() - w / 2, centre.y() + h / 2),
               QPointF(centre.x() + w / 2, centre.y() - h / 2));
  }
  // A disabled button shows no ready ring even when marked ready; the strike still shows.
  if (ready_ && isEnabled()) {
    const qreal width = 2 * unit;
    p.setPen(QPen(readyRingColour(), width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2),
                      3 * unit, 3 * unit);
  }
}

PictureWidget::PictureWidget(QWidget* parent, bool box) : QWidget(parent), box_(box) {
  // Only a picture box fills its background; an Image shows what lies under it.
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
  // mnemonic gives the Alt combination of the marked letter, or an empty sequence when the word
  // has no mark. In that case the shortcut is deleted; otherwise it is made once and given the new
  // key.
  const QKeySequence keys = QKeySequence::mnemonic(word);
  if (keys.isEmpty()) {
    delete accelerator_;
    accelerator_ = nullptr;
  } else {
    if (!accelerator_) {
      accelerator_ = new QShortcut(this);
      accelerator_->setContext(Qt::WindowShortcut);
      // The shortcut answers anywhere in the window. The handler acts only if, when the keys are
      // pressed, the picture is clickable and has an activate function.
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
  // Focus follows clickability: a picture without a Click handler is skipped by Tab.
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

void PictureWidget::setHighlights(const std::vector<QRect>& rects, const QColor& colour) {
  if (rects == highlights_ && colour == highlightColour_)
    return;
  highlights_ = rects;
  highlightColour_ = colour;
  update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Paint order: highlights under the picture, then the border, then the focus ring on top.
  for (const QRect& r : highlights_)
    p.fillRect(r, highlightColour_);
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
  // ring_ is set anew on every focus-in, so focus by Tab after a click brings the ring back.
  ring_ = ringWanted(event);
  update();
}

void PictureWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Repainting is enough to drop the ring, since paintEvent checks hasFocus.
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
  // Hover changes the drawing only of a clickable picture, so only that one repaints.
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

void LabelWidget::setUnderlined(int from, int length) {
  if (from == underlineFrom_ && length == underlineLength_)
    return;
  underlineFrom_ = from;
  underlineLength_ = length;
  update();
}

void LabelWidget::setTabStop(qreal pixels) {
  if (pixels == tabStop_)
    return;
  tabStop_ = pixels;
  update();
}

int LabelWidget::textHeight() const {
  // Builds the same LabelText as paintEvent with the same arguments, so the height measured
  // matches what is drawn.
  return LabelText(text(), font(), width(), tabStop_, underlineFrom_, underlineLength_).height();
}

void LabelWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  LabelText(text(), font(), width(), tabStop_, underlineFrom_, underlineLength_)
      .draw(p, QPointF(0, 0));
  if (ring_ && hasFocus())
    drawFocusRing(this, p, 1);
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

void OptionWidget::setLetter(QChar letter) {
  if (letter == letter_)
    return;
  letter_ = letter;
  update();
}

void OptionWidget::setOvalCentre(int y) {
  if (y == ovalCentre_)
    return;
  ovalCentre_ = y;
  update();
}

QRect OptionWidget::ovalRect() const {
  const int line = QFontMetrics(font()).height();
  // The square is as big as the widget allows, at most four thirds of a line and at least 5
  // pixels. Its centre is clamped so it stays within the height. With width 30, height 40 and a
  // line of 15: side = min(28, 40, 20) = 20, half 10. A centre of -1 means 20, inside 10..30, so
  // the square is at 5,10; a centre asked at 5 is clamped to 10, putting it at the top.
  const int side = std::max(5, std::min({width() - 2, height(), line * 4 / 3}));
  const int half = side / 2;
  const int wanted = ovalCentre_ < 0 ? height() / 2 : ovalCentre_;
  const int centre = std::clamp(wanted, half, std::max(half, height() - (side - half)));
  return QRect((width() - side) / 2, centre - half, side, side);
}

void OptionWidget::paintEvent(QPaintEvent* event) {
  if (letter_.isNull()) {
    QRadioButton::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF oval = QRectF(ovalRect()).adjusted(0.75, 0.75, -0.75, -0.75);
  const bool enabled = isEnabled();
  const QPalette& pal = palette();
  const qreal unit = std::max<qreal>(1, font().pixelSize() / 11.0);
  // A chosen answer lies on the dark row colour: its oval is the light one there.
  QColor fill = pal.color(QPalette::Base);
  QColor ink = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  QColor edge = enabled ? QColor(85, 85, 85) : pal.color(QPalette::Disabled, QPalette::Text);
  if (isChecked()) {
    ink = selectedRowColour();
    edge = selectedRowTextColour();
  } else if (enabled && underMouse()) {
    edge = selectedRowColour();
  }
  // The keyboard's place among the answers: a heavier edge in the row colour.
  qreal edgeWidth = 1.2 * unit;
  if (hasFocus()) {
    edge = isChecked() ? selectedRowTextColour() : selectedRowColour();
    edgeWidth = 2.4 * unit;
  }
  // The inset grows with the pen so the heavier focus edge stays inside the oval. At unit 1 the
  // usual width 1.2 gives an inset of 0, and the focus width 2.4 gives 1.2 - 0.6 = 0.6.
  const qreal inset = edgeWidth / 2 - 0.6;
  p.setPen(QPen(edge, edgeWidth));
  p.setBrush(fill);
  p.drawEllipse(oval.adjusted(inset, inset, -inset, -inset));
  QFont letterFont = font();
  letterFont.setBold(true);
  letterFont.setUnderline(false);
  letterFont.setStrikeOut(false);
  // The letter is 62 percent of the oval's height, at least 5 pixels: an oval 18.5 high gives
  // 11.47, rounded to 11.
  letterFont.setPixelSize(std::max(5, static_cast<int>(std::lround(oval.height() * 0.62))));
  p.setFont(letterFont);
  p.setPen(ink);
  p.drawText(oval, Qt::AlignCenter, QString(letter_));
}

void OptionWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Keys with Ctrl, Alt or Meta go to the base class, so accelerators and shortcuts work as usual.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    click();
    return;
  }
  const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
  // Any other key, Space among them, goes to the base class.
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
    // Hidden or disabled options are left out, so the arrows skip them.
    if (option && option->isVisibleTo(window()) && option->isEnabled())
      answers.push_back(option);
  }
  std::stable_sort(answers.begin(), answers.end(), [](const QWidget* a, const QWidget* b) {
    // Sorted by row, then by column; stable_sort keeps child order for two options at the same
    // place.
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  const auto self = std::find(answers.begin(), answers.end(), this);
  // When this option is not among them or there is no other, the arrow is taken and does nothing.
  if (self == answers.end() || answers.size() < 2)
    return;
  const auto at = static_cast<std::size_t>(self - answers.begin());
  const std::size_t count = answers.size();
  // The move wraps: with three answers, Up on the first goes to (0 + 3 - 1) % 3 = 2, the last, and
  // Down on the last goes to 0.
  OptionWidget* target = answers[back ? (at + count - 1) % count : (at + 1) % count];
  target->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

} // namespace front
