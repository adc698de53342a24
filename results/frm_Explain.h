// The answer explanation review: one button per question of the reviewed test and section
// (red and struck through when the answer was wrong), and for the question picked its text as
// the test showed it (a reasoning question's statements, a sentence's underlined part, a
// figure beside a quantitative question), the five answers, the candidate's and the correct
// answer, whether it was right in words, and the explanation, beside its passage for Reading
// Comprehension. It reads the working files and writes nothing.
#pragma once

#include "app/session.h"
#include "data/schema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace results {

class frm_Explain : public app::Screen {
public:
  explicit frm_Explain(ui::Application& app);

  /// Loads the responses, the banks and the passages.
  void Form_Load() override;
  /// Builds the question buttons and the counts for `g_test_no` and `g_section_no`, removing
  /// the buttons of an earlier showing first.
  void Form_Activate() override;

  /// Shows question `Index` of the section.
  void cmdQno_Click(int Index);
  /// Leaves the review, unloading it.
  void Image1_Click();
  /// Leaves the review, keeping it loaded and hidden.
  void cmdback1_Click();

  /// Shows a Problem Solving, Sentence Correction or Critical Reasoning question.
  void Display_Details();
  /// Shows a Reading Comprehension question beside its passage.
  void Display_Comp();
  /// Shows a Data Sufficiency question.
  void Display_Data_Suff();
  /// The passage beside the question.
  void Set_Comp();
  /// The question across the full width, no passage.
  void Reset_Control();

  std::vector<std::pair<std::string, std::string>> fields() const override;

private:
  void loadTables();
  /// The response on show, or nothing when there is none.
  std::optional<data::ConstRow<data::Uspd>> shownResponse() const;
  std::int32_t chosenOption() const;
  void showNote(const std::string& text);
  /// The figure of a quantitative question beside its text, as the test drew it; 0 for none.
  void showFigure(std::int16_t figure);
  /// Says in words whether the answer on show was right, beside the colour of its button.
  void showVerdict();

  data::TableOf<data::Uspd> uspd;
  data::TableOf<data::Vrmd> vrmd;
  data::TableOf<data::Vsmd> vsmd;
  data::TableOf<data::Cdd> cdd;
  data::TableOf<data::Vcmd> vcmd;
  data::TableOf<data::Qdsmd> qdsmd;
  data::TableOf<data::Qpsd> qpsd;
  bool tablesFresh = false; ///< loaded by Form_Load and not yet used by a showing

  int review_first = 0;
  int review_pos = 0;
  std::string review_text;
  int btn_left = 500;
  int btn_top = 300;
  int vrmd_rec = 0;
  int vsmd_rec = 0;
  int cdd_rec = 0;
  int vcmd_rec = 0;
  int qdsmd_rec = 0;
  int qpsd_rec = 0;
};

} // namespace results
