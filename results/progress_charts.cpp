/*
 * Turns a Progress into the charts of the progress view, in order: the scores chart, the accuracy
 * chart, then a pacing chart and a level path chart for each section series. Each chart carries an
 * id, a title, axes, series, a data table of the same values and a written description built from
 * the same numbers. The helpers in the anonymous namespace share the palette roles, text
 * formatting and axis rounding. addSeries drops point series that have no points.
 */
#include "results/progress_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace results {

namespace {

using Kind = ui::ChartSeries::Kind;
using Marker = ui::ChartSeries::Marker;

// The palette's roles, the same on every chart.
constexpr ui::Colour kBlue = ui::kChartColours[0];
constexpr ui::Colour kOrange = ui::kChartColours[1];
constexpr ui::Colour kGreen = ui::kChartColours[2];
constexpr ui::Colour kVermilion = ui::kChartColours[3];
constexpr ui::Colour kPurple = ui::kChartColours[4];
constexpr ui::Colour kBlack = ui::kChartColours[7];

ui::ChartSeries makeSeries(std::string name, Kind kind, ui::Colour colour,
                           Marker marker = Marker::None) {
  // Fields not set here keep the ChartSeries defaults; callers set dashed and rightAxis
  // themselves.
  ui::ChartSeries s;
  s.name = std::move(name);
  s.kind = kind;
  s.colour = colour;
  s.marker = marker;
  return s;
}

std::string number(double v) {
  // Rounds to the nearest whole number, for example 121.6 gives "122".
  return std::to_string(std::lround(v));
}

std::string percentText(const TypeAccuracy& a) {
  return number(a.percent()) + "%";
}

std::string accuracyText(const TypeAccuracy& a) {
  // A type with no answer may have been asked all the same, its questions left unanswered.
  if (a.asked == 0)
    return "not answered";
  // For example, 3 right of 4 asked gives "3 of 4 (75%)".
  return std::to_string(a.right) + " of " + std::to_string(a.asked) + " (" + percentText(a) + ")";
}

// A step for an axis from 0 to `top` that labels it at most five times: 1, 2 or 5 times a
// power of ten.
double niceStep(double top) {
  // Tries 1, 2 and 5 at each power of ten until one needs at most five steps. For top 330: 330,
  // 165 and 66 fail, then 33, 16.5 and 6.6 fail, then 3.3 fits with a step of 100. A top of 0
  // gives 1.
  double power = 1;
  while (true) {
    for (const double m : {1.0, 2.0, 5.0}) {
      if (top / (m * power) <= 5)
        return m * power;
    }
    power *= 10;
  }
}

// Series of points with no point say nothing; the legend does without them.
void addSeries(ui::Chart& c, std::initializer_list<ui::ChartSeries> list) {
  for (const ui::ChartSeries& s : list) {
    // Lines and bars are kept even when empty; only empty point series are dropped.
    if (s.kind != Kind::Points || !s.points.empty())
      c.series.push_back(s);
  }
}

// The smallest multiple of `step` that is at least `value` and at least `floor`.
double roundedUp(double value, double step, double floor) {
  // For example, value 67 with step 10 and floor 50 gives 70, while value 30 gives the floor, 50.
  return std::max(floor, std::ceil(value / step) * step);
}

std::string testName(std::int32_t test) {
  return "Test " + std::to_string(test);
}

std::string sectionTitle(const SectionSeries& s) {
  return testName(s.test) + ", " + s.sectionName();
}

std::string slug(std::int32_t test, bool verbal) {
  // For example, test 3 Verbal gives "test-3-verbal", which pacingId and pathId prefix.
  return "test-" + std::to_string(test) + (verbal ? "-verbal" : "-quantitative");
}

// The question axis of a section: every question has room, labels every five.
ui::ChartAxis questionAxis(const SectionSeries& s) {
  // The axis runs one past the last question so the last marker is not on the edge; a plan of 0 is
  // treated as 1.
  return {"Question", 0, static_cast<double>(std::max(s.planned, 1)) + 1, 5};
}

// Numbers of the questions not answered, as "33 to 37" or "37".
std::string unansweredRange(const SectionSeries& s) {
  // For example, 32 answered of 37 gives "33 to 37", and 36 answered gives "37". When nothing is
  // left, it also returns planned alone, but endText discards it for a completed section.
  const int first = s.answered() + 1;
  if (first >= s.planned)
    return std::to_string(s.planned);
  return std::to_string(first) + " to " + std::to_string(s.planned);
}

std::string notAnsweredName(const SectionSeries& s) {
  switch (s.end) {
  case SectionEnd::TimedOut:
    return "Not answered: time out";
  case SectionEnd::EndedEarly:
    return "Not answered: ended early";
  case SectionEnd::Completed:
  case SectionEnd::NotFinished:
    break;
  }
  return "Not answered";
}

std::string endText(const SectionSeries& s) {
  // The questions clause is built for every ending and dropped for Completed. The leading space
  // lets the result be appended straight after the pacing sentence.
  const int left = s.planned - s.answered();
  const std::string questions = std::to_string(left) + (left == 1 ? " question" : " questions") +
                                " not answered (" + unansweredRange(s) + ").";
  switch (s.end) {
  case SectionEnd::Completed:
    return "";
  case SectionEnd::TimedOut:
    return " Time ran out with " + questions;
  case SectionEnd::EndedEarly:
    return " The section was ended with " + questions;
  case SectionEnd::NotFinished:
    return " The section has no result yet; " + questions;
  }
  return "";
}

std::string scoresDescription(const Progress& p) {
  if (p.marks.empty())
    return "No section has been finished yet.";
  // p.marks is sorted by test, so the last entry is the highest test number.
  const TestMarks& last = p.marks.back();
  std::string text = testName(last.test) + ": ";
  if (last.score) {
    text += "scaled score " + std::to_string(*last.score) + " (Quantitative " +
            std::to_string(*last.quant) + ", Verbal " + std::to_string(*last.verbal) + " marks)";
    // The change since the test before it that has a score.
    for (auto it = p.marks.rbegin() + 1; it != p.marks.rend(); ++it) {
      if (!it->score)
        continue;
      const std::int32_t change = *last.score - *it->score;
      text += change == 0 ? ", the same as in " + testName(it->test)
                          : (change > 0 ? ", up " : ", down ") + std::to_string(std::abs(change)) +
                                " from " + testName(it->test);
      break;
    }
    return text + ".";
  }
  // Without a scaled score, only the sections already finished are named.
  if (last.quant)
    text += "Quantitative " + std::to_string(*last.quant) + " marks; ";
  if (last.verbal)
    text += "Verbal " + std::to_string(*last.verbal) + " marks; ";
  return text + "no scaled score until both sections are finished.";
}

std::string accuracyDescription(const Progress& p) {
  const auto answered = [](const TypeAccuracies& types) {
    return std::any_of(types.begin(), types.end(),
                       [](const TypeAccuracy& a) { return a.asked > 0; });
  };
  // Nothing to report when no test exists or no type was asked over all tests.
  if (p.accuracy.empty() || !answered(p.overall))
    return "No question has been answered yet.";
  auto part = [](const TypeAccuracies& types, QuestionType weakest) {
    // The weakest type's index in kQuestionTypes selects its counts.
    const TypeAccuracy& a = types[static_cast<std::size_t>(
        std::find(kQuestionTypes.begin(), kQuestionTypes.end(), weakest) - kQuestionTypes.begin())];
    return std::string(typeName(weakest)) + ", " + std::to_string(a.right) + " of " +
           std::to_string(a.asked) + " right (" + percentText(a) + ")";
  };
  // Every type answered has the same share right: none is behind the others.
  auto level = [](const TypeAccuracies& types) {
    // Used when no type is weakest, so every asked type has the same share and the first one
    // stands for all.
    for (const TypeAccuracy& a : types) {
      if (a.asked > 0)
        return "no type is behind the others: every type answered has " + percentText(a) + " right";
    }
    return std::string("no question answered");
  };
  std::string text;
  const TestAccuracy& last = p.accuracy.back();
  // p.accuracy follows p.tests in ascending order, so this is the highest-numbered test.
  if (last.weakest) {
    text = "Weakest type in " + testName(last.test) + ": " + part(last.types, *last.weakest) + ".";
  } else if (answered(last.types)) {
    text = "In " + testName(last.test) + " " + level(last.types) + ".";
  }
  // The sentence over all tests is added only when there is more than one test, since otherwise it
  // would repeat the first.
  if (p.accuracy.size() > 1) {
    text += (text.empty() ? "" : " ") + std::string("Over all tests: ") +
            (p.weakestOverall ? part(p.overall, *p.weakestOverall) : level(p.overall)) + ".";
  }
  return text;
}

} // namespace

