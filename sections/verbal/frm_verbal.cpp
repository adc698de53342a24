/*
 * Runs the Verbal section screen. The constructor builds the directions page, two passage boxes,
 * the question area with five answer rows, a scroll bar and the bottom buttons. Form_Load reads
 * the plan and the banks into tables and caches each table's end. Form_Activate starts the clock
 * and either resumes from earlier responses or starts a journal. CMD_PROCEED_Click shows the first
 * question through display_main_rec, which picks display_Vcomp, Display_Sent or Display_Reas by
 * the plan's type code. cmdConfirm_Click records the answer, marks the item used, adds its points,
 * then moves plan_pos on to the next entry or ends the section.
 */
#include "sections/verbal/frm_verbal.h"

#include "sections/common/resume.h"
#include "sections/verbal/bank.h"
#include "sections/verbal/layout.h"
#include "sections/verbal/resume.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <sstream>
#include <utility>

namespace verbal {

namespace {

using data::Cdd;
using data::T1;
using data::Vcmd;
using data::Vrmd;
using data::Vsmd;

// The plan's type codes are compared trimmed of blanks and upper-cased, except where the
// section asks for an exact "C" or "S".
std::string trimUpper(const std::string& s) {
  // Only spaces are trimmed, not tabs; "  r " gives "R", and a string of blanks gives an empty
  // string.
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  const auto last = s.find_last_not_of(' ');
  std::string t = s.substr(first, last - first + 1);
  std::transform(t.begin(), t.end(), t.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return t;
}

// An OK box without an icon, under the default title.
ui::MessageBox plainBox(std::string text) {
  return {std::move(text), ui::Buttons::OK, ui::Icon::None, {}};
}

// A function-local static, built once on first call, so every frm_verbal is handed the same setup
// object.
const sections::SectionSetup& verbalSetup() {
  static const sections::SectionSetup verbalSection{
      "Verbal",
      data::FileId::t1,
      &app::Globals::g_verbal_secs,
      kQuestions,
      // Below 42: every early end of this section leaves the login unfinished.
      kQuestions + 1,
      {" Verbal Section Over \r\nClick Ok to Continue", ui::Buttons::OK, ui::Icon::Information,
       "Good Luck"},
      {"Verbal Time Over, Press Ok to Continue", ui::Buttons::OK, ui::Icon::Information,
       "Time Over"},
      plainBox("       Test paused , Press OK to Continue \r\n(This Facility "
               "is not available in the actual KORVAT) "),
      ui::cautiousQuestion("Are you sure, you want to exit the Section?", ui::Icon::Question,
                           "Confirmation"),
      ui::cautiousQuestion("Are you sure, you want to Exit the Test?", ui::Icon::Question,
                           "Confirmation"),
      false,
      true,
      "frm_summary"};
  return verbalSection;
}

} // namespace

// The directions box and the passage boxes share the same top-left corner; only one of them is
// visible at a time.
frm_verbal::frm_verbal(ui::Application& a)
    : sections::TimedSection(a, "frm_verbal", verbalSetup()) {
  setCaption("Verbal Instructions");
  setSize(9900, 6500);

  // The design-time state is the directions page.
  auto& counter = add("lab_q_no", ui::Kind::Label, 100, 100, 4000, 300);
  // The question counter stays hidden on the directions page; show_controls reveals it.
  counter.setVisible(false);
  add("lab_timer", ui::Kind::Label, 8100, 100, 1500, 300).setCountdown();

  auto& instruct = add("rtf_instruct", ui::Kind::TextBox, 100, 500, 9500, 5200);
  instruct.setMultiLine(true);
  instruct.onGotFocus = [this] { rtf_instruct_GotFocus(); };
  add("CMD_PROCEED", ui::Kind::Button, 4200, 5850, 1500, 400, "&Continue").onClick = [this] {
    CMD_PROCEED_Click();
  };

  auto& comp = add("rtf_comp", ui::Kind::TextBox, 100, 500, 4200, 5200);
  comp.setMultiLine(true);
  comp.setVisible(false);
  comp.onGotFocus = [this] { rtf_comp_GotFocus(); };
  auto& comp1 = add("rtf_comp1", ui::Kind::TextBox, 100, 500, 4200, 5200);
  comp1.setMultiLine(true);
  comp1.setVisible(false);

  // The question area; the controls inside it are placed relative to it.
  auto& picture = add("Picture1", ui::Kind::PictureBox, 100, 500, 9500, kAreaHeight);
  picture.setVisible(false);
  // Each control created through inArea is parented to Picture1 and starts hidden, so its
  // coordinates are relative to the question area.
  auto inArea = [&](ui::Control& c) -> ui::Control& {
    c.setContainer("Picture1");
    c.setVisible(false);
    return c;
  };
  auto& desc = inArea(add("RTFQ_DESC", ui::Kind::Label, 500, 450, 8500, 1455));
  desc.setAutoSize(true);
  auto& desc2 = inArea(add("RTFQ_DESC2", ui::Kind::TextBox, 500, 450, 8500, 1455));
  desc2.setMultiLine(true);
  desc2.onGotFocus = [this] { RTFQ_DESC2_GotFocus(); };
  // Row n is first placed at 1900 + 400·n, so row 1 starts at 2300 and row 5 at 3900; setCheckBox
  // restacks them by real height before a question is seen. n is captured by value so each handler
  // knows its own row.
  for (int n = 1; n <= 5; ++n) {
    auto& mark = inArea(
        add("Option" + std::to_string(n), ui::Kind::OptionButton, 200, 1900 + 400 * n, 255, 255));
    mark.onClick = [this, n] { Option_Click(n); };
    auto& text = inArea(
        add("txtoption" + std::to_string(n), ui::Kind::Label, 500, 1910 + 400 * n, 8500, 255));
    text.setAutoSize(true);
    text.onClick = [this, n] { txtoption_Click(n); };
    sections::declareAnswerRow(n, mark, text);
  }
  auto& bar = inArea(add("VScroll1", ui::Kind::ScrollBar, 4900, 0, 255, kAreaHeight));
  bar.onChange = [this] { VScroll1_Change(); };
  bar.onGotFocus = [this] { VScroll1_GotFocus(); };

  // Each bottom-row button is described by name, left edge, width, caption and the member function
  // its click calls through a captured member pointer.
  struct ButtonSpec {
    const char* name;
    int left, width;
    const char* caption;
    void (frm_verbal::*handler)();
  };
  const ButtonSpec buttons[] = {
      {"cmdexit", 100, 1200, "E&xit", &frm_verbal::cmdexit_Click},
      {"cmdendsection", 1450, 1500, "&End Section", &frm_verbal::cmdendsection_Click},
      {"cmdpause", 3100, 1200, "&Pause", &frm_verbal::cmdpause_Click},
      {"cmdtimer", 4450, 1200, "&Timer", &frm_verbal::cmdtimer_Click},
      {"cmdhelp", 5800, 1200, "&Help", &frm_verbal::cmdhelp_Click},
      {"cmdnext", 7150, 1100, "&Next", &frm_verbal::cmdnext_Click},
      {"cmdConfirm", 8350, 1250, "&Confirm", &frm_verbal::cmdConfirm_Click},
  };
  // All these buttons start hidden; Next and Confirm also start disabled until an answer is
  // chosen.
  for (const ButtonSpec& b : buttons) {
    auto& button = add(b.name, ui::Kind::Button, b.left, 5850, b.width, 400, b.caption);
    button.setVisible(false);
    button.onClick = [this, h = b.handler] { (this->*h)(); };
  }
  (*this)("cmdnext").setEnabled(false);
  (*this)("cmdConfirm").setEnabled(false);

  // The notice in the top row between the question number and the countdown.
  addClockAndKeys(4200, 100, 3800, 300);
}

// Looks the control up by name on every call, so no references to controls are held across calls.
ui::Control& frm_verbal::txtoption(int n) const {
  return (*this)("txtoption" + std::to_string(n));
}
ui::Control& frm_verbal::option(int n) const {
  return (*this)("Option" + std::to_string(n));
}

// ---------------------------------------------------------------------------------------------
// Loading and screen states

void frm_verbal::Form_Load() {
  // The directions text is kept in instr_text as well as shown.
  instr_text = instructionText();
  (*this)("rtf_instruct").setCaption(instr_text);
  setCheckBox();
  g().g_section_no = "1";
  section_started = false;
  timer_shown = true;
  // q_no starts at 0, so the counter reads "Question No.  1 of" the section's question count;
  // display_main_rec raises q_no before each question.
  q_no = 0;
  q_time = 1;
  (*this)("lab_q_no")
      .setCaption("Question No.  " + std::to_string(q_no + 1) + " of " +
                  std::to_string(kQuestions) + " ");
  clock_stopped = false;
  clock.reset();

  // Each end value caches next() at load, and the later bounds checks compare cursors with these
  // cached values rather than with next().
  plan = data::loadTable(appDir(), data::FileId::t1);
  plan_end = plan.next();
  vrmd = data::loadTable(appDir(), data::FileId::vrmd);
  vr_end = vrmd.next();
  vsmd = data::loadTable(appDir(), data::FileId::vsmd);
  vs_end = vsmd.next();
  cdd = data::loadTable(appDir(), data::FileId::cdd);
  cdd_end = cdd.next();
  vcmd = data::loadTable(appDir(), data::FileId::vcmd);
  vc_end = vcmd.next();
  tdd = data::loadTable(appDir(), data::FileId::tdd);

  // The first plan entry's type is read early so show_controls knows whether to show the passage
  // box for the first question; an empty plan leaves the type empty.
  q_type = plan.empty() ? std::string() : plan[1].get(T1::type);
  (*this)("cmdnext").setEnabled(false);
}

void frm_verbal::Form_Activate() {
  startClock();
  // std::exchange takes the pending resume and clears it in the session, so the same resume is
  // applied once only.
  if (auto resume = std::exchange(session().resume, std::nullopt)) {
    const std::vector<data::Record> answers = sections::sectionResponses(
        data::loadTable(appDir(), data::FileId::uspd), resume->responsesBefore);
    // The first question comes up as it did when the section started.
    reopenAnswered(vrmd, vsmd, cdd, vcmd, answers);
    resumeFrom(*resume, answers);
    return;
  }
  // With no resume, the journal starts from the number of responses already on disk.
  startJournal(data::loadTable(appDir(), data::FileId::uspd).size());
}

std::vector<std::pair<std::string, std::string>> frm_verbal::fields() const {
  // The score goes through a stream so the double is written in the stream's default format.
  std::ostringstream score;
  score << C_score;
  return {{"q_no", std::to_string(q_no)},
          {"q_type", q_type},
          {"q_id", q_id},
          {"req_level", std::to_string(req_level)},
          {"q_level", std::to_string(q_level)},
          {"C_score", score.str()},
          {"q_time", std::to_string(q_time)},
          {"plan_pos", std::to_string(plan_pos)},
          {"comp_count", std::to_string(passage.comp_count)},
          {"comp_left", std::to_string(passage.comp_left)},
          // Where the question on view is in its bank, for tools that read its key.
          {"vs_cur", std::to_string(vs_cur)},
          {"vr_cur", std::to_string(vr_cur)},
          {"clock_stopped", clock_stopped ? "True" : "False"}};
}

std::optional<sections::QuestionOnScreen> frm_verbal::questionOnScreen() const {
  // Nothing is reported before the first question has been shown or once the screen is no longer
  // loaded.
  if (!section_started || !loaded())
    return std::nullopt;
  // The type and code as the response to it records them (see cmdConfirm_Click).
  if (q_type == "C" && !q_id.empty())
    return sections::QuestionOnScreen{"C", q_id, q_no, req_level, q_level};
  // Each cursor is checked against its bank's cached end before its row is read.
  if (q_type == "S" && vs_cur >= 1 && vs_cur < vs_end)
    return sections::QuestionOnScreen{"S", vsmd[vs_cur].get(Vsmd::id), q_no, req_level, q_level};
  if (trimUpper(q_type) == "R" && vr_cur >= 1 && vr_cur < vr_end)
    return sections::QuestionOnScreen{"R", vrmd[vr_cur].get(Vrmd::id), q_no, req_level, q_level};
  return std::nullopt;
}

// Also reached through proceed(). section_started is set only after the first question is shown
// with the screen still loaded, so later Continue clicks from the help page go back to the
// question without moving on.
void frm_verbal::CMD_PROCEED_Click() {
  (*this)("Picture1").setVisible(true);
  show_controls();
  if (!section_started) {
    display_main_rec();
    if (!loaded())
      return;
    section_started = true;
  }
}

void frm_verbal::cmdhelp_Click() {
  Disp_instruct();
}

// Only the visibility of controls changes, so Continue shows the same question again.
void frm_verbal::Disp_instruct() {
  (*this)("rtf_instruct").setVisible(true);
  (*this)("CMD_PROCEED").setVisible(true);
  for (const char* name : {"cmdConfirm", "Picture1", "cmdhelp", "cmdnext", "cmdpause", "cmdexit",
                           "cmdendsection", "cmdtimer", "lab_q_no", "rtf_comp", "RTFQ_DESC"}) {
    (*this)(name).setVisible(false);
  }
  for (int n = 1; n <= 5; ++n) {
    option(n).setVisible(false);
    txtoption(n).setVisible(false);
  }
}

void frm_verbal::show_controls() {
  for (const char* name : {"cmdConfirm", "cmdhelp", "cmdnext", "cmdpause", "cmdtimer", "lab_q_no",
                           "RTFQ_DESC", "cmdexit", "cmdendsection"}) {
    (*this)(name).setVisible(true);
  }
  for (int n = 1; n <= 5; ++n) {
    option(n).setVisible(true);
    txtoption(n).setVisible(true);
  }
  (*this)("rtf_comp").setVisible(q_type == "C");
  (*this)("CMD_PROCEED").setVisible(false);
  (*this)("rtf_instruct").setVisible(false);
}

// Moves focus to Exit so the passage box never keeps the caret.
void frm_verbal::rtf_comp_GotFocus() {
  (*this)("cmdexit").setFocus();
}

// Focus moves to Continue only while the directions page is showing it.
void frm_verbal::rtf_instruct_GotFocus() {
  if ((*this)("CMD_PROCEED").visible())
    (*this)("CMD_PROCEED").setFocus();
}

void frm_verbal::RTFQ_DESC2_GotFocus() {
  (*this)("cmdhelp").setFocus();
}

// ---------------------------------------------------------------------------------------------
// Answering

void frm_verbal::txtoption_Click(int Index) {
  // A click on an answer's text selects its option as if the option button itself had been
  // clicked.
  option(Index).setValue(1);
  auto& next = (*this)("cmdnext");
  // Only a click on the first answer's text calls markNext.
  if (Index == 1)
    sections::markNext(next);
  // Focus moves to Next only when the handshake allows it.
  if (sections::Handshake::allowNext(*this))
    next.setFocus();
}

void frm_verbal::cmdConfirm_Click() {
  (*this)("cmdConfirm").setBackColour(ui::kButtonFace);
  // The marks are cleared before recording; the choice itself is taken from sel_ans.
  for (int n = 1; n <= 5; ++n)
    option(n).setValue(0);

  // The item answered, when one is on screen, and the save of its used flag.
  const std::string* id = nullptr;
  std::int16_t correct = 0;
  const char* type = nullptr;
  std::function<void()> saveUsed;
  // For a passage question, the vcmd row whose id equals q_id is marked used (the first match
  // only), while the id and correct answer are read from the slot that passage.answered() gives.
  if (q_type == "C") {
    // A "C" entry that opened no passage shows no question, so it records nothing.
    const int answered = passage.answered();
    if (!q_id.empty() && answered >= 1 && answered < vc_end) {
      for (int slot = 1; slot < vc_end; ++slot) {
        if (vcmd[slot].get(Vcmd::id) == q_id) {
          vcmd[slot].set(Vcmd::used, true);
          break;
        }
      }
      saveUsed = [this] { data::saveLater(appDir(), data::FileId::vcmd, vcmd); };
      id = &vcmd[answered].get(Vcmd::id);
      correct = vcmd[answered].get(Vcmd::answer);
      type = "C";
    }
  } else if (q_type == "S") {
    if (vs_cur >= 1 && vs_cur < vs_end) {
      vsmd[vs_cur].set(Vsmd::used, true);
      saveUsed = [this] { data::saveLater(appDir(), data::FileId::vsmd, vsmd); };
      id = &vsmd[vs_cur].get(Vsmd::id);
      correct = vsmd[vs_cur].get(Vsmd::answer);
      type = "S";
    }
  } else if (trimUpper(q_type) == "R") {
    if (vr_cur >= 1 && vr_cur < vr_end) {
      vrmd[vr_cur].set(Vrmd::used, true);
      saveUsed = [this] { data::saveLater(appDir(), data::FileId::vrmd, vrmd); };
      id = &vrmd[vr_cur].get(Vrmd::id);
      correct = vrmd[vr_cur].get(Vrmd::answer);
      type = "R";
    }
  }

  // id is set only on a branch that also sets saveUsed, so saveUsed is filled whenever it is
  // called here.
  if (id) {
    auto response = responseFor(*id, correct, sel_ans, type, q_level);
    // A response already recorded for this question is not added again, but the item is still
    // marked used and the answer still scores.
    if (!answeredAgain(response)) {
      // The responses are read again at every answer, as the section always has. The response
      // is saved before the used flags, in the same batch: its file is put in place first, so a
      // crash between leaves an answer whose item is still free, which going on repairs, never
      // an item taken without an answer.
      uspd = data::loadTable(appDir(), data::FileId::uspd);
      uspd.add(std::move(response));
      data::saveLater(appDir(), data::FileId::uspd, uspd);
    }
    saveUsed();

    // ans_flag is 1 for a right answer and 0 otherwise; the points use req_level, the level asked
    // for, not q_level, the level actually found.
    ans_flag = sel_ans == correct ? 1 : 0;
    I_score = answerPoints(req_level, ans_flag);
    C_score += I_score;

    // When passage.finished() gives a slot inside the loaded cdd table, that passage is marked
    // used so choosePassage skips it later.
    const int finished = passage.finished();
    if (q_type == "C" && finished >= 1 && finished < cdd_end) {
      cdd[finished].set(Cdd::used, true);
      data::saveLater(appDir(), data::FileId::cdd, cdd);
    }
  }

  // Past the plan's end, only the break message is shown and the counters below are reset.
  // Otherwise plan_pos advances; with 41 entries plan_end is 42, so the answer at entry 41 moves
  // plan_pos to 42 and the section ends by its last answer.
  if (plan_pos >= plan_end) {
    if (ask(plainBox("Verbal Section Over, Take 5 Minutes Break ")) == ui::Reply::ScreenGone)
      return;
  } else {
    ++plan_pos;
    if (plan_pos >= plan_end) {
      endByLastAnswer();
      return;
    }
    display_main_rec();
    if (!loaded())
      return;
  }

  // Next stays disabled until an answer is chosen for the new question.
  q_time = 0;
  (*this)("cmdnext").setEnabled(false);
  (*this)("lab_q_no").setCaption(counterText(q_no));
}

// ---------------------------------------------------------------------------------------------
// Question loop and item choice

void frm_verbal::display_main_rec() {
  // q_no is raised before the question is drawn, so it is the number of the question being shown.
  q_no = app::add16(q_no, 1);
  (*this)("cmdConfirm").setEnabled(false);
  // Past the plan's end, no question is drawn and q_type keeps its previous value, which only sets
  // the caption below.
  if (plan_pos < plan_end) {
    q_type = plan[plan_pos].get(T1::type);
    const std::string type = trimUpper(q_type);
    if (type == "C") {
      display_Vcomp();
    } else if (type == "S") {
      Display_Sent();
    } else if (type == "R") {
      Display_Reas();
    }
    if (!loaded())
      return;
  }
  const std::string type = trimUpper(q_type);
  // The first question of the section keeps its caption when it is a passage question.
  if (type == "C" && q_no != 1)
    setCaption("  Reading Comprehension");
  if (type == "S")
    setCaption("  Sentence Correction");
  if (type == "R")
    setCaption("  Critical Reasoning");
}

// Counts the run of exact "C" entries from plan_pos; for types C, C, C, S it returns 3 and starts
// a passage of 3 questions. It returns 0 while a passage is running.
std::int16_t frm_verbal::checkcomp_Tot() {
  if (passage.comp_started)
    return 0;
  std::int16_t count = 0;
  for (int pos = plan_pos; pos < plan_end && plan[pos].get(T1::type) == "C"; ++pos) {
    count = app::add16(count, 1);
  }
  passage.begin(count);
  return count;
}

std::int16_t frm_verbal::setLevel(double score, std::int16_t question_no) {
  // The level rule also sees the points and right/wrong flag of the last answer.
  return verbal::setLevel(level_rule, score, question_no, I_score, ans_flag);
}

// New shuffle keys matter to nothing before the bank is saved for an answer or at the section's
// end, so they reach the disk with that save rather than with a flushed write of their own.
void frm_verbal::Shuffle_Records(const std::string& kind) {
  // Any kind other than "Sent" or "Reas" changes nothing.
  if (kind == "Sent") {
    shuffleLevelOne(vsmd, platform().random());
    data::saveWithNext(appDir(), data::FileId::vsmd, vsmd);
  } else if (kind == "Reas") {
    shuffleLevelOne(vrmd, platform().random());
    data::saveWithNext(appDir(), data::FileId::vrmd, vrmd);
  }
}

template <class S> void frm_verbal::setAnswers(data::ConstRow<S> item) {
  // Answer n is filled from option n − 1 of the item, so answers 1 to 5 use options 0 to 4.
  for (int n = 1; n <= 5; ++n)
    txtoption(n).setCaption(item.get(S::options[static_cast<std::size_t>(n - 1)]));
}

template <class S, class ShowQuestion>
void frm_verbal::displayItem(data::TableOf<S>& bank, int& cur, const char* shuffleKind,
                             std::optional<int> (*next)(int), ShowQuestion showQuestion) {
  // searchLevels tries the required level, then the levels the fallback cycle gives. Before each
  // try the level-1 keys are shuffled again, and a found slot is stored in cur. q_level becomes
  // the level found while req_level keeps the level asked for. When none is found the section ends
  // and nothing is drawn.
  Reset_Controls();
  q_level = setLevel(C_score, q_no);
  req_level = q_level;
  const auto found = searchLevels(q_level, next, [&](int lvl) {
    Shuffle_Records(shuffleKind);
    const int slot = firstUnused(bank, lvl);
    if (slot != 0)
      cur = slot;
    return slot != 0;
  });
  if (!found) {
    endForEmptyBank();
    return;
  }
  q_level = app::to16(*found);
  (*this)("rtf_comp").setVisible(false);
  const data::ConstRow<S> item = bank[cur];
  showQuestion(item);
  setAnswers(item);
  setCheckBox();
}

void frm_verbal::Display_Sent() {
  displayItem(vsmd, vs_cur, "Sent", sentenceFallback, [this](data::ConstRow<Vsmd> item) {
    (*this)("RTFQ_DESC2").setVisible(false);
    auto& desc = (*this)("RTFQ_DESC");
    desc.setVisible(true);
    desc.setCaption(item.get(Vsmd::sentence));
    // The part of the sentence that repeats option A is underlined; when there is none the
    // underline has length 0 at position 0.
    const auto part = repeatedPart(item.get(Vsmd::sentence), item.get(Vsmd::optionA));
    desc.setUnderlinedPart(part ? part->start : 0, part ? part->length : 0);
  });
}

void frm_verbal::Display_Reas() {
  // The underline set for sentence questions is turned off before a reasoning question is drawn.
  auto& desc = (*this)("RTFQ_DESC");
  desc.setUnderline(false);
  displayItem(vrmd, vr_cur, "Reas", ascendingFallback, [&](data::ConstRow<Vrmd> item) {
    q_text = reasoningText(item.get(Vrmd::question), item.get(Vrmd::statementI),
                           item.get(Vrmd::statementII), item.get(Vrmd::statementIII));
    // A third statement makes the question label 200 taller.
    if (!item.get(Vrmd::statementIII).empty())
      desc.setHeight(desc.height() + 200);
    desc.setCaption(q_text);
  });
}

void frm_verbal::display_Vcomp() {
  // The passage layout is applied first, before a passage is chosen.
  q_level = setLevel(C_score, q_no);
  req_level = q_level;
  Comp_setting();

  const bool continuing = passage.comp_started;
  bool shown = true;
  if (!continuing) {
    const std::int16_t count = checkcomp_Tot();
    // A run of one "C" entry gives count 1: no passage opens, q_id is cleared so Confirm records
    // nothing, and the running passage is dropped.
    if (count < 2) {
      // Too short a run for a passage: nothing new is shown, and no passage is left running.
      (*this)("rtf_comp").setVisible(true);
      q_id.clear();
      passage.drop();
      shown = false;
    } else {
      (*this)("lab_q_no")
          .setCaption("Question " + std::to_string(q_no) + " of " + std::to_string(kQuestions) +
                      " ");
      // Only the existence of a passage is tested at each level; the chosen passage is looked up
      // again at the level found, and it opens on its first unused question from slot 1.
      const auto found = searchLevels(q_level, ascendingFallback, [this, count](int lvl) {
        return choosePassage(cdd, vcmd, count, lvl) != 0;
      });
      if (!found) {
        endForEmptyBank();
        return;
      }
      q_level = app::to16(*found);
      const int chosen = choosePassage(cdd, vcmd, count, q_level);
      passage.open(chosen, nextQuestion(vcmd, cdd[chosen].get(Cdd::number), 1),
                   passageHeader(q_no, count));
      (*this)("rtf_comp").setVisible(true);
      Comp_setting();
    }
  } else {
    // The search starts at vc_cur itself; that question was marked used when it was confirmed, so
    // the next unused question of the same passage is found.
    passage.step();
    // The next question of the running passage, never one of another passage.
    const int next = passage.cdd_cur >= 1 && passage.cdd_cur < cdd_end
                         ? nextQuestion(vcmd, cdd[passage.cdd_cur].get(Cdd::number), passage.vc_cur)
                         : 0;
    if (next == 0) {
      endForEmptyBank();
      return;
    }
    passage.moveTo(next);
  }

  if (shown) {
    const data::ConstRow<Vcmd> question = vcmd[passage.vc_cur];
    q_id = question.get(Vcmd::id);
    q_text = question.get(Vcmd::question);
    (*this)("rtf_comp").setCaption(passage.q_header + "\r\n" + cdd[passage.cdd_cur].get(Cdd::text));
    (*this)("RTFQ_DESC2").setVisible(false);
    auto& desc = (*this)("RTFQ_DESC");
    desc.setVisible(true);
    desc.setCaption(q_text);
    setAnswers(question);
    // The first question of a passage stacks its answers under the question, while later questions
    // keep the first answer where it already is.
    stackProvisionally(continuing);
  }

  // The scroll range is computed from the provisional stacking, and setCheckBox then restacks the
  // answers with its wider gaps.
  passage.shown(vc_end, cdd_end);
  SET_SCROLL();
  setCheckBox();
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void frm_verbal::Reset_Controls() {
  (*this)("rtf_comp").setVisible(false);
  auto& picture = (*this)("Picture1");
  picture.setBorder(0);
  picture.setLeft(100);
  picture.setWidth(9500);
  (*this)("VScroll1").setVisible(false);
  auto& desc = (*this)("RTFQ_DESC");
  desc.setTop(450);
  desc.setLeft(500);
  desc.setWidth(8500);
  for (int n = 1; n <= 5; ++n) {
    option(n).setLeft(200);
    txtoption(n).setLeft(500);
    txtoption(n).setWidth(8500);
  }
}

// The question area moves to the right half, from left 4400 with width 5200, leaving the left side
// to the passage box.
void frm_verbal::Comp_setting() {
  (*this)("VScroll1").setLeft(4900);
  auto& picture = (*this)("Picture1");
  picture.setLeft(4400);
  picture.setWidth(5200);
  auto& desc = (*this)("RTFQ_DESC");
  desc.setTop(100);
  desc.setLeft(150);
  desc.setWidth(4600);
  for (int n = 1; n <= 5; ++n) {
    option(n).setLeft(100);
    txtoption(n).setLeft(400);
    txtoption(n).setWidth(4200);
  }
  (*this)("rtf_comp").setVisible(true);
}

// Answers are stacked 50 apart; a fresh question puts the first answer 200 below the bottom of the
// question.
void frm_verbal::stackProvisionally(bool keepFirst) {
  const auto& desc = (*this)("RTFQ_DESC");
  std::array<int, 5> heights{};
  for (int n = 1; n <= 5; ++n)
    heights[n - 1] = txtoption(n).height();
  const int first = keepFirst ? txtoption(1).top() : desc.top() + desc.height() + 200;
  const auto tops = stackTops(first, heights, 50);
  for (int n = 1; n <= 5; ++n)
    txtoption(n).setTop(tops[n - 1]);
}

void frm_verbal::setCheckBox() {
  const auto& desc = (*this)("RTFQ_DESC");
  std::array<int, 5> heights{};
  for (int n = 1; n <= 5; ++n)
    heights[n - 1] = txtoption(n).height();
  // The first answer goes 250 below the question, e.g. top 450 with height 1455 gives 2155, and
  // the answers are 100 apart. Each option mark sits 10 above its text.
  const auto tops = stackTops(desc.top() + desc.height() + 250, heights, 100);
  for (int n = 1; n <= 5; ++n) {
    txtoption(n).setTop(tops[n - 1]);
    option(n).setTop(tops[n - 1] - 10);
  }
}

void frm_verbal::SET_SCROLL() {
  const auto& last = txtoption(5);
  // An empty result means the answers fit, so the bar is hidden and the area drawn without a
  // border.
  const auto max = scrollMax(static_cast<double>(last.top()) + last.height());
  auto& bar = (*this)("VScroll1");
  auto& picture = (*this)("Picture1");
  if (!max) {
    bar.setVisible(false);
    picture.setBorder(0);
    return;
  }
  bar.setVisible(true);
  picture.setBorder(1);
  bar.setMax(*max);
  // The bar is reset to the top only when its range is at least 1.
  if (*max >= 1)
    bar.setValue(0);
}

void frm_verbal::VScroll1_GotFocus() {
  // The 200-step moves below happen only after the bar has had focus, so the value set in
  // SET_SCROLL does not step the text.
  scroll_armed = true;
}

void frm_verbal::VScroll1_Change() {
  auto& bar = (*this)("VScroll1");
  auto& desc = (*this)("RTFQ_DESC");
  const int v = bar.value();
  // At 0 the question goes back to top 50; at the maximum it moves up by how far the last answer
  // overruns the area, e.g. a last answer ending 300 below the area's bottom moves it up 300.
  if (v == 0) {
    desc.setTop(50);
    setCheckBox();
  } else if (v == bar.max()) {
    const auto& last = txtoption(5);
    desc.setTop(desc.top() - (last.top() + last.height() - kAreaHeight));
    setCheckBox();
  }
  if (scroll_armed) {
    // A value that did not rise, including an unchanged one, counts as scrolling down.
    if (v > scroll_prev) {
      Scroll_Up();
    } else {
      Scroll_Down();
    }
  }
  scroll_prev = app::to16(v);
}

// Moves the question 200 up and restacks the answers under it.
void frm_verbal::Scroll_Up() {
  auto& desc = (*this)("RTFQ_DESC");
  desc.setTop(desc.top() - 200);
  setCheckBox();
}

// Moves the question 200 down and restacks the answers under it.
void frm_verbal::Scroll_Down() {
  auto& desc = (*this)("RTFQ_DESC");
  desc.setTop(desc.top() + 200);
  setCheckBox();
}

} // namespace verbal
