#include "front/qt/chart_view.h"

#include "data/table.h"
#include "front/qt/form_window.h"
#include "front/qt/look.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <set>

namespace front {

namespace {

QColor qColour(ui::Colour c) {
  return colourOf(c, QPalette());
}

QFont sized(const QFont& base, double factor, bool bold) {
  QFont f = base;
  const int pixels = base.pixelSize() > 0 ? base.pixelSize() : 12;
  f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels * factor))));
  f.setBold(bold);
  f.setUnderline(false);
  f.setStrikeOut(false);
  return f;
}

QString twoLines(const QString& label) {
  if (label.size() < 14)
    return label;
  const qsizetype middle = label.size() / 2;
  qsizetype best = -1;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] == QLatin1Char(' ') &&
        (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
      best = i;
  }
  if (best < 0)
    return label;
  return label.left(best) + QStringLiteral("<br>") + label.mid(best + 1);
}

QValueAxis* valueAxis(const ui::ChartAxis& a, const QFont& font) {
  auto* axis = new QValueAxis;
  axis->setRange(a.min, a.max);
  // Labels at whole steps from the lower end, however wide the chart is drawn.
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(a.min);
  axis->setTickInterval(a.step > 0 ? a.step : 1);
  axis->setLabelFormat("%d");
  axis->setTitleText(displayText(a.title));
  axis->setTitleFont(sized(font, 1.0, true));
  axis->setLabelsFont(sized(font, 1.0, false));
  axis->setMinorTickCount(0);
  return axis;
}

QScatterSeries::MarkerShape shapeOf(ui::ChartSeries::Marker marker) {
  switch (marker) {
  case ui::ChartSeries::Marker::None:
  case ui::ChartSeries::Marker::Circle:
    return QScatterSeries::MarkerShapeCircle;
  case ui::ChartSeries::Marker::Square:
    return QScatterSeries::MarkerShapeRectangle;
  case ui::ChartSeries::Marker::Diamond:
    return QScatterSeries::MarkerShapeRotatedRectangle;
  case ui::ChartSeries::Marker::Triangle:
    return QScatterSeries::MarkerShapeTriangle;
  case ui::ChartSeries::Marker::Star:
    return QScatterSeries::MarkerShapeStar;
  }
  return QScatterSeries::MarkerShapeCircle;
}

QXYSeries* xySeries(const ui::ChartSeries& s, const QFont& font) {
  const QColor colour = qColour(s.colour);
  const qreal unit = std::max(6, font.pixelSize());
  QXYSeries* series = nullptr;
  if (s.kind == ui::ChartSeries::Kind::Points) {
    auto* points = new QScatterSeries;
    points->setMarkerShape(shapeOf(s.marker));
    points->setMarkerSize(unit * 0.95);
    points->setColor(colour);
    // A dark edge keeps light markers (the yellow, the sky blue) apart from the white.
    points->setBorderColor(colour.darker(160));
    series = points;
  } else {
    auto* line = new QLineSeries;
    QPen pen(colour);
    pen.setWidthF(std::max(1.5, unit / 6));
    pen.setStyle(s.dashed ? Qt::DashLine : Qt::SolidLine);
    line->setPen(pen);
    if (s.marker != ui::ChartSeries::Marker::None) {
      line->setPointsVisible(true);
      line->setMarkerSize(unit * 0.55);
    }
    series = line;
  }
  series->setName(displayText(s.name));
  for (const ui::ChartPoint& p : s.points)
    series->append(p.x, p.y);
  return series;
}

} // namespace

QChart* makeChart(const ui::Chart& c, const QFont& font, bool withTitle) {
  auto* chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(2, 2, 2, 2));
  if (withTitle) {
    chart->setTitle(displayText(c.title));
    chart->setTitleFont(sized(font, 1.25, true));
  }
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->legend()->setFont(sized(font, 0.92, false));

  QAbstractAxis* axisX = nullptr;
  if (!c.categories.empty()) {
    auto* categories = new QBarCategoryAxis;
    // Axis labels are rich text: a long name breaks at its middle blank instead of being cut.
    for (const std::string& name : c.categories)
      categories->append(twoLines(displayText(name).toHtmlEscaped()));
    categories->setTruncateLabels(false);
    categories->setLabelsFont(sized(font, 1.0, false));
    axisX = categories;
  } else {
    axisX = valueAxis(c.x, font);
  }
  chart->addAxis(axisX, Qt::AlignBottom);
  QValueAxis* axisY = valueAxis(c.y, font);
  chart->addAxis(axisY, Qt::AlignLeft);
  QValueAxis* axisRight = nullptr;
  if (!c.yRight.title.empty()) {
    axisRight = valueAxis(c.yRight, font);
    chart->addAxis(axisRight, Qt::AlignRight);
  }
  auto attach = [&](QAbstractSeries* series, bool right) {
    chart->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(right && axisRight ? axisRight : axisY);
  };

  // The bars of every Bars series stand side by side in each category.
  QBarSeries* bars = nullptr;
  bool barsRight = false;
  for (const ui::ChartSeries& s : c.series) {
    if (s.kind != ui::ChartSeries::Kind::Bars)
      continue;
    if (!bars) {
      bars = new QBarSeries;
      barsRight = s.rightAxis;
    }
    auto* set = new QBarSet(displayText(s.name));
    QList<qreal> values(static_cast<qsizetype>(c.categories.size()), 0.0);
    for (const ui::ChartPoint& p : s.points) {
      const auto at = static_cast<qsizetype>(std::lround(p.x));
      if (at >= 0 && at < values.size())
        values[at] = p.y;
    }
    set->append(values);
    set->setColor(qColour(s.colour));
    set->setBorderColor(qColour(s.colour).darker(130));
    bars->append(set);
  }
  if (bars)
    attach(bars, barsRight);
  for (const ui::ChartSeries& s : c.series) {
    if (s.kind != ui::ChartSeries::Kind::Bars)
      attach(xySeries(s, font), s.rightAxis);
  }
  // The legend shows each series as it is drawn: a filled box for bars, the line (dashed or
  // not) for a line, the marker's shape for points.
  for (QLegendMarker* marker : chart->legend()->markers()) {
    marker->setShape(marker->type() == QLegendMarker::LegendMarkerTypeBar
                         ? QLegend::MarkerShapeRectangle
                         : QLegend::MarkerShapeFromSeries);
  }
  return chart;
}

