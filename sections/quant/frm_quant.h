// sections/quant: the Quantitative section, the first timed section of a test.
//
// `frm_quant` runs 37 Problem Solving and Data Sufficiency questions in 75 minutes, in the
// order of the plan qt1d, each at the level its own threshold table asks for (quant_rules.h),
// taken from the banks qpsd and qdsmd, and draws the fixed geometry figures (figures.h). It
// shares the countdown, the Next/Confirm handshake and the section marks with the Verbal
// section (sections/common/engine.h). It is shown by the general directions and hands over to
// `frm_verbal` when the section ends, after writing the section result (tdd) and marking the
// test taken (tsgd).
#pragma once

#include "app/session.h"
#include "data/schema.h"
#include "sections/common/engine.h"

#include <cstdint>
#include <string>

namespace quant {

class frm_quant : public app::Screen {
public:
  explicit frm_quant(ui::Application& app);

  /// Composes the directions, reads the plan and banks and prepares question 1 behind the
  /// directions page; does nothing once a section of this test has ended.
  void Form_Load() override;
  /// Starts the section's score and clock and reads the responses and section results.
  void Form_Activate() override;
  std::vector<std::pair<std::string, std::string>> fields() const override;
  /// Closing the window asks the Exit question.
  void closeRequested() override;

  void cmdConfirm_Click();
  void cmdnext_Click();
  void CMD_PROCEED_Click();
  void cmdhelp_Click();
  void cmdpause_Click();
  void cmdtimer_Click();
  void cmdexitsection_Click();
  void cmdexit_Click();
  void Timer1_Timer();

  /// `Option1_Click` .. `Option5_Click`: option button `Index` (1 to 5) was selected.
  void Option_Click(int Index);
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
  /// Writes the section result and marks the test taken.
  void Update_Test();

  void Display_Fig(std::int16_t mfig_id);
  void Hide_fig_labels();

  /// What the journal of the section holds now (see app/journal.h).
  app::Journal journalNow() const;

private:
  /// A key chose answer `n` (see sections::chooseAnswersByKey).
  void chooseByKey(int n);
  /// Starts the journal of a new section and saves it.
  void startJournal();
  /// Saves the journal after the event's saves, while the section runs.
  void saveJournal();
  /// Goes on with the interrupted section `journal` describes: answers its recorded questions
  /// again and stops on the next one, the clock and switches where they stood.
  void resumeFrom(const app::Journal& journal);

  /// Finds an unused question for q_no in `bank` ("Prob" or "Data_suff" to Shuffle_Records),
  /// trying the levels down the fallback cycle; its slot goes to `cur`. False when no level
  /// holds one; the section has then ended (the screen is unloaded).
  template <class S> bool chooseQuestion(data::TableOf<S>& bank, const char* shuffleName, int& cur);
  /// Records the answer to record `cur` of `bank`: its used flag, the response and ans_flag.
  template <class S> void recordAnswer(data::TableOf<S>& bank, int cur);
  void endForEmptyBank();
  /// Ends the section early, as a confirmed End Section does.
  void endEarly();
  /// Hands over to the Verbal section after the section result has been written.
  void handOver();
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
  std::int16_t sel_ans = 0;
  std::int16_t ans_flag = 0;
  std::int32_t q_time = 0;
  sections::Countdown clock;
  std::int16_t saved_secs = 0;
  bool clock_stopped = false;
  bool timer_shown = true;
  sections::Handshake handshake;
  std::int16_t first_display = 1;
  std::string instr_text;
  std::string q_text;

  data::TableOf<data::Qt1d> plan;
  data::TableOf<data::Qpsd> qpsd;
  data::TableOf<data::Qdsmd> qdsmd;
  data::TableOf<data::Uspd> uspd;
  data::TableOf<data::Tdd> tdd;
  data::TableOf<data::Tsgd> tsgd;
  std::int16_t plan_pos = 1;
  int ps_cur = 1;
  int ds_cur = 1;
  bool sectionStarted_ = false;
  app::Journal journal_;
  /// The recorded response of the answer being given again while the section resumes.
  const data::Record* replayed_ = nullptr;
};

} // namespace quant
