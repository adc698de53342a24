// Charts as plain data: what a screen plots (axes, series, colours, markers) and the table that
// says the same in words for a screen reader. The screens build them; the Qt front end draws
// them with Qt Charts and the headless driver prints them.
#pragma once

#include "ui/control.h"

#include <array>
#include <string>
#include <vector>

namespace ui {

/// Colours that stay apart for the common kinds of colour blindness (the Okabe-Ito set), in
/// the order a chart hands them to its series.
inline constexpr std::array<Colour, 8> kChartColours = {
    rgb(0, 114, 178),   // blue
    rgb(230, 159, 0),   // orange
    rgb(0, 158, 115),   // bluish green
    rgb(213, 94, 0),    // vermilion
    rgb(204, 121, 167), // reddish purple
    rgb(86, 180, 233),  // sky blue
    rgb(240, 228, 66),  // yellow
    rgb(0, 0, 0),       // black
};

/// The colour of series number `n` (from 0), taken round the palette.
constexpr Colour chartColour(std::size_t n) {
  return kChartColours[n % kChartColours.size()];
}

struct ChartPoint {
  double x = 0; ///< the category's number from 0 on a chart of categories
  double y = 0;
  bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
  enum class Kind { Bars, Line, Points };
  /// Shapes tell series apart where colours alone would not.
  enum class Marker { None, Circle, Square, Diamond, Triangle, Star };

  std::string name; ///< the legend's text
  Kind kind = Kind::Line;
  Colour colour = kChartColours[0];
  Marker marker = Marker::None;
  bool dashed = false;
  bool rightAxis = false; ///< measured on the right-hand axis
  std::vector<ChartPoint> points;
  bool operator==(const ChartSeries&) const = default;
};

struct ChartAxis {
  std::string title; ///< empty: no such axis
  double min = 0;
  double max = 1;
  double step = 1; ///< a whole number labelled at min, min + step, ... up to max
  bool operator==(const ChartAxis&) const = default;
};

/// The data of a chart as rows of texts, the first row naming the columns.
struct ChartTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const ChartTable&) const = default;
};

struct Chart {
  std::string id;          ///< short, unique on its screen; names exported files
  std::string title;       ///< what the chart shows, read first
  std::string description; ///< what it says, in one or two sentences
  /// The x axis has these categories when not empty (bars, one group each); otherwise it is
  /// the number axis `x`.
  std::vector<std::string> categories;
  ChartAxis x;
  ChartAxis y;
  ChartAxis yRight; ///< no title: none
  std::vector<ChartSeries> series;
  ChartTable table;
  /// Where the screen shows the chart and its table: the keys of two picture boxes. Empty for
  /// a chart the screen can export but does not show.
  std::string control;
  std::string tableControl;
  bool operator==(const Chart&) const = default;
};

/// The table as comma-separated values (a header line, then one line per row, CR LF after
/// each), every field quoted when it holds a comma, a quote or a line break. Texts are given
/// as they are held (Windows-1252) and written as UTF-8.
std::string csvText(const ChartTable& table);

} // namespace ui
