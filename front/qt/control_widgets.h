// The widgets of the controls Qt has no widget for: pictures (Image, PictureBox), the Shape,
// and an option button that answers a click anywhere in its rectangle.
#pragma once

#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <string>

namespace front {

/// An Image control, or a picture box with an optional picture and border.
class PictureWidget : public QWidget {
public:
  PictureWidget(QWidget* parent, bool box);
  void setPicture(const std::string& name);
  /// The word an icon button shows under its glyph; empty for the picture's own word.
  void setWord(const QString& word);
  void setBorder(bool border);
  /// A picture with a Click handler shows the pointing hand and lightens under the pointer.
  void setClickable(bool clickable);

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void setHovered(bool hovered);

  bool box_;
  std::string picture_;
  QString word_;
  bool border_ = false;
  bool clickable_ = false;
  bool hovered_ = false;
};

/// A Shape control: a rectangle outline in the fore colour; clicks pass through it.
class ShapeWidget : public QWidget {
public:
  explicit ShapeWidget(QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;
};

/// An option button that answers a click anywhere in its rectangle, not only on its oval and
/// text, as the screens' option buttons do.
class OptionWidget : public QRadioButton {
public:
  using QRadioButton::QRadioButton;

protected:
  bool hitButton(const QPoint& pos) const override;
};

} // namespace front
