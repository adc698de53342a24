/*
 * Shows the candidate's progress one chart at a time; the charts are built once in Form_Load from
 * the responses, the section results and the plan files. The view buttons, test stepping and
 * section choice change view_, testIndex_ and verbal_, and each ends in refresh. refresh marks the
 * chosen buttons, shows the per-section controls only for pacing and path, and finds the chart on
 * view by the id chartOnView gives. Export writes every chart, not just the one on view, into a
 * chosen folder. charts() and fields() expose the same state through the screen's overrides.
 */
#include "results/frm_progress.h"

#include "data/code_page.h"
#include "data/files.h"
#include "data/os_files.h"
#include "results/progress_charts.h"
#include "results/scoring.h"
#include "ui/platform.h"

#include <algorithm>

namespace results {

namespace {

// Face colour of a chosen view or section button; markChosen puts the others back to the plain
// button face.
constexpr ui::Colour kChosen = ui::rgb(214, 228, 245);

const char* const kExportTitle = "Export your progress";
// Each exported file name is this prefix, the chart's id and .csv or .png; a chart with id
// accuracy becomes korvat-progress-accuracy.csv.
const char* const kFilePrefix = "korvat-progress-";

// The chosen view or section: bold on a light blue face.
void markChosen(ui::Control& button, bool chosen) {
  button.setBold(chosen);
  button.setBackColour(chosen ? kChosen : ui::kButtonFace);
}

const char* viewName(frm_progress::View view) {
  switch (view) {
  case frm_progress::View::Scores:
    return "scores";
  case frm_progress::View::Accuracy:
    return "accuracy";
  case frm_progress::View::Pacing:
    return "pacing";
  case frm_progress::View::Path:
    return "path";
  }
  // Reached only for a value outside the four views; fields then reports an empty view.
  return "";
}

} // namespace

frm_progress::frm_progress(ui::Application& app) : app::Screen(app, "frm_progress") {
  setCaption("KORVAT Test Series - Progress");
  setSize(12000, 9000);

  // Every button made here is 420 high and calls a member handler through the pointer it is given.
  auto button = [this](const char* name, int left, int top, int width, const char* caption,
                       void (frm_progress::*handler)()) -> ui::Control& {
    auto& c = add(name, ui::Kind::Button, left, top, width, 420, caption);
    c.onClick = [this, handler] { (this->*handler)(); };
    return c;
  };
  button("cmdScores", 240, 240, 1560, "&Scores", &frm_progress::cmdScores_Click)
      .setToolTip("Scaled score and marks per test");
  button("cmdAccuracy", 1920, 240, 1560, "&Accuracy", &frm_progress::cmdAccuracy_Click)
      .setToolTip("Share of right answers per question type");
  button("cmdPacing", 3600, 240, 1560, "&Pacing", &frm_progress::cmdPacing_Click)
      .setToolTip("Seconds per question against the even pace");
  button("cmdPath", 5280, 240, 1800, "Adaptive pat&h", &frm_progress::cmdPath_Click)
      .setToolTip("The level of each question through a section");
  button("cmdExport", 8640, 240, 1440, "&Export", &frm_progress::cmdExport_Click)
      .setToolTip("Save the charts as pictures and their data as tables");
  button("cmdBack", 10320, 240, 1440, "&Back", &frm_progress::cmdBack_Click)
      .setToolTip("Back to your test summary");

  auto& test = add("lblTest", ui::Kind::Label, 240, 870, 1320, 360);
  test.setBold(true);
  button("cmdEarlier", 1680, 840, 1560, "Ea&rlier test", &frm_progress::cmdEarlier_Click);
  button("cmdLater", 3360, 840, 1560, "&Later test", &frm_progress::cmdLater_Click);
  // The section is chosen as the view is, by a button that shows itself chosen; option buttons
  // would read as the answers of a question to assistive technology.
  button("cmdQuant", 5280, 840, 1800, "&Quantitative", &frm_progress::cmdQuant_Click);
  button("cmdVerbal", 7200, 840, 1440, "&Verbal", &frm_progress::cmdVerbal_Click);

  // Title, finding, chart and table stack down the window: 1380, 1770, 2280 to 6120, and 6240 to
  // 8760, inside its height of 9000.
  auto& title = add("lblTitle", ui::Kind::Label, 240, 1380, 11520, 360);
  title.setBold(true);
  title.setFontSize(11);
  // What the chart says, right under its title, then the chart, then its table.
  add("lblFinding", ui::Kind::Label, 240, 1770, 11520, 480).setFontSize(9);
  add("picChart", ui::Kind::PictureBox, 240, 2280, 11520, 3840).setFontSize(9);
  add("picTable", ui::Kind::PictureBox, 240, 6240, 11520, 2520).setFontSize(9);
}

void frm_progress::Form_Load() {
  const data::Table uspd = loadOrEmpty(appDir(), data::FileId::uspd);
  const data::Table tdd = loadOrEmpty(appDir(), data::FileId::tdd);
  // Only the row counts of the two plan files are used.
  const int quantPlanned = loadOrEmpty(appDir(), data::FileId::qt1d).size();
  const int verbalPlanned = loadOrEmpty(appDir(), data::FileId::t1).size();
  progress_ = buildProgress(uspd, tdd, quantPlanned, verbalPlanned);
  charts_ = progressCharts(progress_);
  // Adjacent duplicates are dropped, so sections listed by test as 1, 1, 2, 3, 3 give tests 1, 2
  // and 3.
  for (const SectionSeries& s : progress_.sections) {
    if (sectionTests_.empty() || sectionTests_.back() != s.test)
      sectionTests_.push_back(s.test);
  }
  // Starts on the latest test; with none, the index stays 0 and chosenTest gives 0.
  testIndex_ = sectionTests_.empty() ? 0 : sectionTests_.size() - 1;
  show(View::Scores);
}

void frm_progress::cmdScores_Click() {
  show(View::Scores);
}

void frm_progress::cmdAccuracy_Click() {
  show(View::Accuracy);
}

void frm_progress::cmdPacing_Click() {
  show(View::Pacing);
}

void frm_progress::cmdPath_Click() {
  show(View::Path);
}

void frm_progress::cmdEarlier_Click() {
  // Stops at the first test; refresh still runs to redraw.
  if (testIndex_ > 0)
    --testIndex_;
  refresh();
}

void frm_progress::cmdLater_Click() {
  // Stops at the last test.
  if (testIndex_ + 1 < sectionTests_.size())
    ++testIndex_;
  refresh();
}

void frm_progress::cmdQuant_Click() {
  verbal_ = false;
  refresh();
}

void frm_progress::cmdVerbal_Click() {
  verbal_ = true;
  refresh();
}

void frm_progress::cmdBack_Click() {
  app().unload(name());
  app().show("frm_summary");
}

void frm_progress::cmdExport_Click() {
  const std::filesystem::path folder = platform().chooseFolder(kExportTitle);
  // An empty path means no folder was chosen.
  if (folder.empty() || !loaded())
    return;
  // The folder name, passed through utf8ToCp1252, is used only in the messages.
  const std::string where = data::utf8ToCp1252(data::os::utf8Name(folder));
  int pictures = 0;
  std::string pictureProblem;
  try {
    for (const ui::Chart& chart : charts_) {
      const std::string stem = kFilePrefix + chart.id;
      // A table that cannot be written ends the export through the DataError handler; a picture
      // that cannot be saved is only left out of the count.
      data::writeFileAtomic(folder / (stem + ".csv"), ui::csvText(chart.table));
      std::string error;
      if (platform().saveChartPicture(chart, folder / (stem + ".png"), error)) {
        ++pictures;
      } else if (pictureProblem.empty()) {
        // Only the first picture error is kept for the message.
        pictureProblem = error;
      }
    }
  } catch (const data::DataError& e) {
    platform().messageBox({std::string("Your progress could not be exported.\r\n\r\n") + e.what(),
                           ui::Buttons::OK, ui::Icon::Exclamation, kExportTitle});
    return;
  }
  // Reaching here means every table was written, so the table count is the number of charts.
  const std::string tables = std::to_string(charts_.size());
  std::string text = "Your progress was exported to " + where + ":\r\n\r\n" + tables +
                     " tables (CSV) and " + std::to_string(pictures) +
                     " charts (PNG), each file named " + kFilePrefix + "...";
  if (!pictureProblem.empty())
    text += "\r\n\r\nThe charts could not all be drawn as pictures: " + pictureProblem;
  // Any picture failure turns the closing message into a warning.
  platform().messageBox({text, ui::Buttons::OK,
                         pictureProblem.empty() ? ui::Icon::Information : ui::Icon::Exclamation,
                         kExportTitle});
}

void frm_progress::show(View view) {
  view_ = view;
  refresh();
}

std::int32_t frm_progress::chosenTest() const {
  // Form_Load and the stepping buttons keep testIndex_ inside sectionTests_.
  return sectionTests_.empty() ? 0 : sectionTests_[testIndex_];
}

bool frm_progress::hasSection(std::int32_t test, bool verbal) const {
  return std::any_of(progress_.sections.begin(), progress_.sections.end(),
                     [&](const SectionSeries& s) { return s.test == test && s.verbal == verbal; });
}

std::string frm_progress::chartOnView() const {
  switch (view_) {
  case View::Scores:
    // Scores and accuracy span all tests; an empty id means no chart.
    return progress_.marks.empty() ? "" : "scores";
  case View::Accuracy:
    return progress_.tests.empty() ? "" : "accuracy";
  case View::Pacing:
  case View::Path: {
    const std::int32_t test = chosenTest();
    // Pacing and path belong to one test and section, so they need a test with a record in the
    // chosen section.
    if (test == 0 || !hasSection(test, verbal_))
      return "";
    return view_ == View::Pacing ? pacingId(test, verbal_) : pathId(test, verbal_);
  }
  }
  return "";
}

void frm_progress::refresh() {
  auto& f = *this;
  const std::pair<const char*, View> buttons[] = {{"cmdScores", View::Scores},
                                                  {"cmdAccuracy", View::Accuracy},
                                                  {"cmdPacing", View::Pacing},
                                                  {"cmdPath", View::Path}};
  for (const auto& [name, view] : buttons)
    markChosen(f(name), view == view_);

  // A test whose chosen section has no record shows the section it has.
  const std::int32_t test = chosenTest();
  // This runs before the section buttons and chartOnView, so both see the flipped choice; a test
  // with neither section keeps the choice as it was.
  if (test != 0 && !hasSection(test, verbal_) && hasSection(test, !verbal_))
    verbal_ = !verbal_;
  // Test stepping and section choice show only for pacing and path, and only when some test
  // exists.
  const bool perSection = (view_ == View::Pacing || view_ == View::Path) && test != 0;
  for (const char* c : {"lblTest", "cmdEarlier", "cmdLater", "cmdQuant", "cmdVerbal"})
    f(c).setVisible(perSection);
  f("lblTest").setCaption(test != 0 ? "Test " + std::to_string(test) : "");
  f("cmdEarlier").setEnabled(testIndex_ > 0);
  f("cmdLater").setEnabled(testIndex_ + 1 < sectionTests_.size());
  f("cmdQuant").setEnabled(hasSection(test, false));
  f("cmdVerbal").setEnabled(hasSection(test, true));
  markChosen(f("cmdQuant"), !verbal_);
  markChosen(f("cmdVerbal"), verbal_);

  const std::string id = chartOnView();
  const auto chart =
      std::find_if(charts_.begin(), charts_.end(), [&](const ui::Chart& c) { return c.id == id; });
  const bool shown = chart != charts_.end();
  f("picChart").setVisible(shown);
  f("picTable").setVisible(shown);
  // Export depends on the data, not the view, so it stays enabled while a per-section view shows
  // nothing.
  f("cmdExport").setEnabled(!charts_.empty() && !progress_.tests.empty());
  if (shown) {
    f("lblTitle").setCaption(chart->title);
    f("lblFinding").setCaption(chart->description);
  } else {
    f("lblTitle").setCaption("Your progress");
    f("lblFinding")
        .setCaption(progress_.tests.empty()
                        ? "Your progress shows here once you have finished a section "
                          "of a test."
                        : "No section of this test has been recorded.");
  }
}

std::vector<ui::Chart> frm_progress::charts() const {
  if (!loaded())
    return {};
  // A copy, so only the returned chart on view is bound to picChart and picTable; the stored
  // charts are left unchanged.
  std::vector<ui::Chart> out = charts_;
  const std::string id = chartOnView();
  for (ui::Chart& c : out) {
    if (c.id == id) {
      c.control = "picChart";
      c.tableControl = "picTable";
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> frm_progress::fields() const {
  // The test is 0 and the chart empty when there is nothing to show.
  return {{"view", viewName(view_)},
          {"test", std::to_string(chosenTest())},
          {"section", verbal_ ? "Verbal" : "Quantitative"},
          {"chart", chartOnView()}};
}

} // namespace results
