/*
 * Draws the program's pictures in code with QPainter: a welcome tile with an open book and a Start
 * pill, a tile with a glyph and a word for each other known name, and a dashed placeholder for any
 * other name. drawPicture is the entry point. It skips tiny areas and empty names, dims disabled
 * pictures, and sends the name to drawWelcome, drawIcon or drawUnknown. An icon tile takes its
 * accent colour and default word from iconStyle and its gradient from fillTile. Its glyph is drawn
 * in a unit square through at(), and fittedFont sizes its word to the text band.
 */
#include "front/qt/pictures.h"

#include "front/qt/look.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace front {

namespace {

// name is the requested picture name, and drawIcon compares it to choose the glyph; word is the
// default caption, read as Latin-1.
struct IconStyle {
  std::string_view name;
  QColor accent;
  const char* word;
};

// The names knownPicture accepts; "welcome" is among them, but drawPicture and pictureWord handle
// it before any icon lookup.
constexpr std::array<std::string_view, 7> kNames = {"welcome", "order", "promo",   "compare",
                                                    "exit",    "back",  "progress"};

// Any name not matched here, "back" included, falls through to the grey-blue accent and the word
// "Back".
IconStyle iconStyle(std::string_view name) {
  if (name == "order")
    return {name, QColor(0x2e, 0x8b, 0x57), "Order"};
  if (name == "promo")
    return {name, QColor(0xd3, 0x7a, 0x1f), "More"};
  if (name == "compare")
    return {name, QColor(0x2f, 0x6f, 0xb2), "Compare"};
  if (name == "exit")
    return {name, QColor(0xb8, 0x3a, 0x2e), "Exit"};
  if (name == "progress")
    return {name, QColor(0x1d, 0x7c, 0x8a), "Progress"};
  return {name, QColor(0x52, 0x63, 0x74), "Back"};
}

// The size is floored to whole pixels and never goes below 6, whatever `pixels` asks for.
QFont wordFont(qreal pixels) {
  QFont font;
  font.setFamilies(availableFamilies({"Arial", "Liberation Sans", "Nimbus Sans", "DejaVu Sans"}));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(std::max(6, static_cast<int>(std::floor(pixels))));
  return font;
}

// The largest bold font up to `pixels` high whose rendering of `word` fits `width`.
QFont fittedFont(const QString& word, qreal pixels, qreal width) {
  QFont font = wordFont(pixels);
  // Text width grows nearly in proportion to the size, so one measurement gives the size to
  // try; each size tried loads the font at that size, which a start-up should not pay for
  // again and again.
  const qreal advance = QFontMetricsF(font).horizontalAdvance(word);
  // A word that fits at the requested size needs no further measuring.
  if (advance <= width) {
    return font;
  }
  const int largest = font.pixelSize();
  auto fits = [&](int size) {
    QFont f = font;
    f.setPixelSize(size);
    return QFontMetricsF(f).horizontalAdvance(word) <= width;
  };
  // Worked example: largest 20, width 50 and advance 80 give floor(20 * 50 / 80) = 12 as the first
  // size tried.
  int size = std::max(6, static_cast<int>(std::floor(largest * width / advance)));
  // The search stops at 6 even when 6 does not fit, so a very narrow box still gets a 6-pixel
  // font.
  while (size > 6 && !fits(size)) {
    --size;
  }
  // Hinting can make a smaller size relatively wider: still the largest size that fits.
  while (size + 1 < largest && fits(size + 1)) {
    ++size;
  }
  font.setPixelSize(size);
  return font;
}

// The corner radius is 16% of the shorter side. Hover lightens both ends of the vertical gradient.
void fillTile(QPainter& p, const QRectF& r, const QColor& accent, bool hovered) {
  const qreal radius = std::min(r.width(), r.height()) * 0.16;
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  const QColor top = hovered ? accent.lighter(125) : accent.lighter(112);
  const QColor bottom = hovered ? accent.lighter(105) : accent.darker(112);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(accent.darker(140), 1.0));
  p.setBrush(g);
  // The half-pixel inset puts the 1-pixel border on pixel centres, so antialiasing does not blur
  // it across two rows.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Glyphs are drawn in a unit square (0..1) mapped onto `box`.
QPointF at(const QRectF& box, qreal x, qreal y) {
  // For example, a box at (10, 20) of 100 by 50 maps (0.5, 0.5) to (60, 45).
  return {box.left() + x * box.width(), box.top() + y * box.height()};
}

void glyphCart(QPainter& p, const QRectF& b, const QPen& pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath handle;
  handle.moveTo(at(b, 0.05, 0.18));
  handle.lineTo(at(b, 0.22, 0.18));
  handle.lineTo(at(b, 0.36, 0.68));
  handle.lineTo(at(b, 0.84, 0.68));
  p.drawPath(handle);
  QPainterPath basket;
  basket.moveTo(at(b, 0.26, 0.30));
  basket.lineTo(at(b, 0.95, 0.30));
  basket.lineTo(at(b, 0.86, 0.56));
  basket.lineTo(at(b, 0.34, 0.56));
  basket.closeSubpath();
  p.setBrush(pen.color());
  p.drawPath(basket);
  // The wheel radius follows the width alone; drawIcon always passes a square glyph box, so the
  // wheels stay round.
  const qreal r = b.width() * 0.075;
  p.drawEllipse(at(b, 0.42, 0.84), r, r);
  p.drawEllipse(at(b, 0.78, 0.84), r, r);
}

void glyphStar(QPainter& p, const QRectF& b, const QPen& pen) {
  QPolygonF star;
  const QPointF c = at(b, 0.5, 0.54);
  const qreal outer = b.width() * 0.48;
  const qreal inner = outer * 0.42;
  // Ten vertices, 36 degrees apart starting straight up, alternate the outer and inner radius to
  // form a five-pointed star.
  for (int i = 0; i < 10; ++i) {
    const qreal angle = -M_PI / 2 + i * M_PI / 5;
    const qreal radius = i % 2 == 0 ? outer : inner;
    star << QPointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
  }
  QPen round = pen;
  round.setJoinStyle(Qt::RoundJoin);
  p.setPen(round);
  p.setBrush(pen.color());
  p.drawPolygon(star);
}

void glyphBars(QPainter& p, const QRectF& b, const QPen& pen) {
  p.setPen(Qt::NoPen);
  p.setBrush(pen.color());
  // The bars start at 0.10, 0.39 and 0.68 and are each 0.21 wide, ending at 0.89. Their bottoms
  // sit at 0.92, just above the base line at 0.96.
  const std::array<qreal, 3> heights = {0.38, 0.62, 0.86};
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const qreal left = 0.1 + static_cast<qreal>(i) * 0.29;
    p.drawRoundedRect(QRectF(at(b, left, 0.92 - heights[i]), at(b, left + 0.21, 0.92)),
                      b.width() * 0.03, b.width() * 0.03);
  }
  p.setPen(pen);
  p.drawLine(at(b, 0.02, 0.96), at(b, 0.98, 0.96));
}

