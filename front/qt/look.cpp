#include "front/qt/look.h"

#include "ui/platform.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>

namespace front {

int toPixels(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect toPixels(int left, int top, int width, int height) {
  const int x = toPixels(left);
  const int y = toPixels(top);
  return QRect(x, y, std::max(0, toPixels(left + width) - x),
               std::max(0, toPixels(top + height) - y));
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

QFont fontOf(const ui::Control& control) {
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
  font.setFamilies(families);
  font.setStyleHint(name.contains("Times", Qt::CaseInsensitive) ? QFont::Serif : QFont::SansSerif);
  const int points = control.fontSize() > 0 ? control.fontSize() : 8;
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setBold(control.bold());
  font.setUnderline(control.underline());
  font.setStrikeOut(control.strikethrough());
  return font;
}

QString displayText(std::string_view bytes) {
  QString text = QString::fromStdString(ui::cp1252ToUtf8(bytes));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QString singleLineText(std::string_view bytes) {
  QString text = displayText(bytes);
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

void applyLook(QApplication& application) {
  if (QStyle* fusion = QStyleFactory::create("Fusion")) {
    application.setStyle(fusion);
    application.setPalette(fusion->standardPalette());
  }
}

} // namespace front
