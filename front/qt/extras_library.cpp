// korvat-extras: the library the program loads the first time it draws a chart or asks for the
// results server (see extras.h). Only Qt code: Qt Charts, Qt Network and the widgets.
#include "front/qt/extras.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTcpSocket>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace front {

namespace {

/// The program's conversions, set once when the program loads the library.
ExtrasHelpers helpers{};

QString displayText(std::string_view bytes) {
  // helpers holds null pointers until korvat_extras copies the program's functions in, so this and
  // qColour work only after that call.
  return helpers.displayText(bytes);
}

QColor qColour(ui::Colour c) {
  // Colours resolve against a default QPalette, not against any widget's palette.
  return helpers.colourOf(c, QPalette());
}

QFont sized(const QFont& base, double factor, bool bold) {
  QFont f = base;
  // A font sized in points reports no pixel size and counts as 12 pixels. The result is rounded
  // and kept at least 6: 14 pixels at 1.25 gives 17.5, rounded to 18; 6 at 0.92 gives 5.52, raised
  // to 6.
  const int pixels = base.pixelSize() > 0 ? base.pixelSize() : 12;
  f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels * factor))));
  f.setBold(bold);
  f.setUnderline(false);
  f.setStrikeOut(false);
  return f;
}

QString twoLines(const QString& label) {
  // Labels under 14 characters stay as they are. Otherwise the blank nearest the middle becomes a
  // line break, the earlier one on a tie. "Average of all tests" has 20 characters, middle 10,
  // blanks at 7, 10 and 14, so it becomes "Average of<br>all tests". A label without a blank is
  // kept whole.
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
  // A step of zero or less is drawn as 1; labels are whole numbers.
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
  // A points series with no marker still needs a shape, and draws circles.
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

QChart* makeChart(const ui::Chart& c, const QFont& font, bool withTitle) {
  // Returns a new chart; the view it is set on takes it over.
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
  // Categories make the x axis a category axis for the bars; without them x is a value axis built
  // from c.x.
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
  // A right axis exists only when it has a title; series meant for it otherwise go on the left
  // axis.
  if (!c.yRight.title.empty()) {
    axisRight = valueAxis(c.yRight, font);
    chart->addAxis(axisRight, Qt::AlignRight);
  }
  auto attach = [&](QAbstractSeries* series, bool right) {
    // The series must be in the chart before an axis can be attached to it.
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
      // All Bars series share one bar series, on the side the first of them names.
      barsRight = s.rightAxis;
    }
    auto* set = new QBarSet(displayText(s.name));
    QList<qreal> values(static_cast<qsizetype>(c.categories.size()), 0.0);
    for (const ui::ChartPoint& p : s.points) {
      // Each point's x is rounded to a category index. An index outside the categories is dropped,
      // and a category with no point stays 0. With three categories, points (0, 5), (2.4, 7) and
      // (3, 9) give 5, 0, 7.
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
    // The legend has markers only for series already in the chart, so this runs after all are
    // added.
    marker->setShape(marker->type() == QLegendMarker::LegendMarkerTypeBar
                         ? QLegend::MarkerShapeRectangle
                         : QLegend::MarkerShapeFromSeries);
  }
  return chart;
}

/// A chart on a screen, with the chart and font it was last drawn for.
class ChartPanel : public QChartView {
public:
  explicit ChartPanel(QWidget* parent) : QChartView(parent) {
    // The name is how syncCharts finds the panel again and tells it from a table.
    setObjectName(kChartPanelName);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
  }

  void showChart(const ui::Chart& chart, const QFont& font) {
    // The whole chart and the font are compared, so any change of series, axes or zoom rebuilds
    // the chart and nothing else does.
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

private:
  ui::Chart chart_;
  QFont font_;
  bool built_ = false;
};

class LoadedExtras : public Extras {
public:
  QWidget* newChartPanel(QWidget* parent) const override { return new ChartPanel(parent); }

  void showChart(QWidget* panel, const ui::Chart& chart, const QFont& font) const override {
    if (auto* p = dynamic_cast<ChartPanel*>(panel))
      p->showChart(chart, font);
  }

  QByteArray chartPng(const ui::Chart& chart, const QFont& font) const override {
    constexpr int kWidth = 960;
    constexpr int kHeight = 600;
    constexpr qreal kScale = 2;
    QChartView view;
    // show() then lays the view out without a window on screen; sendPostedEvents handles the
    // resize and layout before the picture is taken.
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
    // The image holds 1920 by 1200 pixels. With a device pixel ratio of 2, the view renders its
    // 960 by 600 logical size into all of them.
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
    // A failed encoding returns empty bytes, which saveChartPng reports as a chart that could not
    // be drawn.
    if (!image.save(&buffer, "PNG"))
      return {};
    return bytes;
  }

  bool accepts(const QString& host, int port, int milliseconds) const override {
    // Only a literal address is accepted; a host name gives a null address and false, with no name
    // lookup.
    const QHostAddress address(host);
    if (address.isNull())
      return false;
    QTcpSocket socket;
    socket.connectToHost(address, static_cast<quint16>(port));
    const bool ok = socket.waitForConnected(milliseconds);
    socket.abort();
    return ok;
  }

  QByteArray get(const QString& host, int port, const QByteArray& target,
                 int milliseconds) const override {
    const QHostAddress address(host);
    if (address.isNull())
      return {};
    QElapsedTimer clock;
    clock.start();
    // One deadline covers the connection and every read, and each wait gets what is left of it, at
    // least 1 ms. With 2000 ms and a connection taking 1500 ms, the reads share 500 ms.
    const auto left = [&] { return std::max(1, milliseconds - static_cast<int>(clock.elapsed())); };
    QTcpSocket socket;
    socket.connectToHost(address, static_cast<quint16>(port));
    if (!socket.waitForConnected(left()))
      return {};
    // The Host value names the address the request went to; an IPv6 address is bracketed, so ::1
    // on port 8080 gives [::1]:8080.
    const QByteArray hostHeader =
        (address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + host.toLatin1() + "]"
                                                             : host.toLatin1()) +
        ":" + QByteArray::number(port);
    socket.write("GET " + target + " HTTP/1.1\r\nHost: " + hostHeader +
                 "\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    constexpr int kMaxReply = 64 * 1024;
    // Reading stops when the deadline passes or the reply grows past 64 KiB. It also stops when a
    // wait times out, or the peer has closed with nothing left buffered; Connection: close asks it
    // to close after the reply.
    while (clock.elapsed() < milliseconds && reply.size() <= kMaxReply) {
      if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState)
        break;
      if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left()))
        break;
      reply += socket.readAll();
    }
    socket.abort();
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    // Only an HTTP/1.1 status line with 200 is accepted, and a reply over 64 KiB is refused whole
    // rather than cut. The body is what follows the blank line after the headers.
    if (headEnd < 0 || !reply.startsWith("HTTP/1.1 200 ") || reply.size() > kMaxReply)
      return {};
    return reply.mid(headEnd + 4);
  }
};

} // namespace
} // namespace front

extern "C" Q_DECL_EXPORT const front::Extras* korvat_extras(const front::ExtrasHelpers* given) {
  // One instance serves every call and lives as long as the library. Each call copies the given
  // helpers, which must not be null, over the ones kept.
  static const front::LoadedExtras extras;
  front::helpers = *given;
  return &extras;
}
