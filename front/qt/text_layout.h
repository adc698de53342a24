// The one way a label's text is laid out: the measurement behind auto-size and the drawing on
// screen use it both, so a label measured to fit its text shows all of it, descenders too.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace front {

/// A text laid out left and top aligned in a given width, wrapping at word boundaries (and
/// inside a word too long for a line), each line break of the text starting a new line.
class LabelText {
public:
  /// Lays out `text` in `font` at `width` pixels, tab stops every `tabStop` pixels, with the
  /// characters from `underlineFrom` (`underlineLength` of them) underlined.
  LabelText(const QString& text, const QFont& font, qreal width, qreal tabStop,
            int underlineFrom = 0, int underlineLength = 0);

  /// Height of all lines, rounded up to whole pixels; an empty text is one line high.
  int height() const { return height_; }
  /// The ink of each line: its natural width (not the width offered) and its height.
  const std::vector<QRectF>& lines() const { return lines_; }
  /// Draws the text with its top left corner at `origin` in the painter's pen.
  void draw(QPainter& painter, const QPointF& origin) const;

private:
  std::unique_ptr<QTextLayout> layout_;
  std::vector<QRectF> lines_;
  int height_ = 0;
};

/// The QString index of byte `offset` of a text held as Windows-1252 bytes with CR LF line
/// ends, in the text as displayText() shows it.
int shownIndex(std::string_view bytes, int offset);

} // namespace front
