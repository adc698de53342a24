/*
 * Builds one QTextLayout per label text and records each line's box, so that height() and draw()
 * come from the same layout. Newlines become line separators, lines wrap left and top aligned at
 * the given tab stops, an underline range is clipped to the text, and lines are stacked on
 * whole-pixel rows. shownIndex maps a byte offset of the stored text to a position in the shown
 * QString.
 */
#include "front/qt/text_layout.h"

#include "front/qt/look.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace front {

LabelText::LabelText(const QString& text, const QFont& font, qreal width, qreal tabStop,
                     int underlineFrom, int underlineLength) {
  QString shown = text;
  // Line breaks of the text are forced breaks inside the one paragraph QTextLayout lays out.
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout_ = std::make_unique<QTextLayout>(shown, font);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(tabStop);
  layout_->setTextOption(option);
  // The underline stops at the text's end: from 3 with length 10 in a 5-character text, 2
  // characters are underlined.
  if (underlineLength > 0 && underlineFrom < shown.size()) {
    QTextLayout::FormatRange range;
    range.start = underlineFrom;
    range.length = std::min<int>(underlineLength, static_cast<int>(shown.size()) - underlineFrom);
    range.format.setFontUnderline(true);
    layout_->setFormats({range});
  }
  layout_->setCacheEnabled(true);
  const qreal lineHeight = QFontMetricsF(font).height();
  qreal y = 0;
  layout_->beginLayout();
  for (;;) {
    QTextLine line = layout_->createLine();
    if (!line.isValid())
      break;
    // The width is at least 1 pixel, so a zero or negative width still gives each line a width.
    line.setLineWidth(std::max<qreal>(1, width));
    // Lines on whole pixels, so that no line is drawn blurred across two pixel rows.
    y = std::ceil(y);
    line.setPosition(QPointF(0, y));
    const qreal h = std::max(line.height(), lineHeight);
    lines_.emplace_back(line.x(), y, line.naturalTextWidth(), h);
    y += h;
  }
  layout_->endLayout();
  if (lines_.empty())
    y = lineHeight;
  height_ = static_cast<int>(std::ceil(y - 1e-6));
}

void LabelText::draw(QPainter& painter, const QPointF& origin) const {
  layout_->draw(&painter, origin);
}

int shownIndex(std::string_view bytes, int offset) {
  // The offset is clamped into the bytes, so a negative offset gives 0 and one past the end gives
  // the length of the whole shown text.
  const auto end =
      static_cast<std::size_t>(std::clamp<int>(offset, 0, static_cast<int>(bytes.size())));
  return static_cast<int>(displayText(bytes.substr(0, end)).size());
}

} // namespace front
