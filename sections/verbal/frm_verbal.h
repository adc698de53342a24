// sections/verbal: the Verbal section screen.
//
// frm_verbal runs the second timed section of a test: 41 questions in 75 minutes, in the
// order of types the plan t1 gives ("C" Reading Comprehension, "S" Sentence Correction, "R"
// Critical Reasoning; a run of "C" entries is one passage). It loads the plan, the banks, the
// passages and the section results when it is loaded, records every confirmed answer at once
// (uspd, and the used flag in the bank), writes the section result (tdd) when the section
// ends and hands over to frm_summary. The pure rules live beside it: the level rule in
// level_rule.h, the bank choice and records in bank.h, texts and layout arithmetic in
// layout.h; the countdown and the Next/Confirm handshake come from sections/common/engine.h.
#pragma once

#include "app/session.h"
#include "data/schema.h"
#include "sections/common/engine.h"
#include "sections/verbal/level_rule.h"
#include "sections/verbal/passage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace verbal {

class frm_verbal : public app::Screen {
public:
  explicit frm_verbal(ui::Application& app);

  void Form_Load() override;
  void Form_Activate() override;
  /// Closing the window through its frame asks the Exit question.
  void closeRequested() override;
  /// The question on screen, its levels and times, for the driver's dump.
  std::vector<std::pair<std::string, std::string>> fields() const override;

  // Event handlers.
  void CMD_PROCEED_Click();
  void cmdnext_Click();
  void cmdConfirm_Click();
  void cmdhelp_Click();
  void cmdendsection_Click();
  void cmdexit_Click();
  void cmdpause_Click();
  void cmdtimer_Click();
  void Timer1_Timer();
  /// `Option1_Click` .. `Option5_Click`: option button `Index` (1 to 5) was selected.
  void Option_Click(int Index);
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
  void Update_Test();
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
  /// The end of the section by its last answer.
  void endByLastAnswer();
  /// No item of the required kind at any level: says so once and ends the section as End
  /// Section does.
  void bankExhausted();
  /// Update_Test, the login state of an early end, and the hand-over.
  void endEarly();
  /// Unloads this screen and shows a freshly loaded summary.
  void handOver();

  // Section state.
  bool section_started = false;
  std::int16_t q_no = 0;
  std::string q_type;
  std::string q_id;
  std::string q_text;
  std::int16_t sel_ans = 0;
  std::int16_t ans_flag = 0;
  double I_score = 0;
  double C_score = 0;
  std::int16_t req_level = 0;
  std::int16_t q_level = 0;
  // Seconds on the question on screen; 32 bits like its response field, so a long pause
  // cannot overflow it.
  std::int32_t q_time = 0;
  sections::Handshake handshake;
  PassageRun passage; ///< comp_started, comp_count, comp_left, cdd_cur, vc_cur, q_header
  std::string instr_text;
  LevelState level_rule; ///< cur_level, blk_score, blk_score2

  // Clock.
  sections::Countdown clock;
  bool clock_stopped = false;
  std::int16_t saved_secs = 0;
  bool timer_shown = true;

  // Scrolling of the question area.
  bool scroll_armed = false;
  std::int16_t scroll_prev = 0;

  // Tables and cursors.
  data::TableOf<data::T1> plan;
  data::TableOf<data::Vrmd> vrmd;
  data::TableOf<data::Vsmd> vsmd;
  data::TableOf<data::Cdd> cdd;
  data::TableOf<data::Vcmd> vcmd;
  data::TableOf<data::Tdd> tdd;
  int plan_pos = 1, plan_end = 1;
  int vr_cur = 1, vr_end = 1;
  int vs_cur = 1, vs_end = 1;
  int cdd_end = 1;
  int vc_end = 1;
  int tdd_next = 1;

  app::Journal journal_;
  /// Answers confirmed in this section.
  int answered_ = 0;
  /// The recorded response of the answer being given again while the section resumes.
  const data::Record* replayed_ = nullptr;
};

} // namespace verbal