// A line that climbs and dips over an axis, its points marked.
void glyphTrend(QPainter& p, const QRectF& b, const QPen& pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawLine(at(b, 0.04, 0.06), at(b, 0.04, 0.94));
  p.drawLine(at(b, 0.04, 0.94), at(b, 0.98, 0.94));
  const std::array<QPointF, 4> points = {at(b, 0.18, 0.72), at(b, 0.42, 0.44), at(b, 0.64, 0.58),
                                         at(b, 0.88, 0.18)};
  QPainterPath trend;
  trend.moveTo(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i)
    trend.lineTo(points[i]);
  p.drawPath(trend);
  p.setBrush(pen.color());
  const qreal r = b.width() * 0.07;
  for (const QPointF& point : points)
    p.drawEllipse(point, r, r);
}

void glyphDoor(QPainter& p, const QRectF& b, const QPen& pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath frame;
  // The frame is left open on the right between 0.30 and 0.70, where the arrow leaves the door.
  frame.moveTo(at(b, 0.56, 0.30));
  frame.lineTo(at(b, 0.56, 0.06));
  frame.lineTo(at(b, 0.06, 0.06));
  frame.lineTo(at(b, 0.06, 0.94));
  frame.lineTo(at(b, 0.56, 0.94));
  frame.lineTo(at(b, 0.56, 0.70));
  p.drawPath(frame);
  p.drawLine(at(b, 0.30, 0.50), at(b, 0.90, 0.50));
  QPainterPath head;
  head.moveTo(at(b, 0.74, 0.32));
  head.lineTo(at(b, 0.94, 0.50));
  head.lineTo(at(b, 0.74, 0.68));
  p.drawPath(head);
}

