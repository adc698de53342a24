// The progress view's charts: each series of progress.h as a chart with labelled axes, a
// legend, colours and marker shapes that colour-blind candidates tell apart, a table that says
// the same for a screen reader, and a sentence or two that names what it shows.
#pragma once

#include "results/progress.h"
#include "ui/chart.h"

#include <string>
#include <vector>

namespace results {

/// Seconds as minutes and seconds, "71:05".
std::string minutesText(double seconds);

/// The scaled score (right-hand axis) and the Quantitative and Verbal marks of every test.
ui::Chart scoresChart(const Progress& p);
/// The share of right answers per question type, one group of bars per type, one bar per
/// test; the table and the description name the weakest type.
ui::Chart accuracyChart(const Progress& p);
/// Seconds per question through one section against the even pace, the questions answered
/// behind that pace and those not answered marked.
ui::Chart pacingChart(const SectionSeries& s);
/// The level asked and the level found of each question of one section, right and wrong
/// answers marked.
ui::Chart pathChart(const SectionSeries& s);

/// The ids of the pacing and path charts of a section, such as "pacing-test-2-verbal".
std::string pacingId(std::int32_t test, bool verbal);
std::string pathId(std::int32_t test, bool verbal);

/// Every chart of the view: scores, accuracy, then the pacing and the path of each section.
std::vector<ui::Chart> progressCharts(const Progress& p);

} // namespace results
