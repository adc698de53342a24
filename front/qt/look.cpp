#include "front/qt/look.h"

#include "data/code_page.h"
#include "ui/platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QProxyStyle>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace front {

int toPixels(int twips, qreal zoom) {
  return static_cast<int>(std::lround(static_cast<double>(twips) * zoom / kTwipsPerPixel));
}

QRect toPixels(int left, int top, int width, int height, qreal zoom) {
  const int x = toPixels(left, zoom);
  const int y = toPixels(top, zoom);
  return QRect(x, y, std::max(0, toPixels(left + width, zoom) - x),
               std::max(0, toPixels(top + height, zoom) - y));
}

qreal tabStopPixels(qreal zoom) {
  // Half an inch, as the screens were laid out, widened by the eighth or so the fonts here
  // are wider than the design's: the summary's list keeps a time ("01: 12:01") in its column.
  return 56 * zoom;
}

namespace {
// The system colours of the desktop the screens were designed for, by index, as roles of a
// Qt palette. Active border (10) has no role of its own: a neutral tone between the button
// face and its shadow marks a button that is not the next to press.
QColor systemColourOf(int index, const QPalette& p) {
  switch (index) {
  case 0:
    return p.color(QPalette::Button); // scroll bar
  case 1:
    return p.color(QPalette::Dark); // desktop
  case 2:
    return p.color(QPalette::Highlight); // active caption
  case 3:
    return p.color(QPalette::Mid); // inactive caption
  case 4:
    return p.color(QPalette::Base); // menu
  case 5:
    return p.color(QPalette::Base); // window background
  case 6:
    return p.color(QPalette::Shadow); // window frame
  case 7:
    return p.color(QPalette::Text); // menu text
  case 8:
    return p.color(QPalette::Text); // window text
  case 9:
    return p.color(QPalette::HighlightedText); // caption text
  case 10: {                                   // active border
    const QColor a = p.color(QPalette::Button);
    const QColor b = p.color(QPalette::Mid);
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
  }
  case 11:
    return p.color(QPalette::Midlight); // inactive border
  case 12:
    return p.color(QPalette::Mid); // application workspace
  case 13:
    return p.color(QPalette::Highlight); // highlight
  case 14:
    return p.color(QPalette::HighlightedText); // highlighted text
  case 15:
    return p.color(QPalette::Button); // button face
  case 16:
    return p.color(QPalette::Dark); // button shadow
  case 17:
    return p.color(QPalette::Disabled, QPalette::Text); // grey text
  case 18:
    return p.color(QPalette::ButtonText); // button text
  case 19:
    return p.color(QPalette::Disabled, QPalette::WindowText); // inactive caption text
  case 20:
    return p.color(QPalette::Light); // button highlight
  case 21:
    return p.color(QPalette::Shadow); // 3D dark shadow
  case 22:
    return p.color(QPalette::Midlight); // 3D light
  case 23:
    return p.color(QPalette::ToolTipText); // tool tip text
  case 24:
    return p.color(QPalette::ToolTipBase); // tool tip background
  default:
    return p.color(QPalette::Button);
  }
}
} // namespace

QColor colourOf(ui::Colour colour, const QPalette& palette) {
  if (ui::isSystemColour(colour)) {
    return systemColourOf(static_cast<int>(colour & 0xFFFFu), palette);
  }
  return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                static_cast<int>((colour >> 16) & 0xFFu));
}

QStringList availableFamilies(const QStringList& families) {
  // The installed families, once: the font database does not change while the program runs.
  static const QSet<QString> installed = [] {
    QSet<QString> names;
    for (const QString& family : QFontDatabase::families())
      names.insert(family.toCaseFolded());
    return names;
  }();
  QStringList found;
  for (const QString& family : families) {
    if (installed.contains(family.toCaseFolded()))
      found << family;
  }
  return found.isEmpty() ? families : found;
}

QFont fontOf(const ui::Control& control, qreal zoom) {
  // The faces the screens name, with metric look-alikes that Linux desktops carry; an empty
  // name is the designer's default face, a narrow sans serif.
  QStringList families;
  const QString name = QString::fromStdString(control.fontName());
  if (!name.isEmpty() && name.compare("MS Sans Serif", Qt::CaseInsensitive) != 0) {
    families << name;
  }
  if (name.compare("Verdana", Qt::CaseInsensitive) == 0)
    families << "DejaVu Sans";
  if (name.contains("Times", Qt::CaseInsensitive)) {
    families << "Liberation Serif"
             << "Nimbus Roman"
             << "DejaVu Serif";
  }
  families << "Arial"
           << "Liberation Sans"
           << "Nimbus Sans"
           << "Helvetica"
           << "DejaVu Sans";
  QFont font;
  font.setFamilies(availableFamilies(families));
  font.setStyleHint(name.contains("Times", Qt::CaseInsensitive) ? QFont::Serif : QFont::SansSerif);
  const int points = control.fontSize() > 0 ? control.fontSize() : 8;
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0 * zoom))));
  font.setBold(control.bold());
  font.setUnderline(control.underline());
  font.setStrikeOut(control.strikethrough());
  return font;
}

QString displayText(std::string_view bytes) {
  QString text = QString::fromStdString(data::cp1252ToUtf8(bytes));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QString singleLineText(std::string_view bytes) {
  QString text = displayText(bytes);
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

QColor selectedRowColour() {
  return QColor(31, 95, 160);
}
QColor selectedRowTextColour() {
  return QColor(Qt::white);
}
QColor readyRingColour() {
  return QColor(150, 100, 0);
}

double contrastRatio(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

qreal zoomOf(const QWidget* widget) {
  if (!widget)
    return 1;
  const QVariant zoom = widget->window()->property(kZoomProperty);
  return zoom.isValid() ? std::max<qreal>(zoom.toReal(), 0.25) : 1;
}

// Fusion, with a scroll bar thumb dark enough to find against its track (about 4:1) and
// scroll bars that grow with the zoom like everything else.
class ProgramStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_ScrollBarExtent || metric == PM_ScrollBarSliderMin)
      return static_cast<int>(std::lround(value * zoomOf(widget)));
    return value;
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || bar->minimum == bar->maximum)
      return;
    const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    if (thumb.isEmpty())
      return;
    const bool enabled = (bar->state & State_Enabled) != 0;
    const bool pressed =
        (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool hovered =
        (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
    QColor colour = enabled ? QColor(112, 112, 112) : QColor(170, 170, 170);
    if (enabled && (pressed || hovered))
      colour = pressed ? QColor(64, 64, 64) : QColor(88, 88, 88);
    const int inset =
        std::max(1, (bar->orientation == Qt::Vertical ? thumb.width() : thumb.height()) / 6);
    const QRect body = bar->orientation == Qt::Vertical ? thumb.adjusted(inset, 1, -inset, -1)
                                                        : thumb.adjusted(1, inset, -1, -inset);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    const qreal radius = std::min(body.width(), body.height()) / 2.0;
    painter->drawRoundedRect(QRectF(body), radius, radius);
    painter->restore();
  }
};

} // namespace

void applyLook(QApplication& application) {
  if (QStyle* fusion = QStyleFactory::create("Fusion")) {
    auto* style = new ProgramStyle(fusion);
    application.setStyle(style);
    application.setPalette(style->standardPalette());
  }
}

} // namespace front