// The arrow runs from the lower right, up and round a curve, then left to a head that points left.
void glyphBack(QPainter& p, const QRectF& b, const QPen& pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath arrow;
  arrow.moveTo(at(b, 0.92, 0.86));
  arrow.lineTo(at(b, 0.92, 0.62));
  arrow.cubicTo(at(b, 0.92, 0.40), at(b, 0.80, 0.34), at(b, 0.60, 0.34));
  arrow.lineTo(at(b, 0.12, 0.34));
  p.drawPath(arrow);
  QPainterPath head;
  head.moveTo(at(b, 0.36, 0.10));
  head.lineTo(at(b, 0.10, 0.34));
  head.lineTo(at(b, 0.36, 0.58));
  p.drawPath(head);
}

void drawIcon(QPainter& p, const QRectF& area, const IconStyle& style, bool hovered,
              const QString& caption) {
  fillTile(p, area, style.accent, hovered);
  const QString word = caption.isEmpty() ? QString::fromLatin1(style.word) : caption;
  const qreal pad = std::min(area.width(), area.height()) * 0.12;
  const QRectF inner = area.adjusted(pad, pad, -pad, -pad);
  QRectF glyph;
  QRectF text;
  // A tile at least 2.2 times as wide as it is high, such as 220 by 80, gets the side-by-side
  // layout.
  if (area.width() >= 2.2 * area.height()) {
    // A wide button: the glyph on the left, the word beside it.
    const qreal side = inner.height();
    glyph = QRectF(inner.left(), inner.top(), side, side);
    text = QRectF(glyph.right() + pad * 0.8, inner.top(), inner.right() - glyph.right() - pad * 0.8,
                  inner.height());
  } else {
    // Otherwise the word takes the bottom 30% of the inner area. The square glyph above it shrinks
    // to leave that band and a small gap.
    const qreal textHeight = inner.height() * 0.30;
    const qreal side = std::min(inner.width(), inner.height() - textHeight - pad * 0.4);
    glyph = QRectF(inner.center().x() - side / 2, inner.top(), side, side);
    text = QRectF(inner.left(), inner.bottom() - textHeight, inner.width(), textHeight);
  }
  QPen pen(Qt::white, std::max(1.5, glyph.width() * 0.085), Qt::SolidLine, Qt::RoundCap,
           Qt::RoundJoin);
  // Exactly one of these names matches for each known name other than "welcome", so each icon gets
  // a single glyph.
  if (style.name == "order")
    glyphCart(p, glyph, pen);
  if (style.name == "promo")
    glyphStar(p, glyph, pen);
  if (style.name == "compare")
    glyphBars(p, glyph, pen);
  if (style.name == "exit")
    glyphDoor(p, glyph, pen);
  if (style.name == "back")
    glyphBack(p, glyph, pen);
  if (style.name == "progress")
    glyphTrend(p, glyph, pen);
  // A word with an accelerator mark ("&Progress") shows its letter underlined.
  QString shown = word;
  // A doubled "&&" is parked as \x01 while single accelerator marks are removed, then restored as
  // one "&". The text measured for the font then matches what TextShowMnemonic shows. drawText
  // still gets the original word, so its accelerator letter is underlined.
  shown.replace(QLatin1String("&&"), QLatin1String("\x01"));
  shown.remove(QLatin1Char('&'));
  shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  // The font may take at most 78% of the text band's height.
  p.setFont(fittedFont(shown, text.height() * 0.78, text.width()));
  p.setPen(Qt::white);
  p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, word);
}

