// The widgets of the controls Qt has no widget for: pictures (Image, PictureBox), the Shape,
// labels that can be clicked, and an option button that answers a click anywhere in its
// rectangle and moves among the answers with the arrow keys. Each has its own class name, so
// that assistive technology gets the interfaces of front/qt/accessibility.h for them.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace front {

/// An Image control, or a picture box with an optional picture and border.
class PictureWidget : public QWidget {
  Q_OBJECT
public:
  PictureWidget(QWidget* parent, bool box);
  bool box() const { return box_; }
  void setPicture(const std::string& name);
  const std::string& picture() const { return picture_; }
  /// The word an icon button shows under its glyph; empty for the picture's own word. A word
  /// with an accelerator mark ("&Progress") clicks the picture on Alt and that letter while it
  /// is on view and clickable.
  void setWord(const QString& word);
  void setBorder(bool border);
  /// Rectangles filled with `colour` under the controls that lie in the box (chosen answers).
  void setHighlights(const std::vector<QRect>& rects, const QColor& colour);
  const std::vector<QRect>& highlights() const { return highlights_; }
  /// A picture with a Click handler shows the pointing hand, lightens under the pointer, and
  /// takes the keyboard focus (Enter or Space clicks it).
  void setClickable(bool clickable);
  bool clickable() const { return clickable_; }

  /// What a click by assistive technology does (the window raises the control's Click).
  std::function<void()> activate;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void setHovered(bool hovered);

  bool box_;
  std::vector<QRect> highlights_;
  QColor highlightColour_;
  std::string picture_;
  QString word_;
  QShortcut* accelerator_ = nullptr;
  bool border_ = false;
  bool clickable_ = false;
  bool hovered_ = false;
  bool ring_ = false;
};

/// A Label control. One with a Click handler that is not part of an answer is a link the
/// keyboard reaches (Enter or Space clicks it); the countdown of a section reads its time to
/// assistive technology only when asked. Its text is laid out as LabelText lays it out (the
/// measurement behind auto-size), with a part of it underlined where the screen asks.
class LabelWidget : public QLabel {
  Q_OBJECT
public:
  explicit LabelWidget(QWidget* parent);
  void setLink(bool link);
  bool link() const { return link_; }
  void setCountdown(bool countdown) { countdown_ = countdown; }
  bool countdown() const { return countdown_; }
  /// The characters of the text (from, length) drawn underlined.
  void setUnderlined(int from, int length);
  void setTabStop(qreal pixels);
  /// Height the text needs at the label's width.
  int textHeight() const;

  /// What a click by assistive technology does (the window raises the control's Click).
  std::function<void()> activate;

protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  bool link_ = false;
  bool countdown_ = false;
  bool ring_ = false;
  int underlineFrom_ = 0;
  int underlineLength_ = 0;
  qreal tabStop_ = 48;
};

/// A multi-line text box: a thin plain frame in the palette's window text colour around the
/// text, which stays whole at any scale factor. A plain box (the text of an answer, or a box
/// too small to show a line) has no frame and no background of its own: it shows its text on
/// the surface it lies on, which does not look like a field to type in.
class TextBoxWidget : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TextBoxWidget(QWidget* parent);
  void setPlain(bool plain);
  bool plain() const { return plain_; }

protected:
  bool event(QEvent* event) override;

private:
  bool plain_ = false;
};

/// A Button control. The button the screen marks as the next to press (light yellow) gets a
/// ring that stands out from the window; a struck-through caption is crossed out with a slant
/// line across the whole caption, which a short number such as "1" cannot be mistaken for a "+".
class ButtonWidget : public QPushButton {
  Q_OBJECT
public:
  using QPushButton::QPushButton;
  void setReady(bool ready);
  bool ready() const { return ready_; }
  void setStruck(bool struck);
  bool struck() const { return struck_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool ready_ = false;
  bool struck_ = false;
};

/// Fills the one-pixel edges of `rect` with `colour`. Unlike a line, an edge a logical pixel
/// wide keeps at least one whole device pixel inside the widget when its edges fall between
/// device pixels, as they do at a scale factor such as 1.5.
void drawEdges(QPainter& painter, const QRect& rect, const QColor& colour);

/// A Shape control: a rectangle outline in the fore colour; clicks pass through it.
class ShapeWidget : public QWidget {
  Q_OBJECT
public:
  explicit ShapeWidget(QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;
};

/// An option button that answers a click anywhere in its rectangle, not only on its oval and
/// text, as the screens' option buttons do. The arrow keys move the focus to the option above
/// or below among the visible options of the same container (choosing nothing); Enter chooses
/// like Space. The oval of an answer shows the answer's letter inside it, level with the first
/// line of the answer's text.
class OptionWidget : public QRadioButton {
  Q_OBJECT
public:
  using QRadioButton::QRadioButton;
  /// The answer letter shown in the oval; a null character draws a plain option button.
  void setLetter(QChar letter);
  QChar letter() const { return letter_; }
  /// Where the middle of the oval lies from the top of the widget; -1 for the middle.
  void setOvalCentre(int y);
  /// The square the oval is drawn in.
  QRect ovalRect() const;

protected:
  bool hitButton(const QPoint& pos) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QChar letter_;
  int ovalCentre_ = -1;
};

} // namespace front
