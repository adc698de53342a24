#include "results/frm_Explain.h"

#include "data/files.h"
#include "results/review.h"
#include "results/scoring.h"

namespace results {

namespace {
constexpr int kButtonSize = 360;
constexpr int kTextTop = 1500;
constexpr int kTextHeight = 5280;
} // namespace

frm_Explain::frm_Explain(ui::Application& app)
    : app::Screen(app, "frm_Explain"), uspd(data::layoutOf(data::FileId::uspd)),
      vrmd(data::layoutOf(data::FileId::vrmd)), vsmd(data::layoutOf(data::FileId::vsmd)),
      cdd(data::layoutOf(data::FileId::cdd)), vcmd(data::layoutOf(data::FileId::vcmd)),
      qdsmd(data::layoutOf(data::FileId::qdsmd)), qpsd(data::layoutOf(data::FileId::qpsd)) {
  setCaption("Explanation");
  setSize(9600, 7560);

  auto& link =
      add("Lab_q_link", ui::Kind::Label, 500, 40, 6000, 240, "Click here to display Explanations");
  link.setBold(true);
  // Element 0 is the template the question buttons are made from.
  auto& button0 = add("cmdQno", ui::Kind::Button, 500, 300, kButtonSize, kButtonSize, "0", 0);
  button0.setVisible(false);
  button0.onClick = [this] { cmdQno_Click(0); };

  add("lblattempted", ui::Kind::Label, 500, 1140, 3600, 255, "Questions Attempted : ");
  add("lblright_ans", ui::Kind::Label, 4200, 1140, 3600, 255, "Correct Answers       : ");

  // The passage lies under the question box, which covers it whenever it is full width.
  auto& comp = add("rtf_comp", ui::Kind::TextBox, 300, kTextTop, 4400, kTextHeight);
  comp.setMultiLine(true);
  comp.setVisible(false);
  auto& text = add("rtf_q_explain", ui::Kind::TextBox, 300, kTextTop, 9000, kTextHeight);
  text.setMultiLine(true);
  text.setVisible(false);

  add("cmdback1", ui::Kind::Button, 6840, 6960, 1215, 375, "&Back").onClick = [this] {
    cmdback1_Click();
  };
  auto& image = add("Image1", ui::Kind::Image, 8400, 6900, 900, 540, "Summary");
  image.setPicture("back");
  image.setToolTip("Back to the test summary");
  image.onClick = [this] { Image1_Click(); };
}

void frm_Explain::loadTables() {
  uspd = loadOrEmpty(appDir(), data::FileId::uspd);
  vrmd = loadOrEmpty(appDir(), data::FileId::vrmd);
  vsmd = loadOrEmpty(appDir(), data::FileId::vsmd);
  cdd = loadOrEmpty(appDir(), data::FileId::cdd);
  vcmd = loadOrEmpty(appDir(), data::FileId::vcmd);
  qdsmd = loadOrEmpty(appDir(), data::FileId::qdsmd);
  qpsd = loadOrEmpty(appDir(), data::FileId::qpsd);
}

void frm_Explain::Form_Load() {
  loadTables();
  tablesFresh = true;
  btn_left = 500;
  btn_top = 300;
}

void frm_Explain::Form_Activate() {
  auto& f = *this;
  // A review shown again after Back may be for another test, section or series: start from
  // the files and an empty screen as on a first showing.
  if (!tablesFresh)
    loadTables();
  tablesFresh = false;
  std::vector<int> old;
  for (const auto& c : controls()) {
    if (c->name() == "cmdQno" && c->index() >= 1)
      old.push_back(c->index());
  }
  for (int index : old)
    remove("cmdQno", index);
  btn_left = 500;
  btn_top = 300;
  review_pos = 0;
  Reset_Control();
  f("rtf_q_explain").setVisible(false);
  f("rtf_q_explain").setCaption("");
  f("rtf_comp").setCaption("");

  const ui::Control& button0 = f("cmdQno", 0);
  f("cmdQno", 0).setVisible(false);
  review_first = 0;
  g().g_review_correct = 0;
  int k = 1;
  for (int i = 1; i < uspd.next(); ++i) {
    data::Record& rec = uspd[i];
    if (rec.i32(2) != g().g_test_no || rec.text(3) != g().g_section_no)
      continue;
    if (review_first == 0)
      review_first = i;
    rec.setI16(9, app::to16(k));

    auto& button = add("cmdQno", ui::Kind::Button, btn_left, btn_top, button0.width(),
                       button0.height(), std::to_string(k), k);
    const ButtonPlace next = nextButtonPlace({btn_left, btn_top});
    btn_left = next.left;
    btn_top = next.top;
    button.setVisible(true);
    button.setToolTip(typeToolTip(rec.text(7)));
    // Colour and strikethrough mark a wrong answer on screen; the name says it to assistive
    // technology, which hears neither.
    const bool wrong = rec.i16(5) != rec.i16(4);
    button.setAccessibleName("Question " + std::to_string(k) +
                             (wrong ? ", answered wrong" : ", answered right"));
    if (wrong) {
      button.setBackColour(ui::kRed);
      button.setStrikethrough(true);
    } else {
      g().g_review_correct = app::add16(g().g_review_correct, 1);
    }
    button.onClick = [this, k] { cmdQno_Click(k); };
    ++k;
  }
  f("lblattempted").setCaption("Questions Attempted : " + std::to_string(k - 1));
  f("lblright_ans").setCaption("Correct Answers       : " + std::to_string(g().g_review_correct));
}

const data::Record* frm_Explain::shownResponse() const {
  if (review_first == 0 || review_pos < 1)
    return nullptr;
  const int slot = review_first + review_pos - 1;
  if (slot >= uspd.next())
    return nullptr;
  return &uspd[slot];
}

std::int32_t frm_Explain::chosenOption() const {
  const data::Record* rec = shownResponse();
  return rec ? rec->i16(5) : 0;
}

void frm_Explain::showNote(const std::string& text) {
  Reset_Control();
  review_text = text;
  (*this)("rtf_q_explain").setVisible(true);
  (*this)("rtf_q_explain").setCaption(review_text);
}

void frm_Explain::cmdQno_Click(int Index) {
  review_pos = Index;
  auto& text = (*this)("rtf_q_explain");
  text.setLeft(300);
  text.setWidth(9000);

  const data::Record* rec = shownResponse();
  if (!rec)
    return;
  g().g_review_type = rec->text(7);
  g().g_review_qid = rec->text(1);
  const std::string& type = g().g_review_type;
  const std::string& qid = g().g_review_qid;

  // Each bank is searched by the identifier of the response on show; a question the bank no
  // longer holds gets a note, never the text of another question.
  auto find = [&](const data::Table& bank, int field, int& current, const char* bankName) {
    const auto slot = findById(bank, field, qid);
    current = slot.value_or(0);
    if (!slot)
      showNote(missingQuestionNote(review_pos, qid, bankName));
    return slot.has_value();
  };
  if (type == "C") {
    if (!find(vcmd, 1, vcmd_rec, "Reading Comprehension"))
      return;
    cdd_rec = findPassage(cdd, vcmd[vcmd_rec].i16(10)).value_or(0);
    Display_Comp();
  } else if (type == "R") {
    if (find(vrmd, 1, vrmd_rec, "Critical Reasoning"))
      Display_Details();
  } else if (type == "S") {
    if (find(vsmd, 1, vsmd_rec, "Sentence Correction"))
      Display_Details();
  } else if (type == "P") {
    if (find(qpsd, 1, qpsd_rec, "Problem Solving"))
      Display_Details();
  } else if (type == "D") {
    if (find(qdsmd, 2, qdsmd_rec, "Data Sufficiency"))
      Display_Data_Suff();
  } else {
    showNote(unknownTypeNote(review_pos, qid, type));
  }
}

void frm_Explain::Display_Details() {
  Reset_Control();
  const std::string& type = g().g_review_type;
  ReviewQuestion q;
  if (type == "R" && vrmd_rec > 0) {
    q = reviewQuestion(data::FileId::vrmd, vrmd[vrmd_rec]);
  } else if (type == "S" && vsmd_rec > 0) {
    q = reviewQuestion(data::FileId::vsmd, vsmd[vsmd_rec]);
  } else if (type == "P" && qpsd_rec > 0) {
    q = reviewQuestion(data::FileId::qpsd, qpsd[qpsd_rec]);
  } else {
    return;
  }
  review_text = detailsText(review_pos, q, chosenOption());
  (*this)("rtf_q_explain").setVisible(true);
  (*this)("rtf_q_explain").setCaption(review_text);
}

void frm_Explain::Display_Comp() {
  if (vcmd_rec == 0)
    return;
  Set_Comp();
  const data::Record& question = vcmd[vcmd_rec];
  (*this)("rtf_comp")
      .setCaption(cdd_rec > 0 ? cdd[cdd_rec].text(2)
                              : missingPassageNote(question.text(1), question.i16(10)));
  review_text =
      comprehensionText(review_pos, reviewQuestion(data::FileId::vcmd, question), chosenOption());
  (*this)("rtf_q_explain").setVisible(true);
  (*this)("rtf_q_explain").setCaption(review_text);
}

void frm_Explain::Display_Data_Suff() {
  if (qdsmd_rec == 0)
    return;
  (*this)("rtf_q_explain").setVisible(true);
  review_text = dataSufficiencyText(review_pos, qdsmd[qdsmd_rec], chosenOption());
  (*this)("rtf_q_explain").setCaption(review_text);
}

void frm_Explain::Set_Comp() {
  auto& comp = (*this)("rtf_comp");
  comp.setVisible(true);
  comp.setLeft(300);
  comp.setWidth(4400);
  auto& text = (*this)("rtf_q_explain");
  text.setLeft(4700);
  text.setWidth(4500);
}

void frm_Explain::Reset_Control() {
  (*this)("rtf_comp").setVisible(false);
  auto& text = (*this)("rtf_q_explain");
  text.setLeft(300);
  text.setWidth(9000);
}

void frm_Explain::Image1_Click() {
  app().unload(name());
  app().show("frm_summary");
}

void frm_Explain::cmdback1_Click() {
  app().show("frm_summary");
  app().hide(name());
}

std::vector<std::pair<std::string, std::string>> frm_Explain::fields() const {
  return {{"review_first", std::to_string(review_first)},
          {"review_pos", std::to_string(review_pos)}};
}

} // namespace results
