// The widgets of the controls Qt has no widget for: pictures (Image, PictureBox), the Shape,
// labels that can be clicked, and an option button that answers a click anywhere in its
// rectangle and moves among the answers with the arrow keys. Each has its own class name, so
// that assistive technology gets the interfaces of front/qt/accessibility.h for them.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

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
/// assistive technology only when asked.
class LabelWidget : public QLabel {
  Q_OBJECT
public:
  explicit LabelWidget(QWidget* parent);
  void setLink(bool link);
  bool link() const { return link_; }
  void setCountdown(bool countdown) { countdown_ = countdown; }
  bool countdown() const { return countdown_; }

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
};

/// A multi-line text box: a thin plain frame in the palette's window text colour around the
/// text, which stays whole at any scale factor.
class TextBoxWidget : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TextBoxWidget(QWidget* parent);

protected:
  bool event(QEvent* event) override;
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
/// like Space.
class OptionWidget : public QRadioButton {
  Q_OBJECT
public:
  using QRadioButton::QRadioButton;

protected:
  bool hitButton(const QPoint& pos) const override;
  void keyPressEvent(QKeyEvent* event) override;
};

} // namespace front
