// The charts of a screen (ui/chart.h) drawn with Qt Charts inside the picture box each names,
// and each chart's table in a table widget a screen reader walks cell by cell, read with its
// column headers. Both fill their picture box, so they follow the window's geometry, scale and
// zoom; their fonts are sized from the picture box's font.
#pragma once

#include "ui/chart.h"
#include "ui/form.h"

#include <QChartView>
#include <QFont>
#include <QTableWidget>
#include <filesystem>
#include <string>

namespace front {

class FormWindow;

/// A chart on a screen. It takes no focus: its table says the same to the keyboard.
class ChartPanel : public QChartView {
  Q_OBJECT
public:
  explicit ChartPanel(QWidget* parent);
  /// Draws `chart` (without its title, which the screen shows above it) in fonts sized from
  /// `font`; nothing is rebuilt when neither changed.
  void showChart(const ui::Chart& chart, const QFont& font);
  const ui::Chart& shownChart() const { return chart_; }

private:
  ui::Chart chart_;
  QFont font_;
  bool built_ = false;
};

/// The table of a chart: read-only cells, a header per column, the arrow keys move among the
/// cells and Tab leaves it.
class ChartTable : public QTableWidget {
  Q_OBJECT
public:
  explicit ChartTable(QWidget* parent);
  void showTable(const ui::Chart& chart);

private:
  ui::Chart chart_;
  bool built_ = false;
};

/// Brings the charts and tables of `window` up to date with the charts `form` shows.
void syncCharts(FormWindow& window, const ui::Form& form);

/// A Qt Charts chart for `chart`: categories or a number axis along the bottom, the value axes
/// with their titles, the series in their colours and marker shapes, the legend below;
/// `withTitle` puts the title on top. Texts are sized from `font`. The caller owns it.
QChart* makeChart(const ui::Chart& chart, const QFont& font, bool withTitle);

/// Draws `chart` alone, title and all, into the PNG file `file` (written whole, atomically).
/// Needs a QApplication. False with the reason in `error` when the file cannot be written.
bool saveChartPng(const ui::Chart& chart, const std::filesystem::path& file, std::string& error);

} // namespace front