std::string minutesText(double seconds) {
  // Negative times become 0, and there is no hour field: 125.4 gives "2:05" and 3600 gives
  // "60:00".
  const long whole = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

std::string pacingId(std::int32_t test, bool verbal) {
  return "pacing-" + slug(test, verbal);
}

std::string pathId(std::int32_t test, bool verbal) {
  return "path-" + slug(test, verbal);
}

ui::Chart scoresChart(const Progress& p) {
  ui::Chart c;
  c.id = "scores";
  c.title = "Scaled score and marks per test";
  c.description = scoresDescription(p);
  ui::ChartSeries quant = makeSeries("Quantitative marks", Kind::Bars, kBlue);
  ui::ChartSeries verbal = makeSeries("Verbal marks", Kind::Bars, kOrange);
  ui::ChartSeries score = makeSeries("Scaled score", Kind::Line, kBlack, Marker::Circle);
  score.rightAxis = true;
  double marksTop = 0;
  double scoreTop = 0;
  c.table.columns = {"Test", "Quantitative marks", "Verbal marks", "Scaled score"};
  for (std::size_t i = 0; i < p.marks.size(); ++i) {
    const TestMarks& m = p.marks[i];
    // x is the position in p.marks, not the test number, so the points line up with categories
    // even when test numbers have gaps.
    const double x = static_cast<double>(i);
    c.categories.push_back(testName(m.test));
    if (m.quant) {
      quant.points.push_back({x, static_cast<double>(*m.quant)});
      marksTop = std::max(marksTop, static_cast<double>(*m.quant));
    }
    if (m.verbal) {
      verbal.points.push_back({x, static_cast<double>(*m.verbal)});
      marksTop = std::max(marksTop, static_cast<double>(*m.verbal));
    }
    if (m.score) {
      score.points.push_back({x, static_cast<double>(*m.score)});
      scoreTop = std::max(scoreTop, static_cast<double>(*m.score));
    }
    c.table.rows.push_back({std::to_string(m.test),
                            m.quant ? std::to_string(*m.quant) : "not finished",
                            m.verbal ? std::to_string(*m.verbal) : "not finished",
                            m.score ? std::to_string(*m.score) : "none yet"});
  }
  // The marks axis shows at least 0 to 50 in steps of 10. The score axis, on the right, runs from
  // 200 to at least 700 in steps of 100.
  c.y = {"Marks", 0, roundedUp(marksTop, 10, 50), 10};
  c.yRight = {"Scaled score", 200, roundedUp(scoreTop, 100, 700), 100};
  // Assigned directly rather than through addSeries, so all three series stay in the legend even
  // when empty.
  c.series = {quant, verbal, score};
  return c;
}

ui::Chart accuracyChart(const Progress& p) {
  ui::Chart c;
  c.id = "accuracy";
  c.title = "Share of right answers per question type";
  c.description = accuracyDescription(p);
  for (const QuestionType t : kQuestionTypes)
    c.categories.push_back(typeName(t));
  c.y = {"% right", 0, 100, 20};
  // The weakest type comes right after the test, where it is seen without scrolling.
  c.table.columns = {"Test", "Weakest type"};
  for (const QuestionType t : kQuestionTypes)
    c.table.columns.push_back(typeName(t));
  auto row = [](const std::string& name, const TypeAccuracies& types,
                const std::optional<QuestionType>& weakest) {
    std::vector<std::string> cells{name, weakest ? typeName(*weakest) : "none"};
    for (const TypeAccuracy& a : types)
      cells.push_back(accuracyText(a));
    return cells;
  };
  for (std::size_t i = 0; i < p.accuracy.size(); ++i) {
    const TestAccuracy& a = p.accuracy[i];
    // Each test takes the palette colour of its position in p.accuracy.
    ui::ChartSeries bars = makeSeries(testName(a.test), Kind::Bars, ui::chartColour(i));
    for (std::size_t t = 0; t < a.types.size(); ++t) {
      // Types not asked in the test get no bar, leaving a gap rather than a 0% bar.
      if (a.types[t].asked > 0)
        bars.points.push_back({static_cast<double>(t), a.types[t].percent()});
    }
    c.series.push_back(std::move(bars));
    c.table.rows.push_back(row(std::to_string(a.test), a.types, a.weakest));
  }
  // The row over all tests is added only when there is more than one test to combine.
  if (p.accuracy.size() > 1)
    c.table.rows.push_back(row("All tests", p.overall, p.weakestOverall));
  return c;
}

ui::Chart pacingChart(const SectionSeries& s) {
  ui::Chart c;
  c.id = pacingId(s.test, s.verbal);
  c.title = sectionTitle(s) + ": seconds per question against the even pace";
  c.x = questionAxis(s);
  ui::ChartSeries seconds = makeSeries("Time on question", Kind::Line, kBlue, Marker::Circle);
  ui::ChartSeries pace = makeSeries("Even pace: " + number(s.evenPace) + " s", Kind::Line, kBlack);
  pace.dashed = true;
  ui::ChartSeries behind =
      makeSeries("Behind the pace so far", Kind::Points, kVermilion, Marker::Triangle);
  ui::ChartSeries missed = makeSeries(notAnsweredName(s), Kind::Points, kPurple, Marker::Square);
  // top starts at the even pace so the pace line always fits under the axis.
  double top = s.evenPace;
  c.table.columns = {"Question",        "Type",    "Seconds", "Time used", "Even pace by then",
                     "Behind the pace", "Answered"};
  for (const QuestionStep& q : s.questions) {
    const double x = q.number;
    if (q.answered) {
      seconds.points.push_back({x, static_cast<double>(q.seconds)});
      top = std::max(top, static_cast<double>(q.seconds));
      if (q.behind)
        behind.points.push_back({x, static_cast<double>(q.seconds)});
    } else {
      // Unanswered positions are marked on the baseline, at 0 seconds.
      missed.points.push_back({x, 0});
    }
    c.table.rows.push_back({std::to_string(q.number), q.type,
                            q.answered ? std::to_string(q.seconds) : "",
                            q.answered ? minutesText(q.elapsed) : "", minutesText(q.pace),
                            q.behind ? "behind" : "", q.answered ? "yes" : "no"});
  }
  if (s.planned > 0)
    pace.points = {{1, s.evenPace}, {static_cast<double>(s.planned), s.evenPace}};
  // Adds 10% headroom. For example, a top of 300 becomes 330, which gives a step of 100 and an
  // axis to 400.
  const double step = niceStep(top * 1.1);
  c.y = {"Seconds", 0, roundedUp(top * 1.1, step, step), step};
  addSeries(c, {seconds, pace, behind, missed});

  std::string text = sectionTitle(s) + ": " + std::to_string(s.answered()) + " of " +
                     std::to_string(s.planned) + " questions answered in " + minutesText(s.used) +
                     " of the 75:00 allowed.";
  const auto first = std::find_if(s.questions.begin(), s.questions.end(),
                                  [](const QuestionStep& q) { return q.behind; });
  // first is the earliest step behind the pace; padded steps are never behind.
  if (first == s.questions.end()) {
    text += " Never behind the even pace.";
  } else {
    text += " Behind the even pace at " + std::to_string(s.behind()) +
            " of them, first at question " + std::to_string(first->number) + ".";
  }
  c.description = text + endText(s);
  return c;
}

/// What the type letters of a section's path table stand for.
static std::string typeLegend(const SectionSeries& s) {
  // The type letters are not taken from the responses here; each section names the type codes it
  // shows.
  return s.verbal ? " Types: S Sentence Correction, R Critical Reasoning, C Reading "
                    "Comprehension."
                  : " Types: P Problem Solving, D Data Sufficiency.";
}

ui::Chart pathChart(const SectionSeries& s) {
  ui::Chart c;
  c.id = pathId(s.test, s.verbal);
  c.title = sectionTitle(s) + ": the level of each question";
  c.x = questionAxis(s);
  // Room above level 5, so the markers of the hardest questions are drawn whole.
  c.y = {"Level (5 hardest)", 0, 5.5, 1};
  ui::ChartSeries asked = makeSeries("Level asked", Kind::Line, kBlue);
  asked.dashed = true;
  ui::ChartSeries found = makeSeries("Level found", Kind::Line, kOrange);
  ui::ChartSeries right = makeSeries("Right", Kind::Points, kGreen, Marker::Circle);
  ui::ChartSeries wrong = makeSeries("Wrong", Kind::Points, kVermilion, Marker::Diamond);
  c.table.columns = {"Question", "Type", "Level asked", "Level found", "Answer"};
  // differ counts the answers whose found level is not the asked one, and highest is the hardest
  // level found.
  int differ = 0;
  int rightCount = 0;
  int highest = 0;
  for (const QuestionStep& q : s.questions) {
    if (!q.answered) {
      c.table.rows.push_back({std::to_string(q.number), "", "", "", "not answered"});
      continue;
    }
    const double x = q.number;
    asked.points.push_back({x, static_cast<double>(q.levelAsked)});
    found.points.push_back({x, static_cast<double>(q.levelFound)});
    (q.right ? right : wrong).points.push_back({x, static_cast<double>(q.levelFound)});
    differ += q.levelAsked != q.levelFound ? 1 : 0;
    rightCount += q.right ? 1 : 0;
    highest = std::max(highest, q.levelFound);
    c.table.rows.push_back({std::to_string(q.number), q.type, std::to_string(q.levelAsked),
                            std::to_string(q.levelFound), q.right ? "right" : "wrong"});
  }
  // The level found first, so that the dashed level asked shows over it where they agree.
  addSeries(c, {found, asked, right, wrong});

  std::string text = sectionTitle(s) + ": ";
  if (s.answered() == 0) {
    c.description = text + "no question answered.";
    return c;
  }
  // The answered steps come before the padding, so front() is the first answer and index
  // answered()-1 is the last.
  const QuestionStep& first = s.questions.front();
  const QuestionStep& last = s.questions[static_cast<std::size_t>(s.answered() - 1)];
  text += std::to_string(rightCount) + " of " + std::to_string(s.answered()) +
          " answers right; the questions began at level " + std::to_string(first.levelFound) +
          ", reached level " + std::to_string(highest) + " and ended at level " +
          std::to_string(last.levelFound) + ".";
  if (differ == 0) {
    text += " Every question was found at the level asked.";
  } else {
    text += " At " + std::to_string(differ) + (differ == 1 ? " question" : " questions") +
            " the bank had none left at the level asked, and another level was found.";
  }
  c.description = text + typeLegend(s);
  return c;
}

std::vector<ui::Chart> progressCharts(const Progress& p) {
  // The two summary charts come first, then a pacing and a path chart for each section in
  // p.sections order.
  std::vector<ui::Chart> charts{scoresChart(p), accuracyChart(p)};
  for (const SectionSeries& s : p.sections) {
    charts.push_back(pacingChart(s));
    charts.push_back(pathChart(s));
  }
  return charts;
}

} // namespace results
