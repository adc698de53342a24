#include "sections/verbal/frm_verbal.h"

#include "sections/verbal/bank.h"
#include "sections/verbal/layout.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <sstream>

namespace verbal {

namespace {

constexpr int kPassageOptions[5] = {3, 4, 5, 6, 7};
constexpr int kReasoningOptions[5] = {3, 4, 5, 6, 7};

// The plan's type codes are compared trimmed of blanks and upper-cased, except where the
// section asks for an exact "C" or "S".
std::string trimUpper(const std::string& s) {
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

} // namespace

frm_verbal::frm_verbal(ui::Application& a)
    : app::Screen(a, "frm_verbal"), plan(data::layoutOf(data::FileId::t1)),
      vrmd(data::layoutOf(data::FileId::vrmd)), vsmd(data::layoutOf(data::FileId::vsmd)),
      cdd(data::layoutOf(data::FileId::cdd)), vcmd(data::layoutOf(data::FileId::vcmd)),
      tdd(data::layoutOf(data::FileId::tdd)) {
  setCaption("Verbal Instructions");
  setSize(9900, 6500);

  // The design-time state is the directions page.
  auto& counter = add("lab_q_no", ui::Kind::Label, 100, 100, 4000, 300);
  counter.setVisible(false);
  add("lab_timer", ui::Kind::Label, 8100, 100, 1500, 300);

  auto& instruct = add("rtf_instruct", ui::Kind::TextBox, 100, 500, 9500, 5200);
  instruct.setMultiLine(true);
  instruct.onGotFocus = [this] { rtf_instruct_GotFocus(); };
  add("CMD_PROCEED", ui::Kind::Button, 4200, 5850, 1500, 400, "&Continue").onClick = [this] {
    data::inOneEvent([this] { CMD_PROCEED_Click(); });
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
  for (int n = 1; n <= 5; ++n) {
    auto& mark = inArea(
        add("Option" + std::to_string(n), ui::Kind::OptionButton, 200, 1900 + 400 * n, 255, 255));
    mark.onClick = [this, n] { optionClick(n); };
    auto& text = inArea(
        add("txtoption" + std::to_string(n), ui::Kind::Label, 500, 1910 + 400 * n, 8500, 255));
    text.setAutoSize(true);
    text.onClick = [this, n] { answerTextClick(n); };
  }
  auto& bar = inArea(add("VScroll1", ui::Kind::ScrollBar, 4900, 0, 255, kAreaHeight));
  bar.onChange = [this] { VScroll1_Change(); };
  bar.onGotFocus = [this] { VScroll1_GotFocus(); };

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
  for (const ButtonSpec& b : buttons) {
    auto& button = add(b.name, ui::Kind::Button, b.left, 5850, b.width, 400, b.caption);
    button.setVisible(false);
    // A click saves each table it changed once, at its end (an answer and the shuffle of
    // the next choice may both change a bank).
    button.onClick = [this, h = b.handler] { data::inOneEvent([this, h] { (this->*h)(); }); };
  }
  (*this)("cmdnext").setEnabled(false);
  (*this)("cmdConfirm").setEnabled(false);

  auto& timer = add("Timer1", ui::Kind::Timer, 0, 0, 0, 0);
  timer.setInterval(1000);
  timer.onTimer = [this] { data::inOneEvent([this] { Timer1_Timer(); }); };
}

ui::Control& frm_verbal::txtoption(int n) const {
  return (*this)("txtoption" + std::to_string(n));
}
ui::Control& frm_verbal::option(int n) const {
  return (*this)("Option" + std::to_string(n));
}

// ---------------------------------------------------------------------------------------------
// Loading and screen states

void frm_verbal::Form_Load() {
  instr_text = instructionText();
  (*this)("rtf_instruct").setCaption(instr_text);
  setCheckBox();
  g().g_section_no = "1";
  section_started = false;
  timer_shown = true;
  q_no = 0;
  q_time = 1;
  (*this)("lab_q_no").setCaption("Question No.  " + std::to_string(q_no + 1) + " of 41 ");
  clock_stopped = false;
  clock.reset();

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
  tdd_next = tdd.next();

  q_type = plan.empty() ? std::string() : plan[1].text(2);
  (*this)("cmdnext").setEnabled(false);
}

void frm_verbal::Form_Activate() {
  g().g_verbal_secs = 0;
  g().g_quant_secs = 0;
  clock.reset();
}

void frm_verbal::closeRequested() {
  cmdexit_Click();
}

std::vector<std::pair<std::string, std::string>> frm_verbal::fields() const {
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
          {"comp_count", std::to_string(comp_count)},
          {"comp_left", std::to_string(comp_left)},
          // Where the question on view is in its bank, for tools that read its key.
          {"vs_cur", std::to_string(vs_cur)},
          {"vr_cur", std::to_string(vr_cur)},
          {"clock_stopped", clock_stopped ? "True" : "False"}};
}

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

void frm_verbal::rtf_comp_GotFocus() {
  (*this)("cmdexit").setFocus();
}

void frm_verbal::rtf_instruct_GotFocus() {
  if ((*this)("CMD_PROCEED").visible())
    (*this)("CMD_PROCEED").setFocus();
}

void frm_verbal::RTFQ_DESC2_GotFocus() {
  (*this)("cmdhelp").setFocus();
}

// ---------------------------------------------------------------------------------------------
// Answering

void frm_verbal::optionClick(int n) {
  handshake.optionChosen(*this);
  sel_ans = app::to16(n);
}

void frm_verbal::answerTextClick(int n) {
  option(n).setValue(1);
  auto& next = (*this)("cmdnext");
  if (n == 1)
    sections::markNext(next);
  if (sections::Handshake::allowNext(*this))
    next.setFocus();
}

void frm_verbal::cmdnext_Click() {
  handshake.nextPressed(*this);
}

void frm_verbal::cmdConfirm_Click() {
  (*this)("cmdConfirm").setBackColour(ui::kButtonFace);
  for (int n = 1; n <= 5; ++n)
    option(n).setValue(0);

  // The item answered, when one is on screen.
  const data::Record* item = nullptr;
  std::int16_t correct = 0;
  const char* type = nullptr;
  if (q_type == "C") {
    // A "C" entry that opened no passage shows no question, so it records nothing.
    const int answered = vc_cur - 1;
    if (!q_id.empty() && answered >= 1 && answered < vc_end) {
      for (int slot = 1; slot < vc_end; ++slot) {
        if (vcmd[slot].text(vc::kId) == q_id) {
          vcmd[slot].setTruth(vc::kUsed, true);
          break;
        }
      }
      data::saveLater(appDir(), data::FileId::vcmd, vcmd);
      item = &vcmd[answered];
      correct = item->i16(vc::kAnswer);
      type = "C";
    }
  } else if (q_type == "S") {
    if (vs_cur >= 1 && vs_cur < vs_end) {
      vsmd[vs_cur].setTruth(vs::kUsed, true);
      data::saveLater(appDir(), data::FileId::vsmd, vsmd);
      item = &vsmd[vs_cur];
      correct = item->i16(vs::kAnswer);
      type = "S";
    }
  } else if (trimUpper(q_type) == "R") {
    if (vr_cur >= 1 && vr_cur < vr_end) {
      vrmd[vr_cur].setTruth(vr::kUsed, true);
      data::saveLater(appDir(), data::FileId::vrmd, vrmd);
      item = &vrmd[vr_cur];
      correct = item->i16(vr::kAnswer);
      type = "R";
    }
  }

  if (item) {
    data::Table responses = data::loadTable(appDir(), data::FileId::uspd);
    responses.add(
        responseRecord(item->text(1), g().g_test_no, correct, sel_ans, q_time, type, q_level));
    data::saveTable(appDir(), data::FileId::uspd, responses);

    ans_flag = sel_ans == correct ? 1 : 0;
    I_score = answerPoints(req_level, ans_flag);
    C_score += I_score;

    if (q_type == "C" && comp_left < 1 && cdd_cur - 1 >= 1 && cdd_cur - 1 < cdd_end) {
      cdd[cdd_cur - 1].setTruth(cd::kUsed, true);
      data::saveLater(appDir(), data::FileId::cdd, cdd);
    }
  }

  if (plan_pos >= plan_end) {
    platform().messageBox(plainBox("Verbal Section Over, Take 5 Minutes Break "));
    if (!loaded())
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

  q_time = 0;
  (*this)("cmdnext").setEnabled(false);
  (*this)("lab_q_no").setCaption(counterText(q_no));
}

// ---------------------------------------------------------------------------------------------
// The four ways to end

void frm_verbal::endByLastAnswer() {
  clock_stopped = true;
  saved_secs = g().g_verbal_secs;
  platform().messageBox({" Verbal Section Over \r\nClick Ok to Continue", ui::Buttons::OK,
                         ui::Icon::Information, "Good Luck"});
  if (!loaded())
    return;
  g().g_verbal_done = true;
  g().g_verbal_secs = saved_secs;
  Update_Test();
  g().g_verbal_over = 1;
  handOver();
}

void frm_verbal::cmdendsection_Click() {
  const ui::Answer answer = platform().messageBox(ui::cautiousQuestion(
      "Are you sure, you want to exit the Section?", ui::Icon::Question, "Confirmation"));
  if (!loaded())
    return;
  if (answer == ui::Answer::Yes)
    endEarly();
}

void frm_verbal::cmdexit_Click() {
  const ui::Answer answer = platform().messageBox(ui::cautiousQuestion(
      "Are you sure, you want to Exit the Test?", ui::Icon::Question, "Confirmation"));
  if (!loaded())
    return;
  if (answer == ui::Answer::Yes)
    app::discardAndEnd(app());
}

void frm_verbal::bankExhausted() {
  platform().messageBox(plainBox("Please Update Your Question Bank"));
  if (!loaded())
    return;
  endEarly();
}

void frm_verbal::endEarly() {
  Update_Test();
  if (q_no < 42)
    app::writeLogin(appDir(), "STUDENT", 2);
  handOver();
}

void frm_verbal::handOver() {
  ui::Application& a = app();
  const std::string self = name();
  a.unload(self);
  a.unload("frm_summary");
  a.show("frm_summary");
}

void frm_verbal::Update_Test() {
  (*this)("Timer1").setInterval(0);
  const int unreached = 37 - (q_no - 1);
  const std::int32_t marks = sections::sectionMarks(C_score, unreached);
  tdd.add(sectionResult(g().g_test_no, g().g_verbal_secs, marks, platform().today()));
  tdd_next = tdd.next();
  data::saveLater(appDir(), data::FileId::tdd, tdd);
  g().g_verbal_secs = 0;
  C_score = 0;
  g().g_quant_done = true;
  g().g_verbal_done = true;
}

// ---------------------------------------------------------------------------------------------
// Clock and pause

void frm_verbal::Timer1_Timer() {
  if (g().g_verbal_done)
    return;
  // While the clock stands still the section's seconds are put back when its box closes, so
  // they are not counted at all; a day-long pause would otherwise overflow the 16-bit count.
  if (!clock_stopped)
    g().g_verbal_secs = app::add16(g().g_verbal_secs, 1);
  if (q_time < std::numeric_limits<std::int32_t>::max())
    ++q_time;
  if (clock_stopped)
    return;

  auto& label = (*this)("lab_timer");
  sections::showCountdownWarning(label, g().g_verbal_secs);
  label.setCaption(clock.text());
  if (g().g_verbal_secs >= sections::kSectionSeconds) {
    label.setCaption(clock.overText());
    // The seconds the box stays open are not part of the section.
    clock_stopped = true;
    platform().messageBox({"Verbal Time Over, Press Ok to Continue", ui::Buttons::OK,
                           ui::Icon::Information, "Time Over"});
    if (!loaded())
      return;
    (*this)("Timer1").setInterval(0);
    Update_Test();
    g().g_verbal_over = 1;
    handOver();
    return;
  }
  clock.step();
}

void frm_verbal::cmdtimer_Click() {
  timer_shown = !timer_shown;
  (*this)("lab_timer").setVisible(timer_shown);
}

void frm_verbal::cmdpause_Click() {
  handshake.paused(*this);
  if (clock_stopped) {
    clock_stopped = false;
    return;
  }
  clock_stopped = true;
  saved_secs = g().g_verbal_secs;
  platform().messageBox(plainBox("       Test paused , Press OK to Continue \r\n(This Facility "
                                 "is not available in the actual KORVAT) "));
  if (!loaded())
    return;
  g().g_verbal_secs = saved_secs;
  cmdpause_Click();
}

// ---------------------------------------------------------------------------------------------
// Question loop and item choice

void frm_verbal::display_main_rec() {
  q_no = app::add16(q_no, 1);
  (*this)("cmdConfirm").setEnabled(false);
  if (plan_pos < plan_end) {
    q_type = plan[plan_pos].text(2);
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
  if (type == "C" && q_no != 1)
    setCaption("  Reading Comprehension");
  if (type == "S")
    setCaption("  Sentence Correction");
  if (type == "R")
    setCaption("  Critical Reasoning");
}

std::int16_t frm_verbal::checkcomp_Tot() {
  if (comp_started)
    return 0;
  std::int16_t count = 0;
  for (int pos = plan_pos; pos < plan_end && plan[pos].text(2) == "C"; ++pos) {
    count = app::add16(count, 1);
  }
  comp_started = true;
  return count;
}

std::int16_t frm_verbal::setLevel(double score, std::int16_t question_no) {
  return verbal::setLevel(level_rule, score, question_no, I_score, ans_flag);
}

void frm_verbal::Shuffle_Records(const std::string& kind) {
  if (kind == "Sent") {
    shuffleLevelOne(vsmd, vs::kLevel, vs::kUsed, vs::kKey, platform().random());
    data::saveLater(appDir(), data::FileId::vsmd, vsmd);
  } else if (kind == "Reas") {
    shuffleLevelOne(vrmd, vr::kLevel, vr::kUsed, vr::kKey, platform().random());
    data::saveLater(appDir(), data::FileId::vrmd, vrmd);
  }
}

void frm_verbal::setAnswers(const data::Record& rec, const int (&fields)[5]) {
  for (int n = 1; n <= 5; ++n)
    txtoption(n).setCaption(rec.text(fields[n - 1]));
}

void frm_verbal::Display_Sent() {
  q_level = setLevel(C_score, q_no);
  req_level = q_level;
  Reset_Controls();
  const auto found = searchLevels(q_level, sentenceFallback, [this](int lvl) {
    Shuffle_Records("Sent");
    const int slot = firstUnused(vsmd, vs::kLevel, vs::kUsed, lvl);
    if (slot != 0)
      vs_cur = slot;
    return slot != 0;
  });
  if (!found) {
    bankExhausted();
    return;
  }
  q_level = app::to16(*found);
  (*this)("rtf_comp").setVisible(false);
  (*this)("RTFQ_DESC2").setVisible(false);
  auto& desc = (*this)("RTFQ_DESC");
  desc.setVisible(true);
  const data::Record& rec = vsmd[vs_cur];
  desc.setCaption(rec.text(vs::kSentence));
  const auto part = repeatedPart(rec.text(vs::kSentence), rec.text(vs::kOptions[0]));
  desc.setUnderlinedPart(part ? part->start : 0, part ? part->length : 0);
  setAnswers(rec, vs::kOptions);
  setCheckBox();
}

void frm_verbal::Display_Reas() {
  auto& desc = (*this)("RTFQ_DESC");
  desc.setUnderline(false);
  Reset_Controls();
  q_level = setLevel(C_score, q_no);
  req_level = q_level;
  const auto found = searchLevels(q_level, ascendingFallback, [this](int lvl) {
    Shuffle_Records("Reas");
    const int slot = firstUnused(vrmd, vr::kLevel, vr::kUsed, lvl);
    if (slot != 0)
      vr_cur = slot;
    return slot != 0;
  });
  if (!found) {
    bankExhausted();
    return;
  }
  q_level = app::to16(*found);
  (*this)("rtf_comp").setVisible(false);
  const data::Record& rec = vrmd[vr_cur];
  q_text = reasoningText(rec.text(vr::kQuestion), rec.text(vr::kStatementI),
                         rec.text(vr::kStatementII), rec.text(vr::kStatementIII));
  if (!rec.text(vr::kStatementIII).empty())
    desc.setHeight(desc.height() + 200);
  desc.setCaption(q_text);
  setAnswers(rec, kReasoningOptions);
  setCheckBox();
}

void frm_verbal::display_Vcomp() {
  q_level = setLevel(C_score, q_no);
  req_level = q_level;
  Comp_setting();

  bool continuing = comp_started;
  bool shown = true;
  if (!comp_started) {
    comp_count = checkcomp_Tot();
    comp_left = app::add16(comp_count, -1);
    if (comp_count < 2) {
      // Too short a run for a passage: nothing new is shown, and no passage is left running.
      (*this)("rtf_comp").setVisible(true);
      q_id.clear();
      comp_started = false;
      shown = false;
    } else {
      (*this)("lab_q_no").setCaption("Question " + std::to_string(q_no) + " of 41 ");
      q_header = passageHeader(q_no, comp_count);
      const auto found = searchLevels(q_level, ascendingFallback, [this](int lvl) {
        return choosePassage(cdd, vcmd, comp_count, lvl) != 0;
      });
      if (!found) {
        bankExhausted();
        return;
      }
      q_level = app::to16(*found);
      cdd_cur = choosePassage(cdd, vcmd, comp_count, q_level);
      vc_cur = nextQuestion(vcmd, cdd[cdd_cur].i16(cd::kNumber), 1);
      (*this)("rtf_comp").setVisible(true);
      Comp_setting();
    }
  } else {
    comp_left = app::add16(comp_left, -1);
    // The next question of the running passage, never one of another passage.
    const int next = cdd_cur >= 1 && cdd_cur < cdd_end
                         ? nextQuestion(vcmd, cdd[cdd_cur].i16(cd::kNumber), vc_cur)
                         : 0;
    if (next == 0) {
      bankExhausted();
      return;
    }
    vc_cur = next;
  }

  if (shown) {
    const data::Record& rec = vcmd[vc_cur];
    q_id = rec.text(vc::kId);
    q_text = rec.text(vc::kQuestion);
    (*this)("rtf_comp").setCaption(q_header + "\r\n" + cdd[cdd_cur].text(cd::kText));
    (*this)("RTFQ_DESC2").setVisible(false);
    auto& desc = (*this)("RTFQ_DESC");
    desc.setVisible(true);
    desc.setCaption(q_text);
    setAnswers(rec, kPassageOptions);
    stackProvisionally(continuing);
  }

  if (vc_cur <= vc_end - 1) {
    ++vc_cur;
  } else {
    comp_started = false;
  }
  if (comp_left < 1 && cdd_cur < cdd_end)
    ++cdd_cur;
  if (comp_left == 0)
    comp_started = false;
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
  const auto tops = stackTops(desc.top() + desc.height() + 250, heights, 100);
  for (int n = 1; n <= 5; ++n) {
    txtoption(n).setTop(tops[n - 1]);
    option(n).setTop(tops[n - 1] - 10);
  }
}

void frm_verbal::SET_SCROLL() {
  const auto& last = txtoption(5);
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
  if (*max >= 1)
    bar.setValue(0);
}

void frm_verbal::VScroll1_GotFocus() {
  scroll_armed = true;
}

void frm_verbal::VScroll1_Change() {
  auto& bar = (*this)("VScroll1");
  auto& desc = (*this)("RTFQ_DESC");
  const int v = bar.value();
  if (v == 0) {
    desc.setTop(50);
    setCheckBox();
  } else if (v == bar.max()) {
    const auto& last = txtoption(5);
    desc.setTop(desc.top() - (last.top() + last.height() - kAreaHeight));
    setCheckBox();
  }
  if (scroll_armed) {
    if (v > scroll_prev) {
      Scroll_Up();
    } else {
      Scroll_Down();
    }
  }
  scroll_prev = app::to16(v);
}

void frm_verbal::Scroll_Up() {
  auto& desc = (*this)("RTFQ_DESC");
  desc.setTop(desc.top() - 200);
  setCheckBox();
}

void frm_verbal::Scroll_Down() {
  auto& desc = (*this)("RTFQ_DESC");
  desc.setTop(desc.top() + 200);
  setCheckBox();
}

} // namespace verbal
