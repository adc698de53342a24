// The charts of a screen (ui/chart.h) drawn with Qt Charts (through the extras library, see
// extras.h) inside the picture box each names,
// and each chart's table in a table widget a screen reader walks cell by cell, read with its
// column headers. Both fill their picture box, so they follow the window's geometry, scale and
// zoom; their fonts are sized from the picture box's font.
#pragma once

#include "ui/chart.h"
#include "ui/form.h"

#include <QFont>
#include <QTableWidget>
#include <filesystem>
#include <string>

namespace front {

class FormWindow;

/// The table of a chart: read-only cells, a header per column, the arrow keys move among the
/// cells and Tab leaves it.
class ChartTable : public QTableWidget {
  Q_OBJECT
public:
  explicit ChartTable(QWidget* parent);
  void showTable(const ui::Chart& chart);

protected:
  /// A new font (the zoom changed) sizes the columns and rows to the texts again.
  void changeEvent(QEvent* event) override;

private:
  void fitToTexts();
  ui::Chart chart_;
  bool built_ = false;
};

/// Brings the charts and tables of `window` up to date with the charts `form` shows.
void syncCharts(FormWindow& window, const ui::Form& form);

/// Draws `chart` alone, title and all, into the PNG file `file` (written whole, atomically):
/// 960 x 600, drawn at twice the pixels. Needs a QApplication. False with the reason in `error`
/// when the file cannot be written.
bool saveChartPng(const ui::Chart& chart, const std::filesystem::path& file, std::string& error);

} // namespace front
