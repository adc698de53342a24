// What the front end draws with Qt Charts and asks with Qt Network lives in a library of its own
// (korvat-extras), loaded the first time a chart is drawn or the results server is asked for:
// loading those Qt libraries costs a start a quarter of its time, and most starts need neither.
// The library holds only Qt code; what it needs of the program comes through ExtrasHelpers.
#pragma once

#include "ui/chart.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace front {

/// The program's own conversions, handed to the library when it is loaded.
struct ExtrasHelpers {
  QString (*displayText)(std::string_view bytes);
  QColor (*colourOf)(ui::Colour colour, const QPalette& palette);
};

class Extras {
public:
  virtual ~Extras() = default;
  /// A new widget that draws a chart (a QChartView) inside `parent`; it takes no focus, since
  /// the chart's table says the same to the keyboard.
  virtual QWidget* newChartPanel(QWidget* parent) const = 0;
  /// Draws `chart` (without its title, which the screen shows above it) in `panel`, one made
  /// by newChartPanel, in fonts sized from `font`; nothing is rebuilt when neither changed.
  virtual void showChart(QWidget* panel, const ui::Chart& chart, const QFont& font) const = 0;
  /// `chart` alone, title and all, as a PNG file's bytes: 960 x 600 drawn at twice the
  /// pixels, a picture a report or a message can carry. Empty when it could not be drawn.
  /// Needs a QApplication.
  virtual QByteArray chartPng(const ui::Chart& chart, const QFont& font) const = 0;
  /// Whether something accepts a TCP connection on `host`:`port` within `milliseconds`.
  virtual bool accepts(const QString& host, int port, int milliseconds) const = 0;
  /// The body of GET `target` from `host`:`port` (HTTP/1.1, Host naming that address) when it
  /// answers 200 within `milliseconds`; empty otherwise. At most 64 KiB is read.
  virtual QByteArray get(const QString& host, int port, const QByteArray& target,
                         int milliseconds) const = 0;
};

/// The name of the widgets newChartPanel makes, which is how the screens find them again.
inline constexpr const char* kChartPanelName = "korvatChartPanel";

/// The library's extras, loaded on first use; null when it cannot be loaded, the reason then
/// said once on standard error and kept in extrasProblem().
const Extras* extras();
/// Why the library could not be loaded; empty while it could.
const std::string& extrasProblem();

} // namespace front

/// The library's one entry point, looked up by this name.
extern "C" {
using KorvatExtrasEntry = const front::Extras* (*)(const front::ExtrasHelpers* helpers);
}
