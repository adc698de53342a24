/*
 * Runs the Quantitative section screen on top of TimedSection. The constructor lays out a
 * directions page over hidden question controls; Form_Load loads the plan and the two banks and
 * shows the first question, and Form_Activate starts the clock and either resumes an interrupted
 * section or starts its journal. Each Confirm records the response, adds to the score, moves
 * plan_pos on and shows the next plan entry, taking a problem-solving item from qpsd or a
 * data-sufficiency item from qdsmd at the level the score calls for, falling to other levels when
 * one is used up. The section ends at the plan's last entry, End Section, time over or an
 * exhausted bank.
 */
#include "sections/quant/frm_quant.h"

#include "sections/common/resume.h"
#include "sections/quant/bank.h"
#include "sections/quant/figures.h"
#include "sections/quant/quant_rules.h"
#include "sections/quant/resume.h"
#include "ui/platform.h"

#include <sstream>
#include <utility>

namespace quant {

namespace {

using data::FileId;
using data::Qdsmd;
using data::Qpsd;
using data::Qt1d;

// Design sizes and places in twips; the question text starts at kQdescTop and the five answer rows
// are laid out below it.
constexpr int kQdescTop = 840;
constexpr int kDesignBoxHeight = 495;
constexpr int kOneLineBoxHeight = 250;
constexpr int kTimerLeft = 6300;

// Shown and hidden together with the ovals and answer boxes as the directions page goes and comes
// back; Help is handled apart because it is on view exactly when the directions are not.
const char* const kQuestionControls[] = {"cmdConfirm", "cmdnext",   "cmdpause",
                                         "cmdtimer",   "cmdexit",   "cmdexitsection",
                                         "lab_q_no",   "lab_timer", "rtf_qdesc"};

std::string option(int i) {
  return "Option" + std::to_string(i);
}
std::string box(int i) {
  return "rtfopt" + std::to_string(i);
}

std::string instructions() {
  const std::string gap = "\r\n\r\n";
  return "GENERAL DIRECTIONS" + gap +
         "Numbers :All numbers used are real numbers, unless otherwise stated." + gap +
         "Figures : The diagrams and figures that accompany these questions are for the purpose "
         "of providing information useful in answering the questions. They are drawn as "
         "accurately as possible, but are not to scale. All figures are in a plane unless "
         "otherwise stated." +
         gap + "DIRECTIONS FOR PROBLEM SOLVING QUESTIONS " + gap +
         "Each mathematical question has five possible answers. Indicate your choice of the "
         "correct answer by clicking on the oval next to it. " +
         gap + "DIRECTIONS FOR DATA SUFFICIENCY QUESTIONS" + gap +
         "Each question is followed by two numbered statements, (1) and (2). You are to "
         "determine whether the data given in the statements are sufficient for answering the "
         "question. Use the data given, along with your knowledge of mathematics and everyday "
         "facts, to choose between the five possible answers. Click on the oval next to your "
         "choice.";
}

// Static, so it outlives the screen, which keeps only a reference to its setup. unfinishedBelow
// equals kQuestions, so an early end at any question before the last leaves the login unfinished.
// Exit's answer outlives the screen, the section does not end the test, and it hands over to
// frm_verbal.
const sections::SectionSetup& quantitativeSetup() {
  static const sections::SectionSetup quantitative{
      "Quantitative",
      FileId::qt1d,
      &app::Globals::g_quant_secs,
      kQuestions,
      kQuestions,
      {"Quantitative Section Over\r\nPress Ok to Continue", ui::Buttons::OK, ui::Icon::None,
       "Good Luck "},
      {"Time Over, Press Ok to Continue", ui::Buttons::OK, ui::Icon::Information, "Time Over"},
      {"       Test paused , Press OK to Continue \r\n(This Facility is not available in the "
       "actual KORVAT) ",
       ui::Buttons::OK, ui::Icon::None, ""},
      ui::cautiousQuestion("Do you really want to end Quantitative Section ", ui::Icon::Question,
                           "Section end"),
      ui::cautiousQuestion("Are you sure you want to exit ", ui::Icon::Question, "Exit"),
      true,
      false,
      "frm_verbal"};
  return quantitative;
}

// Default stream formatting: 3.0 is written as 3, and at most six significant digits are kept.
std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

} // namespace

frm_quant::frm_quant(ui::Application& app)
    : sections::TimedSection(app, "frm_quant", quantitativeSetup()) {
  setCaption("Section - Quantitative Instructions");
  setSize(9900, 7400);

  // Design state: the directions page is up and every question control is hidden.
  auto& qno = add("lab_q_no", ui::Kind::Label, 600, 360, 3500, 255, "Question");
  // Every control of the question page starts hidden; CMD_PROCEED_Click shows them.
  qno.setVisible(false);
  // The countdown stands in the top row left of where the figures are drawn (from 7700 on).
  auto& timer = add("lab_timer", ui::Kind::Label, kTimerLeft, 360, 1200, 255);
  timer.setVisible(false);
  timer.setCountdown();

  auto& qdesc = add("rtf_qdesc", ui::Kind::Label, 600, kQdescTop, 7575, 1800);
  qdesc.setVisible(false);
  qdesc.onMouseDown = [this] { rtf_qdesc_MouseDown(); };

  // The rows are first placed for five boxes of design height below the 1800-twip question;
  // setCheckBox moves them once real heights are known.
  const RowTops tops = rowTops(
      kQdescTop, 1800,
      {kDesignBoxHeight, kDesignBoxHeight, kDesignBoxHeight, kDesignBoxHeight, kDesignBoxHeight});
  for (int i = 1; i <= 5; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    auto& oval = add(option(i), ui::Kind::OptionButton, 600, tops.oval[k], 255, 495, "Option1");
    oval.setVisible(false);
    oval.onClick = [this, i] { Option_Click(i); };
    auto& area =
        add("Label" + std::to_string(i), ui::Kind::Label, 855, tops.box[k], 105, kDesignBoxHeight);
    // A narrow area between the oval and its text box; a click on it selects the oval.
    area.onClick = [this, i] { Label_Click(i); };
    auto& text = add(box(i), ui::Kind::TextBox, 960, tops.box[k], 8535, kDesignBoxHeight, "Text1");
    text.setMultiLine(true);
    text.setVisible(false);
    text.onClick = [this, i] { rtfopt_Click(i); };
    text.onMouseDown = [this, i] { rtfopt_MouseDown(i); };
    sections::declareAnswerRow(i, oval, text, &area);
  }

  auto& instruct = add("rtf_instruct", ui::Kind::TextBox, 360, 360, 9180, 6120, "Text1");
  instruct.setMultiLine(true);
  instruct.setFontName("Arial");
  instruct.onGotFocus = [this] { rtf_instruct_GotFocus(); };
  add("CMD_PROCEED", ui::Kind::Button, 4200, 6720, 1500, 375, "&Continue").onClick = [this] {
    CMD_PROCEED_Click();
  };

  struct ButtonDesign {
    const char* name;
    const char* caption;
    void (frm_quant::*handler)();
  };
  const ButtonDesign buttons[] = {
      {"cmdexit", "E&xit", &frm_quant::cmdexit_Click},
      {"cmdexitsection", "&End Section", &frm_quant::cmdexitsection_Click},
      {"cmdtimer", "&Timer", &frm_quant::cmdtimer_Click},
      {"cmdpause", "&Pause", &frm_quant::cmdpause_Click},
      {"cmdhelp", "&Help", &frm_quant::cmdhelp_Click},
      {"cmdnext", "&Next", &frm_quant::cmdnext_Click},
      {"cmdConfirm", "Confirm", &frm_quant::cmdConfirm_Click}};
  // Seven buttons, 1215 twips wide and 1320 apart, run from left 360 to 8280 along the bottom row.
  int left = 360;
  for (const auto& b : buttons) {
    auto& button = add(b.name, ui::Kind::Button, left, 6720, 1215, 375, b.caption);
    button.setVisible(false);
    // The member pointer is captured by value, since the local array `buttons` is gone once the
    // constructor returns.
    button.onClick = [this, h = b.handler] { (this->*h)(); };
    left += 1320;
  }
  (*this)("cmdnext").setEnabled(false);
  (*this)("cmdConfirm").setEnabled(false);

  // The nine figure labels start hidden at 0, 0; drawFigure places and shows those a figure uses.
  for (const auto& f : kFigureLabels) {
    add(f.name, ui::Kind::Label, 0, 0, 135, 255, f.caption).setVisible(false);
  }

  // The notice in the top row between the question number and the countdown.
  addClockAndKeys(3600, 120, 3300, 255);
}

void frm_quant::Form_Load() {
  // A Quantitative section already over loads nothing, so no question is chosen or shown.
  if (session().progress.quantitativeOver())
    return;
  instr_text = instructions();
  (*this)("rtf_instruct").setCaption(instr_text);
  setCheckBox();
  g().g_section_no = "2";
  q_time = 0;
  timer_shown = true;
  clock.reset();
  plan = data::loadTable(appDir(), FileId::qt1d);
  qdsmd = data::loadTable(appDir(), FileId::qdsmd);
  qpsd = data::loadTable(appDir(), FileId::qpsd);
  tsgd = data::loadTable(appDir(), FileId::tsgd);
  if (const auto& resume = session().resume) {
    // The first question comes up as it did when the section started.
    reopenAnswered(qpsd, qdsmd,
                   sections::sectionResponses(data::loadTable(appDir(), FileId::uspd),
                                              resume->responsesBefore));
  }
  // The plan, both bank cursors and the question number restart at 1, so the section begins at the
  // plan's first entry.
  plan_pos = 1;
  ps_cur = 1;
  ds_cur = 1;
  q_no = 1;
  showQuestionNumber();
  // Stays 1 until the first data-sufficiency question is shown, so that question alone gets the
  // Instructions caption.
  first_display = 1;
  // At question 1 an exhausted bank ends the section here, before the screen was ever activated.
  Disp_Main_Rec();
}

void frm_quant::Form_Activate() {
  startSection();
  // exchange clears the session's resume journal, so it is used at most once even if the screen is
  // activated again.
  if (auto resume = std::exchange(session().resume, std::nullopt)) {
    // The responses after the first responsesBefore in the responses file are this section's
    // answers, given again in order.
    resumeFrom(*resume, sections::sectionResponses(uspd, resume->responsesBefore));
    return;
  }
  // A new section's responses follow all those already on file.
  startJournal(uspd.size());
}

// Earlier tests' responses and results are carried over by reading the files here, since both
// are rewritten whole later.
void frm_quant::startSection() {
  // Runs on each activation and from emptyBank; startClock zeroes both sections' second counters,
  // and the response and result tables are read afresh.
  C_score = 0;
  startClock();
  uspd = data::loadTable(appDir(), FileId::uspd);
  tdd = data::loadTable(appDir(), FileId::tdd);
}

std::vector<std::pair<std::string, std::string>> frm_quant::fields() const {
  // The section's state as name and text pairs in a fixed order; flags are written True or False
  // and the scores through number().
  return {{"q_no", std::to_string(q_no)},
          {"q_type", q_type},
          {"req_level", std::to_string(req_level)},
          {"q_level", std::to_string(q_level)},
          {"C_score", number(C_score)},
          {"I_score", number(I_score)},
          {"sel_ans", std::to_string(sel_ans)},
          {"ans_flag", std::to_string(ans_flag)},
          {"q_time", std::to_string(q_time)},
          {"plan_pos", std::to_string(plan_pos)},
          {"ps_cur", std::to_string(ps_cur)},
          {"ds_cur", std::to_string(ds_cur)},
          {"clock_stopped", clock_stopped ? "True" : "False"},
          {"timer_shown", timer_shown ? "True" : "False"},
          {"next_pressed", handshake.next_pressed ? "True" : "False"},
          {"changed_after_next", handshake.changed_after_next ? "True" : "False"},
          {"first_display", std::to_string(first_display)}};
}

std::optional<sections::QuestionOnScreen> frm_quant::questionOnScreen() const {
  const std::string* id = nullptr;
  // An id is given only when the cursor for the current type lies in 1 to next() - 1 of its bank
  // and the screen is still loaded.
  if (q_type == "P" && ps_cur >= 1 && ps_cur < qpsd.next())
    id = &qpsd[ps_cur].get(Qpsd::id);
  else if (q_type == "D" && ds_cur >= 1 && ds_cur < qdsmd.next())
    id = &qdsmd[ds_cur].get(Qdsmd::id);
  if (!id || !loaded())
    return std::nullopt;
  return sections::QuestionOnScreen{q_type, *id, q_no, req_level, q_level};
}

// ---------------------------------------------------------------------------------------------
// The question loop

void frm_quant::Disp_Main_Rec() {
  (*this)("cmdConfirm").setEnabled(false);
  (*this)("cmdnext").setEnabled(false);
  // Past the plan's end q_type is empty and neither branch runs, leaving Next and Confirm disabled
  // and the question as it was.
  q_type = plan_pos < plan.next() ? normalType(plan[plan_pos].get(Qt1d::type)) : std::string();
  if (q_type == "P") {
    disp_Prob_Solve();
    // The choice may have ended the section over an exhausted bank and unloaded the screen;
    // nothing more is set on it then.
    if (!loaded())
      return;
    setCaption("  Problem Solving");
  } else if (q_type == "D") {
    Disp_Data_Suff();
    if (!loaded())
      return;
    if (first_display == 1) {
      setCaption("  Quantitative - Instructions");
      first_display = 2;
    } else {
      setCaption("  Data Sufficiency");
    }
  }
}

// The item score is ignored: the level comes from the running score and the question number, 0
// when levelFor gives none.
std::int16_t frm_quant::setLevel(double /*mI_score*/, double mC_score, std::int16_t mq_no) const {
  return static_cast<std::int16_t>(levelFor(mC_score, mq_no).value_or(0));
}

// New shuffle keys matter to nothing before the bank is saved for an answer or at the section's
// end, so they reach the disk with that save rather than with a flushed write of their own.
void frm_quant::Shuffle_Records(const std::string& type, std::int16_t level) {
  // Only these two type names shuffle; any other does nothing and saves nothing.
  if (type == "Prob") {
    shuffleLevel(qpsd, level, platform().random());
    data::saveWithNext(appDir(), FileId::qpsd, qpsd);
  } else if (type == "Data_suff") {
    shuffleLevel(qdsmd, level, platform().random());
    data::saveWithNext(appDir(), FileId::qdsmd, qdsmd);
  }
}

template <class S>
bool frm_quant::chooseQuestion(data::TableOf<S>& bank, const char* shuffleName, int& cur) {
  q_level = setLevel(I_score, C_score, q_no);
  // req_level keeps the level asked for; q_level becomes the level the item was found at, which
  // differs after a fallback.
  req_level = q_level;
  // From the asked level, moving by nextLevelDown, each level tried is shuffled and saved first,
  // then its first unused slot, if any, becomes the cursor; the search returns the level where one
  // was found.
  const auto found = sections::searchLevels(
      q_level, [](int level) { return std::optional<int>(nextLevelDown(level)); },
      [&](int level) {
        Shuffle_Records(shuffleName, static_cast<std::int16_t>(level));
        const int slot = firstUnused(bank, level);
        // A level with nothing unused leaves the cursor where it was.
        if (slot != 0)
          cur = slot;
        return slot != 0;
      });
  if (found) {
    q_level = static_cast<std::int16_t>(*found);
    return true;
  }
  // No level holds an unused question of this type: the search would never end, so the
  // section ends here with what the candidate has answered.
  emptyBank();
  return false;
}

void frm_quant::emptyBank() {
  // At question 1 this happens while the screen loads, before it was ever activated.
  if (!started())
    startSection();
  endForEmptyBank();
}

void frm_quant::disp_Prob_Solve() {
  if (!chooseQuestion(qpsd, "Prob", ps_cur))
    return;
  const data::ConstRow<Qpsd> rec = qpsd[ps_cur];
  q_text = rec.get(Qpsd::question);
  cls();
  const std::int16_t figure = rec.get(Qpsd::figure);
  // Question 1 never shows a figure, nor does an id figurePlan does not know; the text's width is
  // then chosen for no figure.
  const bool figureShown = figure != 0 && q_no != 1 && figurePlan(figure).draws();
  if (figureShown)
    Display_Fig(figure);
  for (int i = 1; i <= 5; ++i)
    (*this)(box(i)).setCaption(rec.get(Qpsd::options[static_cast<std::size_t>(i - 1)]));
  auto& qdesc = (*this)("rtf_qdesc");
  qdesc.setWidth(problemSolvingWidth(qdesc.width(), figureShown));
  qdesc.setCaption(q_text);
  // Re-aligns the ovals and click areas with the answer boxes under the resized question.
  setCheckBox();
}

void frm_quant::Disp_Data_Suff() {
  if (!chooseQuestion(qdsmd, "Data_suff", ds_cur))
    return;
  const data::ConstRow<Qdsmd> rec = qdsmd[ds_cur];
  cls();
  // Clears any earlier figure and its labels before this question's own, if any, is drawn.
  Hide_fig_labels();
  q_text = dataSufficiencyText(rec.get(Qdsmd::question), rec.get(Qdsmd::statement1),
                               rec.get(Qdsmd::statement2));
  auto& qdesc = (*this)("rtf_qdesc");
  const std::int16_t figure = rec.get(Qdsmd::figure);
  // The width follows the figure id alone, even on question 1 where no figure is drawn.
  qdesc.setWidth(dataSufficiencyWidth(figure));
  if (figure != 0 && q_no != 1)
    Display_Fig(figure);
  for (int i = 1; i <= 5; ++i) {
    (*this)(box(i)).setCaption(kDataSufficiencyAnswers[static_cast<std::size_t>(i - 1)]);
  }
  qdesc.setCaption(q_text);
  qdesc.setHeight(dataSufficiencyHeight(qdesc.height(), rec.get(Qdsmd::tall)));
  // setRtfBox comes first: it makes each box one line high and places it, and setCheckBox then
  // lays out the ovals and click areas from those heights.
  setRtfBox();
  setCheckBox();
}

void frm_quant::setRtfBox() {
  const auto& qdesc = (*this)("rtf_qdesc");
  // Rows go below the question's current top and height, which Disp_Data_Suff has just set.
  const RowTops tops = rowTops(qdesc.top(), qdesc.height(),
                               {kOneLineBoxHeight, kOneLineBoxHeight, kOneLineBoxHeight,
                                kOneLineBoxHeight, kOneLineBoxHeight});
  for (int i = 1; i <= 5; ++i) {
    auto& text = (*this)(box(i));
    text.setHeight(kOneLineBoxHeight);
    text.setTop(tops.box[static_cast<std::size_t>(i - 1)]);
  }
}

void frm_quant::setCheckBox() {
  const auto& qdesc = (*this)("rtf_qdesc");
  std::array<int, 5> heights{};
  for (int i = 1; i <= 5; ++i)
    heights[static_cast<std::size_t>(i - 1)] = (*this)(box(i)).height();
  const RowTops tops = rowTops(qdesc.top(), qdesc.height(), heights);
  for (int i = 1; i <= 5; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    (*this)(box(i)).setTop(tops.box[k]);
    (*this)(option(i)).setTop(tops.oval[k]);
    auto& area = (*this)("Label" + std::to_string(i));
    area.setTop(tops.box[k]);
    area.setHeight(heights[k]);
  }
}

void frm_quant::cmdConfirm_Click() {
  // The figure and its labels go before the next question is drawn; clearing all five ovals keeps
  // no answer from carrying over.
  Hide_fig_labels();
  (*this)("cmdConfirm").setBackColour(ui::kButtonFace);
  for (int i = 1; i <= 5; ++i)
    (*this)(option(i)).setValue(0);

  const bool ps = q_type == "P";
  if (ps || q_type == "D") {
    if (ps) {
      recordAnswer(qpsd, ps_cur);
    } else {
      recordAnswer(qdsmd, ds_cur);
    }
    // Points are judged at req_level, the level asked for, not at the level the item was found at.
    I_score = answerPoints(req_level, ans_flag == 1);
    if (addsToScore(q_type, q_no))
      C_score += I_score;
  }

  // plan_pos stops at plan.next(), which is the end test just below; add16 keeps the count in 16
  // bits.
  if (plan_pos < plan.next())
    plan_pos = app::add16(plan_pos, 1);
  if (plan_pos >= plan.next()) {
    // Confirming the plan's last entry ends the section by its last answer instead of showing
    // another question.
    endByLastAnswer();
    return;
  }
  q_no = app::add16(q_no, 1);
  Disp_Main_Rec();
  // The next question may have ended the section over an exhausted bank; the screen is then
  // unloaded and nothing else is touched.
  if (!loaded())
    return;
  // The question's time restarts only once the new question is up.
  q_time = 0;
  (*this)("cmdnext").setEnabled(false);
  showQuestionNumber();
}

template <class S> void frm_quant::recordAnswer(data::TableOf<S>& bank, int cur) {
  const data::Row<S> item = bank[cur];
  const std::int16_t correct = item.get(S::answer);
  // 1 when the chosen answer equals the item's answer, otherwise 0.
  ans_flag = sel_ans == correct ? 1 : 0;

  auto response = responseFor(item.get(S::id), correct, sel_ans, q_type, q_level);
  // A response given again while resuming is already on file, so it is not added twice; the item
  // is still marked used below.
  if (!answeredAgain(response)) {
    uspd.add(std::move(response));
    // The response is saved before the used flag, so a crash between the two leaves an answer
    // whose item is still free, which going on repairs, never an item taken without an answer.
    data::saveLater(appDir(), FileId::uspd, uspd);
  }
  item.set(S::used, true);
  data::saveLater(appDir(), S::kFile, bank);
}

void frm_quant::showQuestionNumber() {
  (*this)("lab_q_no").setCaption("Question No : " + std::to_string(q_no) + " of 37");
}

void frm_quant::afterResult() {
  // Each test-status record of the current test is marked taken and saved with the section result.
  markTaken(tsgd, g().g_test_no);
  data::saveLater(appDir(), FileId::tsgd, tsgd);
}

// ---------------------------------------------------------------------------------------------
// Answers: the option handlers and the Next/Confirm handshake

void frm_quant::Label_Click(int Index) {
  (*this)(option(Index)).setValue(1);
}

void frm_quant::rtfopt_Click(int Index) {
  (*this)(option(Index)).setValue(1);
  // Focus moves to Next only when the handshake allows Next for the current choice.
  if (sections::Handshake::allowNext(*this))
    (*this)("cmdnext").setFocus();
}

// A press on the question text or an answer box moves the focus to Help, away from the text
// controls.
void frm_quant::rtf_qdesc_MouseDown() {
  (*this)("cmdhelp").setFocus();
}
void frm_quant::rtfopt_MouseDown(int) {
  (*this)("cmdhelp").setFocus();
}

// Focus arriving on the directions text goes on to Continue while Continue is shown.
void frm_quant::rtf_instruct_GotFocus() {
  if ((*this)("CMD_PROCEED").visible())
    (*this)("CMD_PROCEED").setFocus();
}

// ---------------------------------------------------------------------------------------------
// Directions, clock, pause and the early ends

void frm_quant::setQuestionControlsVisible(bool visible) {
  // lab_timer is in the list, so showing the question shows it too; CMD_PROCEED_Click then sets it
  // back to timer_shown.
  for (const char* name : kQuestionControls)
    (*this)(name).setVisible(visible);
  for (int i = 1; i <= 5; ++i) {
    (*this)(option(i)).setVisible(visible);
    (*this)(box(i)).setVisible(visible);
  }
}

// Help is hidden while the directions are up, since Continue is the way back.
void frm_quant::cmdhelp_Click() {
  (*this)("cmdhelp").setVisible(false);
  (*this)("rtf_instruct").setVisible(true);
  (*this)("CMD_PROCEED").setVisible(true);
  setQuestionControlsVisible(false);
}

void frm_quant::CMD_PROCEED_Click() {
  // With no question on screen (q_type empty) the caption stays as it was.
  if (q_type == "P")
    setCaption("  Problem Solving");
  if (q_type == "D")
    setCaption("  Data Sufficiency");
  (*this)("rtf_instruct").setVisible(false);
  (*this)("CMD_PROCEED").setVisible(false);
  setQuestionControlsVisible(true);
  // A countdown the candidate hid stays hidden.
  (*this)("lab_timer").setVisible(timer_shown);
  auto& help = (*this)("cmdhelp");
  help.setVisible(true);
  help.setFocus();
}

// ---------------------------------------------------------------------------------------------
// Figures

void frm_quant::Display_Fig(std::int16_t mfig_id) {
  const FigurePlan figure = figurePlan(mfig_id);
  // An unknown id clears nothing and draws nothing, leaving the current drawing in place.
  if (!figure.draws())
    return;
  cls();
  drawFigure(*this, figure);
}

void frm_quant::Hide_fig_labels() {
  // Clears the drawing as well as hiding the labels, so the figure area is left empty.
  cls();
  for (const auto& f : kFigureLabels)
    (*this)(f.name).setVisible(false);
}

} // namespace quant
