// sections/verbal: the Verbal section screen.
//
// frm_verbal runs the second timed section of a test: 41 questions in 75 minutes, in the
// order of types the plan t1 gives ("C" Reading Comprehension, "S" Sentence Correction, "R"
// Critical Reasoning; a run of "C" entries is one passage). It loads the plan, the banks, the
// passages and the section results when it is loaded, records every confirmed answer at once
// (uspd, and the used flag in the bank), writes the section result (tdd) when the section
// ends and hands over to frm_summary. The pure rules live beside it: the level rule in
// level_rule.h, the bank choice and records in bank.h, texts and layout arithmetic in
// layout.h; the clock, Pause, the section's ends and its journal are the timed section it
// shares with the Quantitative section (sections/common/timed_section.h).
#pragma once

#include "app/session.h"
#include "data/schema.h"
#include "sections/common/timed_section.h"
#include "sections/verbal/level_rule.h"
#include "sections/verbal/passage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace verbal {

class frm_verbal : public sections::TimedSection {
public:
  explicit frm_verbal(ui::Application& app);

  void Form_Load() override;
  void Form_Activate() override;
  std::optional<sections::QuestionOnScreen> questionOnScreen() const override;
  /// The question on screen, its levels and times, for the driver's dump.
  std::vector<std::pair<std::string, std::string>> fields() const override;

  // Event handlers.
  void CMD_PROCEED_Click();
  void cmdnext_Click() { offerConfirm(); }
  void cmdConfirm_Click();
  void cmdhelp_Click();
  void cmdendsection_Click() { askEndSection(); }
  void cmdexit_Click() { askExit(); }
  void cmdpause_Click() { pause(); }
  void cmdtimer_Click() { switchTimer(); }
  void Timer1_Timer() { tick(); }
  /// `Option1_Click` .. `Option5_Click`: option button `Index` (1 to 5) was selected.
  void Option_Click(int Index) { chooseAnswer(Index); }
  /// `txtoption1_Click` .. `txtoption5_Click`: a click on the text of answer `Index` selects
  /// its option and offers Next.
  void txtoption_Click(int Index);
  void rtf_comp_GotFocus();
  void rtf_instruct_GotFocus();
  void RTFQ_DESC2_GotFocus();
  void VScroll1_Change();
  void VScroll1_GotFocus();

  // Procedures.
  /// Prepares and shows the question at plan_pos.
  void display_main_rec();
  /// The number of questions of the passage that starts at plan_pos (0 while one runs).
  std::int16_t checkcomp_Tot();
  /// Stops the clock and writes the section result.
  void Update_Test() { writeResult(); }
  /// The level of question `question_no` at running score `score` (see verbal::setLevel).
  std::int16_t setLevel(double score, std::int16_t question_no);
  /// New shuffle keys for the unused level-1 items of "Sent" or "Reas", saved at once.
  void Shuffle_Records(const std::string& kind);
  void display_Vcomp();
  /// A Sentence Correction question (through displayItem).
  void Display_Sent();
  /// A Critical Reasoning question (through displayItem).
  void Display_Reas();
  /// The full-width layout of Sentence Correction and Critical Reasoning.
  void Reset_Controls();
  /// The layout beside a passage.
  void Comp_setting();
  /// Stacks the answers under the question and the option marks beside them.
  void setCheckBox();
  void Disp_instruct();
  void show_controls();
  void SET_SCROLL();
  void Scroll_Up();
  void Scroll_Down();

protected:
  std::int16_t questionNumber() const override { return q_no; }
  double score() const override { return C_score; }
  void proceed() override { CMD_PROCEED_Click(); }
  void showDirections() override { cmdhelp_Click(); }

private:
  ui::Control& txtoption(int n) const;
  ui::Control& option(int n) const;
  /// What Display_Sent and Display_Reas share: the level, the first unused item of `bank`
  /// through the fallback cycle `next` (its slot goes to `cur`), `showQuestion` for the
  /// question and then its five answers. When no level holds an item the section ends.
  template <class S, class ShowQuestion>
  void displayItem(data::TableOf<S>& bank, int& cur, const char* shuffleKind,
                   std::optional<int> (*next)(int), ShowQuestion showQuestion);
  /// The five answer labels from the options of `item`.
  template <class S> void setAnswers(data::ConstRow<S> item);
  /// Puts the answer labels of a passage question under the question, leaving the first where
  /// it is when `keepFirst`.
  void stackProvisionally(bool keepFirst);

  // Section state.
  bool section_started = false;
  std::int16_t q_no = 0;
  std::string q_type;
  std::string q_id;
  std::string q_text;
  std::int16_t ans_flag = 0;
  double I_score = 0;
  double C_score = 0;
  std::int16_t req_level = 0;
  std::int16_t q_level = 0;
  PassageRun passage; ///< comp_started, comp_count, comp_left, cdd_cur, vc_cur, q_header
  std::string instr_text;
  LevelState level_rule; ///< cur_level, blk_score, blk_score2

  // Scrolling of the question area.
  bool scroll_armed = false;
  std::int16_t scroll_prev = 0;

  // Tables and cursors.
  data::TableOf<data::T1> plan;
  data::TableOf<data::Vrmd> vrmd;
  data::TableOf<data::Vsmd> vsmd;
  data::TableOf<data::Cdd> cdd;
  data::TableOf<data::Vcmd> vcmd;
  /// The responses, the earlier tests' among them, as read at the last answer.
  data::TableOf<data::Uspd> uspd;
  int plan_pos = 1, plan_end = 1;
  int vr_cur = 1, vr_end = 1;
  int vs_cur = 1, vs_end = 1;
  int cdd_end = 1;
  int vc_end = 1;
};

} // namespace verbal
