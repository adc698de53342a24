// The progress view, opened from the summary: the series of progress.h as charts, one on view
// at a time (scores, accuracy per type, pacing, the adaptive path), each with its table and a
// sentence on what it shows; pacing and path for a chosen test and section. Export writes
// every chart as a picture and its table as comma-separated values into a folder the
// candidate picks. It reads the working files and writes nothing to them.
#pragma once

#include "app/session.h"
#include "results/progress.h"
#include "ui/chart.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace results {

class frm_progress : public app::Screen {
public:
  enum class View { Scores, Accuracy, Pacing, Path };

  explicit frm_progress(ui::Application& app);

  /// Reads the section results, the responses and the plans, and shows the scores.
  void Form_Load() override;

  void cmdScores_Click();
  void cmdAccuracy_Click();
  void cmdPacing_Click();
  void cmdPath_Click();
  /// The test before or after the one whose pacing and path are on view.
  void cmdEarlier_Click();
  void cmdLater_Click();
  void cmdQuant_Click();
  void cmdVerbal_Click();
  /// Writes every chart as a PNG picture and its table as CSV into a folder the candidate
  /// picks, and says what was written.
  void cmdExport_Click();
  /// Back to the summary.
  void cmdBack_Click();

  std::vector<std::pair<std::string, std::string>> fields() const override;
  std::vector<ui::Chart> charts() const override;

private:
  void show(View view);
  void refresh();
  /// The id of the chart on view; empty when there is none.
  std::string chartOnView() const;
  /// The test whose pacing and path are on view; 0 when no section has any record.
  std::int32_t chosenTest() const;
  bool hasSection(std::int32_t test, bool verbal) const;

  Progress progress_;
  std::vector<ui::Chart> charts_;
  std::vector<std::int32_t> sectionTests_; ///< tests with a section to show, ascending
  View view_ = View::Scores;
  std::size_t testIndex_ = 0;
  bool verbal_ = false;
};

} // namespace results