ChartPanel::ChartPanel(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
}

void ChartPanel::showChart(const ui::Chart& chart, const QFont& font) {
  if (built_ && chart == chart_ && font == font_)
    return;
  built_ = true;
  chart_ = chart;
  font_ = font;
  QChart* old = this->chart();
  setChart(makeChart(chart, font, false));
  // The view hands the old chart back to us.
  delete old;
  setAccessibleName(displayText(chart.title));
  setAccessibleDescription(displayText(chart.description) +
                           QStringLiteral(" The table below holds the same numbers."));
}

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
    for (int col = 0; col < columnCount() && col < static_cast<int>(row.size()); ++col)
      setItem(r, col, new QTableWidgetItem(displayText(row[static_cast<std::size_t>(col)])));
  }
  // Columns as wide as their texts, the last one taking what is left; the stretch is set
  // afresh, since sizing to the texts undoes it for a table built again.
  horizontalHeader()->setStretchLastSection(false);
  resizeColumnsToContents();
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // The first cell is where the arrow keys start; nothing is selected before they move.
  if (rowCount() > 0 && columnCount() > 0)
    setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  setAccessibleName(QStringLiteral("Table: ") + displayText(chart.title));
  setAccessibleDescription(displayText(chart.description));
}

namespace {

// The panel of type T that fills `host`, made when there is none.
template <class T> T* panelIn(QWidget* host) {
  if (auto* existing = host->findChild<T*>(QString(), Qt::FindDirectChildrenOnly))
    return existing;
  auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
  if (!layout) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  auto* panel = new T(host);
  layout->addWidget(panel);
  panel->show();
  return panel;
}

template <class T> void dropUnused(FormWindow& window, const std::set<QWidget*>& used) {
  for (T* panel : window.findChildren<T*>()) {
    if (used.contains(panel))
      continue;
    panel->hide();
    panel->setParent(nullptr);
    panel->deleteLater();
  }
}

} // namespace

void syncCharts(FormWindow& window, const ui::Form& form) {
  std::set<QWidget*> used;
  for (const ui::Chart& chart : form.charts()) {
    if (chart.control.empty())
      continue;
    if (QWidget* host = window.widgetFor(chart.control)) {
      auto* panel = panelIn<ChartPanel>(host);
      panel->showChart(chart, host->font());
      used.insert(panel);
    }
    if (QWidget* host =
            chart.tableControl.empty() ? nullptr : window.widgetFor(chart.tableControl)) {
      auto* table = panelIn<ChartTable>(host);
      table->showTable(chart);
      used.insert(table);
    }
  }
  dropUnused<ChartPanel>(window, used);
  dropUnused<ChartTable>(window, used);
}

bool saveChartPng(const ui::Chart& chart, const std::filesystem::path& file, std::string& error) {
  // A picture a report or a message can carry: 960 x 600, drawn at twice the pixels.
  constexpr int kWidth = 960;
  constexpr int kHeight = 600;
  constexpr qreal kScale = 2;
  QFont font;
  font.setFamilies({"Arial", "Liberation Sans", "Nimbus Sans", "Helvetica", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(14);
  QChartView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.setRenderHint(QPainter::Antialiasing);
  view.setFrameShape(QFrame::NoFrame);
  view.setBackgroundBrush(Qt::white);
  // The view lets go of the chart it was made with rather than deleting it.
  QChart* initial = view.chart();
  view.setChart(makeChart(chart, font, true));
  delete initial;
  view.resize(kWidth, kHeight);
  view.show();
  QCoreApplication::sendPostedEvents();
  QImage image(QSize(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kScale);
  image.fill(Qt::white);
  view.QWidget::render(&image);
  view.hide();
  image.setDevicePixelRatio(1);

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    error = "the chart " + chart.id + " could not be drawn";
    return false;
  }
  try {
    data::writeFileAtomic(
        file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const data::DataError& e) {
    error = e.what();
    return false;
  }
  return true;
}

} // namespace front
