// results/: the end of the chain of screens.
//
// `frm_summary` lists the finished sections of the series with their pair totals, links each
// section to the answer explanation review `frm_Explain`, starts the next test (through the
// directions screen), opens the comparison, upload and order pages of the results web server
// and leaves the program committing the working files. The rules that need no control live in
// scoring.h (summary, counts, addresses) and review.h (the review's texts and layout).
#pragma once

#include "app/session.h"
#include "data/table.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace results {

class frm_summary : public app::Screen {
public:
  explicit frm_summary(ui::Application& app);

  /// Builds the whole screen from the working files: the next test, the list, the links and
  /// the start button. Before the first test of the series it empties the section results and
  /// the responses.
  void Form_Load() override;

  /// Starts the next test of the series through the directions screen.
  void Command1_Click();
  /// Opens the review of the section of record `Index` of the section results.
  void Label3_Click(int Index);
  /// Underlines the link under the pointer.
  void Label3_MouseMove(int Index);
  /// Order page.
  void Image1_Click();
  /// Switches to the promotional view.
  void Image2_Click();
  /// Score comparison, with the upload of the answers when a test has just been finished.
  void Image3_Click();
  /// Leaves the program after committing the working files to the store.
  void Image4_Click();
  /// Switches back to the result view.
  void Image5_Click();
  /// Opens the progress view; the summary stays loaded underneath.
  void Image6_Click();
  /// Puts the promotional text into `rtffeed`.
  void Display_Buy();

  std::vector<std::pair<std::string, std::string>> fields() const override;

private:
  data::Table uspd;
  data::Table tdd;
  data::Table lin;
  std::int16_t verbal_marks = 0;
  std::int16_t quant_marks = 0;
  std::int16_t total_marks = 0;
  std::string login_name;
  // The promotional view is on, and whether the start button was on view before it.
  bool promotionShown_ = false;
  bool startShown_ = true;
};

} // namespace results
