// sections/quant: the Quantitative section, the first timed section of a test.
//
// `frm_quant` runs 37 Problem Solving and Data Sufficiency questions in 75 minutes, in the
// order of the plan qt1d, each at the level its own threshold table asks for (quant_rules.h),
// taken from the banks qpsd and qdsmd, and draws the fixed geometry figures (figures.h). The
// clock, Pause, the section's ends and its journal are the timed section it shares with the
// Verbal section (sections/common/timed_section.h). It is shown by the general directions and
// hands over to `frm_verbal` when the section ends, after writing the section result (tdd) and
// marking the test taken (tsgd).
#pragma once

#include "app/session.h"
#include "data/schema.h"
#include "sections/common/timed_section.h"

#include <cstdint>
#include <string>

namespace quant {

class frm_quant : public sections::TimedSection {
public:
  explicit frm_quant(ui::Application& app);

  /// Composes the directions, reads the plan and banks and prepares question 1 behind the
  /// directions page; does nothing once a section of this test has ended.
  void Form_Load() override;
  /// Starts the section's score and clock and reads the responses and section results.
  void Form_Activate() override;
  std::vector<std::pair<std::string, std::string>> fields() const override;

  void cmdConfirm_Click();
  void cmdnext_Click() { offerConfirm(); }
  void CMD_PROCEED_Click();
  void cmdhelp_Click();
  void cmdpause_Click() { pause(); }
  void cmdtimer_Click() { switchTimer(); }
  void cmdexitsection_Click() { askEndSection(); }
  void cmdexit_Click() { askExit(); }
  void Timer1_Timer() { tick(); }

  /// `Option1_Click` .. `Option5_Click`: option button `Index` (1 to 5) was selected.
  void Option_Click(int Index) { chooseAnswer(Index); }
  /// `Label1_Click` .. `Label5_Click`: the click area beside answer row `Index` selects its
  /// option.
  void Label_Click(int Index);
  /// `rtfopt1_Click` .. `rtfopt5_Click`: a click on the text of answer `Index` selects its
  /// option and offers Next.
  void rtfopt_Click(int Index);
  /// A press in the question or an answer text moves the focus away, so no caret stays there.
  void rtf_qdesc_MouseDown();
  void rtfopt_MouseDown(int Index);
  void rtf_instruct_GotFocus();

  /// The level for question `mq_no` after a running score of `mC_score`; 0 above question 37.
  std::int16_t setLevel(double mI_score, double mC_score, std::int16_t mq_no) const;
  /// Gives the unused questions of `level` in the bank ("Prob" or "Data_suff") new shuffle
  /// keys and rewrites the bank file; any other bank name does nothing.
  void Shuffle_Records(const std::string& type, std::int16_t level);
  /// Shows the question at the current plan position.
  void Disp_Main_Rec();
  void disp_Prob_Solve();
  void Disp_Data_Suff();
  /// Places the answer rows under the question.
  void setCheckBox();
  /// Makes the answer boxes one line high and places them (Data Sufficiency).
  void setRtfBox();
  std::optional<sections::QuestionOnScreen> questionOnScreen() const override;

  /// Writes the section result and marks the test taken.
  void Update_Test() { writeResult(); }

  void Display_Fig(std::int16_t mfig_id);
  void Hide_fig_labels();

protected:
  std::int16_t questionNumber() const override { return q_no; }
  double score() const override { return C_score; }
  void proceed() override { CMD_PROCEED_Click(); }
  void showDirections() override { cmdhelp_Click(); }
  void afterResult() override;

private:
  /// Finds an unused question for q_no in `bank` ("Prob" or "Data_suff" to Shuffle_Records),
  /// trying the levels down the fallback cycle; its slot goes to `cur`. False when no level
  /// holds one; the section has then ended (the screen is unloaded).
  template <class S> bool chooseQuestion(data::TableOf<S>& bank, const char* shuffleName, int& cur);
  /// Records the answer to record `cur` of `bank`: its used flag, the response and ans_flag.
  template <class S> void recordAnswer(data::TableOf<S>& bank, int cur);
  void emptyBank();
  /// Starts the score and the clock and reads the responses and section results.
  void startSection();
  void showQuestionNumber();
  void setQuestionControlsVisible(bool visible);

  // Section state, named as the program names it.
  std::int16_t q_no = 0;
  double C_score = 0;
  double I_score = 0;
  std::int16_t req_level = 0;
  std::int16_t q_level = 0;
  std::string q_type;
  std::int16_t ans_flag = 0;
  std::int16_t first_display = 1;
  std::string instr_text;
  std::string q_text;

  data::TableOf<data::Qt1d> plan;
  data::TableOf<data::Qpsd> qpsd;
  data::TableOf<data::Qdsmd> qdsmd;
  data::TableOf<data::Uspd> uspd;
  data::TableOf<data::Tsgd> tsgd;
  std::int16_t plan_pos = 1;
  int ps_cur = 1;
  int ds_cur = 1;
};

} // namespace quant
