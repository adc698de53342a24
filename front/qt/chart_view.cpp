/*
 * Puts each chart of a form on screen in two places: a chart panel made by the extras library and
 * a ChartTable, each filling the host widget its control names. syncCharts keeps them current in
 * one pass. For every chart it finds the panel or table already inside the host, or makes one, and
 * has it redraw only if its chart changed, recording it in a set. Once all charts are done, every
 * chart panel or table in the window missing from that set is removed. saveChartPng draws one
 * chart through the same library and writes it to a file.
 */
#include "front/qt/chart_view.h"

#include "data/table.h"
#include "front/qt/extras.h"
#include "front/qt/form_window.h"
#include "front/qt/look.h"

#include <QEvent>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace front {

ChartTable::ChartTable(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Tab goes on to the next control; the arrow keys walk the cells.
  setTabKeyNavigation(false);
  setFocusPolicy(Qt::StrongFocus);
  setAlternatingRowColors(true);
  setWordWrap(false);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setHighlightSections(false);
}

void ChartTable::showTable(const ui::Chart& chart) {
  // Only the table, title and description decide a rebuild, since they are all the widget shows;
  // other changes to the chart leave it alone. built_ makes the first call build even when the
  // chart equals the default-constructed chart_.
  if (built_ && chart.table == chart_.table && chart.title == chart_.title &&
      chart.description == chart_.description) {
    return;
  }
  built_ = true;
  chart_ = chart;
  const ui::ChartTable& t = chart.table;
  clear();
  setColumnCount(static_cast<int>(t.columns.size()));
  setRowCount(static_cast<int>(t.rows.size()));
  QStringList headers;
  for (const std::string& column : t.columns)
    headers << displayText(column);
  setHorizontalHeaderLabels(headers);
  for (int r = 0; r < rowCount(); ++r) {
    const auto& row = t.rows[static_cast<std::size_t>(r)];
    // A short row leaves its last cells empty and a long one loses its extra values: with three
    // columns, a row of two leaves the third cell blank and a row of four drops the fourth.
    for (int col = 0; col < columnCount() && col < static_cast<int>(row.size()); ++col)
      setItem(r, col, new QTableWidgetItem(displayText(row[static_cast<std::size_t>(col)])));
  }
  // Sizing runs after the items are in, because it measures their texts.
  fitToTexts();
  // The first cell is where the arrow keys start; nothing is selected before they move.
  if (rowCount() > 0 && columnCount() > 0)
    setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  setAccessibleName(QStringLiteral("Table: ") + displayText(chart.title));
  setAccessibleDescription(displayText(chart.description));
}

void ChartTable::fitToTexts() {
  // Columns as wide as their texts, the last one taking what is left; the stretch is set
  // afresh, since sizing to the texts undoes it for a table built again.
  horizontalHeader()->setStretchLastSection(false);
  resizeColumnsToContents();
  horizontalHeader()->setStretchLastSection(true);
  // Row height follows the current font: its line height plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void ChartTable::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange && built_)
    fitToTexts();
}

namespace {

// The widget that fills `host`: the first direct child `isOne` accepts, made by `make` when
// there is none.
template <class IsOne, class Make> QWidget* panelIn(QWidget* host, IsOne isOne, Make make) {
  // Only direct children count, so a table or panel nested deeper is not taken for this host's
  // own.
  for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (isOne(child))
      return child;
  }
  // A host without a vertical box layout gets one with no margins, so the new panel fills it.
  auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
  if (!layout) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  QWidget* panel = make(host);
  layout->addWidget(panel);
  panel->show();
  return panel;
}

bool isChartPanel(const QWidget* w) {
  return w->objectName() == QLatin1String(kChartPanelName);
}

bool isChartTable(const QWidget* w) {
  return qobject_cast<const ChartTable*>(w) != nullptr;
}

template <class IsOne>
void dropUnused(FormWindow& window, const std::set<QWidget*>& used, IsOne isOne) {
  for (QWidget* panel : window.findChildren<QWidget*>()) {
    if (!isOne(panel) || used.contains(panel))
      continue;
    panel->hide();
    // Taking the parent away removes the widget from its host's layout and from the window's
    // children at once. The widget itself is deleted later by the event loop, outside whatever
    // event is being handled.
    panel->setParent(nullptr);
    panel->deleteLater();
  }
}

} // namespace

void syncCharts(FormWindow& window, const ui::Form& form) {
  std::set<QWidget*> used;
  for (const ui::Chart& chart : form.charts()) {
    // A chart without a control gets neither a chart panel nor a table, even when it names a table
    // control.
    if (chart.control.empty())
      continue;
    // Without the library the tables beside the charts still hold every number.
    if (QWidget* host = window.widgetFor(chart.control); host && extras()) {
      QWidget* panel = panelIn(host, isChartPanel,
                               [&](QWidget* parent) { return extras()->newChartPanel(parent); });
      extras()->showChart(panel, chart, host->font());
      used.insert(panel);
    }
    if (QWidget* host =
            chart.tableControl.empty() ? nullptr : window.widgetFor(chart.tableControl)) {
      auto* table = static_cast<ChartTable*>(
          panelIn(host, isChartTable, [](QWidget* parent) { return new ChartTable(parent); }));
      table->showTable(chart);
      used.insert(table);
    }
  }
  // Runs only after every chart is placed. A panel or table of a chart no longer on the form, or
  // in a host no longer named, is not in `used` and goes.
  dropUnused(window, used, [](const QWidget* w) { return isChartPanel(w) || isChartTable(w); });
}

bool saveChartPng(const ui::Chart& chart, const std::filesystem::path& file, std::string& error) {
  QFont font;
  font.setFamilies(
      availableFamilies({"Arial", "Liberation Sans", "Nimbus Sans", "Helvetica", "DejaVu Sans"}));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(14);
  const Extras* drawing = extras();
  if (!drawing) {
    error = extrasProblem();
    return false;
  }
  const QByteArray bytes = drawing->chartPng(chart, font);
  // An empty result is the library's sign that the chart could not be drawn.
  if (bytes.isEmpty()) {
    error = "the chart " + chart.id + " could not be drawn";
    return false;
  }
  try {
    // A failed write throws DataError; its message becomes the reason and the function returns
    // false.
    data::writeFileAtomic(
        file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const data::DataError& e) {
    error = e.what();
    return false;
  }
  return true;
}

} // namespace front