// The start picture: an open book on a deep blue tile, and a Start pill below it.
void drawWelcome(QPainter& p, const QRectF& area, bool hovered) {
  const QColor blue(0x25, 0x5e, 0x9c);
  fillTile(p, area, blue, hovered);
  const qreal w = area.width();
  const qreal h = area.height();
  // The book fills the upper part of the tile (14% to 60% of its height), leaving room for the
  // pill from 68% to 86%.
  const QRectF book(area.left() + w * 0.14, area.top() + h * 0.14, w * 0.72, h * 0.46);
  // The two pages, curving up from the spine.
  const QColor paper(0xfb, 0xf8, 0xef);
  p.setPen(QPen(QColor(0x1b, 0x3f, 0x68), std::max(1.0, w * 0.012)));
  p.setBrush(paper);
  for (int side = 0; side < 2; ++side) {
    // sign mirrors the same path about the spine: side 0 draws the left page and side 1 the right.
    const qreal sign = side == 0 ? -1 : 1;
    const QPointF spineTop = at(book, 0.5, 0.12);
    const QPointF spineBottom = at(book, 0.5, 1.0);
    QPainterPath page;
    page.moveTo(spineBottom);
    page.lineTo(spineTop);
    page.cubicTo(at(book, 0.5 + sign * 0.16, -0.02), at(book, 0.5 + sign * 0.34, -0.02),
                 at(book, 0.5 + sign * 0.5, 0.06));
    page.lineTo(at(book, 0.5 + sign * 0.5, 0.92));
    page.cubicTo(at(book, 0.5 + sign * 0.34, 0.84), at(book, 0.5 + sign * 0.16, 0.84), spineBottom);
    p.drawPath(page);
    // Lines of text on the page.
    p.save();
    p.setPen(QPen(QColor(0x9a, 0xaf, 0xc7), std::max(1.0, w * 0.014), Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 5; ++line) {
      const qreal y = 0.26 + line * 0.13;
      const qreal from = 0.5 + sign * 0.09;
      // The last of the five text lines stops shorter, as the end of a paragraph.
      const qreal to = 0.5 + sign * (line == 4 ? 0.30 : 0.42);
      p.drawLine(at(book, from, y), at(book, to, y));
    }
    p.restore();
  }
  // The pill.
  const QRectF pill(area.left() + w * 0.22, area.top() + h * 0.68, w * 0.56, h * 0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(hovered ? QColor(0xff, 0xd2, 0x4a) : QColor(0xf6, 0xc3, 0x2b));
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  const QString word = QStringLiteral("Start");
  const qreal arrow = pill.height() * 0.42;
  const QFont font = fittedFont(word, pill.height() * 0.62, pill.width() * 0.62);
  const qreal textWidth = QFontMetricsF(font).horizontalAdvance(word);
  const qreal gap = pill.height() * 0.22;
  // The word, the gap and the arrow are centred as one group, so the pair sits in the middle of
  // the pill.
  const qreal left = pill.center().x() - (textWidth + gap + arrow) / 2;
  p.setFont(font);
  p.setPen(QColor(0x1b, 0x3f, 0x68));
  p.drawText(QRectF(left, pill.top(), textWidth + 1, pill.height()),
             Qt::AlignVCenter | Qt::AlignLeft, word);
  QPolygonF triangle;
  const qreal ax = left + textWidth + gap;
  const qreal cy = pill.center().y();
  triangle << QPointF(ax, cy - arrow / 2) << QPointF(ax + arrow * 0.85, cy)
           << QPointF(ax, cy + arrow / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1b, 0x3f, 0x68));
  p.drawPolygon(triangle);
}

void drawUnknown(QPainter& p, const QRectF& area, std::string_view name) {
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.0, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
  // The label font is at most 12 pixels, or 30% of the area's height if less; wordFont still keeps
  // it at 6 or more.
  p.setFont(wordFont(std::min(12.0, area.height() * 0.3)));
  p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
             QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

// A linear search of kNames.
bool knownPicture(std::string_view name) {
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// "welcome" shows "Start", the other known names show their default word, and an unknown name
// shows the name itself.
QString pictureWord(std::string_view name) {
  if (name == "welcome")
    return QStringLiteral("Start");
  if (knownPicture(name))
    return QString::fromLatin1(iconStyle(name).word);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void drawPicture(QPainter& painter, const QRectF& area, std::string_view name, bool enabled,
                 bool hovered, const QString& word) {
  // Areas under 2 pixels in either direction, and empty names, draw nothing at all.
  if (area.width() < 2 || area.height() < 2 || name.empty())
    return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // A disabled picture is drawn at 45% opacity and never in its hovered colours.
  if (!enabled)
    painter.setOpacity(0.45);
  if (name == "welcome") {
    drawWelcome(painter, area, hovered && enabled);
  } else if (knownPicture(name)) {
    drawIcon(painter, area, iconStyle(name), hovered && enabled, word);
  } else {
    drawUnknown(painter, area, name);
  }
  painter.restore();
}

} // namespace front
