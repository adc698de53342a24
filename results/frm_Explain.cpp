/*
 * Reviews one section's answers. On each activation, the response rows of the current test and
 * section become numbered buttons, red and struck through when wrong, with counts of questions
 * attempted and answered correctly. A button click finds that response's question in the bank its
 * type names and shows it through one of three display methods, then states the verdict in words.
 * Reset_Control and Set_Comp switch between a full-width question and a passage beside the
 * question, and showFigure draws or clears a quantitative figure. Form_Load reads the tables once,
 * and Form_Activate reads them again on every later showing.
 */
#include "results/frm_Explain.h"

#include "data/schema.h"
#include "results/review.h"
#include "results/scoring.h"
#include "sections/quant/figures.h"
#include "sections/verbal/layout.h"

namespace results {

namespace {
using data::Uspd;
// Question buttons are square, 360 on each side; the hidden template has this size and
// Form_Activate copies it to every button it makes.
constexpr int kButtonSize = 360;
// Top edge shared by the passage box, the question box and any figure drawn beside them.
constexpr int kTextTop = 1500;
/// Where a figure begins across the screen: the question text stops short of it.
constexpr int kFigureLeft = 7600;
/// The verdict's colours: a dark green and a dark red, both legible on the screen's grey.
constexpr ui::Colour kRightColour = ui::rgb(0, 100, 0);
constexpr ui::Colour kWrongColour = ui::rgb(170, 0, 0);
// Both text boxes run from 1500 down to 6780, stopping short of the Back button at 6960.
constexpr int kTextHeight = 5280;
} // namespace

// Every control is built once here; question buttons beyond element 0 are added and removed by
// Form_Activate.
frm_Explain::frm_Explain(ui::Application& app) : app::Screen(app, "frm_Explain") {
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
  // Stays hidden until showVerdict has a response to judge.
  auto& verdict = add("lblVerdict", ui::Kind::Label, 7850, 1140, 1600, 255, "");
  verdict.setBold(true);
  verdict.setVisible(false);
  // Figure captions start hidden; showFigure hides them again before each drawing.
  for (const auto& f : quant::kFigureLabels)
    add(f.name, ui::Kind::Label, 0, 0, 135, 255, f.caption).setVisible(false);

  // The passage lies under the question box, which covers it whenever it is full width.
  auto& comp = add("rtf_comp", ui::Kind::TextBox, 300, kTextTop, 4400, kTextHeight);
  comp.setMultiLine(true);
  comp.setVisible(false);
  // Full width, from 300 to 9300; Set_Comp narrows it to run from 4700 to 9200 so the 4400-wide
  // passage shows at its left.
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

// Reads the responses, the question banks and the passages into their members; Form_Load and
// Form_Activate both call it.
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
  // Marks the tables as just read, so the first Form_Activate does not read them a second time.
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
  // The indices of buttons made by an earlier showing are gathered first, so controls() is not
  // changed while it is walked; element 0, the template, is kept.
  std::vector<int> old;
  for (const auto& c : controls()) {
    if (c->name() == "cmdQno" && c->index() >= 1)
      old.push_back(c->index());
  }
  for (int index : old)
    remove("cmdQno", index);
  // Buttons are laid out again from the first place, and no question is on show until one is
  // clicked.
  btn_left = 500;
  btn_top = 300;
  review_pos = 0;
  Reset_Control();
  f("rtf_q_explain").setVisible(false);
  f("rtf_q_explain").setCaption("");
  f("rtf_comp").setCaption("");

  // The template supplies the width and height of every new button.
  const ui::Control& button0 = f("cmdQno", 0);
  f("cmdQno", 0).setVisible(false);
  review_first = 0;
  g().g_review_correct = 0;
  int k = 1;
  // Rows are read from 1 up to next() minus 1. k counts only rows of this test and section, so the
  // third matching row gets button 3 whatever its row number.
  for (int i = 1; i < uspd.next(); ++i) {
    const data::Row<Uspd> rec = uspd[i];
    if (rec.get(Uspd::test) != g().g_test_no || rec.get(Uspd::section) != g().g_section_no)
      continue;
    // shownResponse turns a button number back into a row as review_first plus the number minus 1,
    // so the section's responses are expected in consecutive rows from here.
    if (review_first == 0)
      review_first = i;
    // Stores the row's place in the section, 1 for the first matching row.
    rec.set(Uspd::position, app::to16(k));

    auto& button = add("cmdQno", ui::Kind::Button, btn_left, btn_top, button0.width(),
                       button0.height(), std::to_string(k), k);
    // The next button's place is derived from the current one and stored back for the following
    // row.
    const ButtonPlace next = nextButtonPlace({btn_left, btn_top});
    btn_left = next.left;
    btn_top = next.top;
    button.setVisible(true);
    button.setToolTip(typeToolTip(rec.get(Uspd::type)));
    // Colour and strikethrough mark a wrong answer on screen; the name says it to assistive
    // technology, which hears neither.
    const bool wrong = rec.get(Uspd::chosenAnswer) != rec.get(Uspd::correctAnswer);
    button.setAccessibleName("Question " + std::to_string(k) +
                             (wrong ? ", answered wrong" : ", answered right"));
    if (wrong) {
      button.setBackColour(ui::kRed);
      button.setStrikethrough(true);
    } else {
      // Only right answers are counted, so this count plus the red buttons equals k minus 1.
      g().g_review_correct = app::add16(g().g_review_correct, 1);
    }
    // k is captured by value, so each button opens its own question.
    button.onClick = [this, k] { cmdQno_Click(k); };
    ++k;
  }
  // k started at 1 and rose once per matching row, so k minus 1 is the number of buttons; with no
  // matching row both labels show 0.
  f("lblattempted").setCaption("Questions Attempted : " + std::to_string(k - 1));
  f("lblright_ans").setCaption("Correct Answers       : " + std::to_string(g().g_review_correct));
}

// For example, review_first 12 and review_pos 3 give row 14. Nothing is returned before any click,
// when the section had no row, or when the row would lie past the table's end.
std::optional<data::ConstRow<Uspd>> frm_Explain::shownResponse() const {
  if (review_first == 0 || review_pos < 1)
    return std::nullopt;
  const int slot = review_first + review_pos - 1;
  if (slot >= uspd.next())
    return std::nullopt;
  return uspd[slot];
}

std::int32_t frm_Explain::chosenOption() const {
  const auto rec = shownResponse();
  // 0 stands for no response and is what the text builders receive as the chosen option.
  return rec ? rec->get(Uspd::chosenAnswer) : 0;
}

void frm_Explain::showNote(const std::string& text) {
  // Reset_Control comes first, so a note never shows beside an earlier passage or figure.
  Reset_Control();
  review_text = text;
  (*this)("rtf_q_explain").setVisible(true);
  (*this)("rtf_q_explain").setCaption(review_text);
}

void frm_Explain::cmdQno_Click(int Index) {
  // The question box goes back to full width before the lookup, so a note or a question of any
  // type starts from that layout.
  review_pos = Index;
  auto& text = (*this)("rtf_q_explain");
  text.setLeft(300);
  text.setWidth(9000);

  const auto rec = shownResponse();
  if (!rec)
    return;
  // The type and identifier are kept in the globals and read back through references by the lambda
  // and the display methods.
  g().g_review_type = rec->get(Uspd::type);
  g().g_review_qid = rec->get(Uspd::questionId);
  const std::string& type = g().g_review_type;
  const std::string& qid = g().g_review_qid;

  // Each bank is searched by the identifier of the response on show; a question the bank no
  // longer holds gets a note, never the text of another question.
  auto find = [&](const auto& bank, int& current, const char* bankName) {
    const auto slot = findById(bank, qid);
    // On a miss the bank's row member becomes 0, which the display methods take as nothing to
    // show.
    current = slot.value_or(0);
    if (!slot)
      showNote(missingQuestionNote(review_pos, qid, bankName));
    return slot.has_value();
  };
  if (type == "C") {
    if (!find(vcmd, vcmd_rec, "Reading Comprehension"))
      return;
    // A passage that cannot be found leaves cdd_rec at 0, and Display_Comp then shows a note in
    // its place.
    cdd_rec = findPassage(cdd, vcmd[vcmd_rec].get(data::Vcmd::passage)).value_or(0);
    Display_Comp();
  } else if (type == "R") {
    if (find(vrmd, vrmd_rec, "Critical Reasoning"))
      Display_Details();
  } else if (type == "S") {
    if (find(vsmd, vsmd_rec, "Sentence Correction"))
      Display_Details();
  } else if (type == "P") {
    if (find(qpsd, qpsd_rec, "Problem Solving"))
      Display_Details();
  } else if (type == "D") {
    if (find(qdsmd, qdsmd_rec, "Data Sufficiency"))
      Display_Data_Suff();
  } else {
    // Any type other than C, R, S, P or D gets a note naming it.
    showNote(unknownTypeNote(review_pos, qid, type));
  }
  // Runs after every branch, a missing question or unknown type included, since it judges the
  // response row rather than the bank.
  showVerdict();
}

void frm_Explain::Display_Details() {
  // Full width and no figure before the question is built.
  Reset_Control();
  const std::string& type = g().g_review_type;
  ReviewQuestion q;
  std::optional<verbal::TextRange> underlined;
  std::int16_t figure = 0;
  // Each branch also checks its row number, so a failed lookup shows nothing; any other type
  // returns after the reset.
  if (type == "R" && vrmd_rec > 0) {
    const data::ConstRow<data::Vrmd> item = vrmd[vrmd_rec];
    q = reviewQuestion(item);
    // The statements I, II and III the options name, as the test shows them.
    q.question = verbal::reasoningText(q.question, item.get(data::Vrmd::statementI),
                                       item.get(data::Vrmd::statementII),
                                       item.get(data::Vrmd::statementIII));
  } else if (type == "S" && vsmd_rec > 0) {
    q = reviewQuestion(vsmd[vsmd_rec]);
    // The range of the sentence that the first option repeats, for underlining.
    underlined = verbal::repeatedPart(q.question, q.options[0]);
  } else if (type == "P" && qpsd_rec > 0) {
    q = reviewQuestion(qpsd[qpsd_rec]);
    // Only Problem Solving carries a figure; the other two leave it at 0, which clears the
    // drawing.
    figure = qpsd[qpsd_rec].get(data::Qpsd::figure);
  } else {
    return;
  }
  review_text = detailsText(review_pos, q, chosenOption());
  auto& text = (*this)("rtf_q_explain");
  text.setVisible(true);
  text.setCaption(review_text);
  if (underlined) {
    // The sentence follows the heading, so its part is found at the same place after it.
    const std::size_t at = review_text.find(q.question);
    if (at != std::string::npos)
      text.setUnderlinedPart(static_cast<int>(at) + underlined->start, underlined->length);
  }
  showFigure(figure);
}

void frm_Explain::showFigure(std::int16_t figure) {
  // Drawing and figure labels are cleared before the plan is looked at, so figure 0 or a plan that
  // draws nothing leaves the area empty.
  cls();
  for (const auto& f : quant::kFigureLabels)
    (*this)(f.name).setVisible(false);
  const quant::FigurePlan plan = quant::figurePlan(figure);
  if (!plan.draws())
    return;
  // The test draws its figures at the top right of its screen; here they go as far down as
  // the question text begins, and the text makes room for them.
  auto& text = (*this)("rtf_q_explain");
  // With the box at 300 this gives a width of 7300, ending where figures begin at 7600.
  text.setWidth(kFigureLeft - text.left());
  quant::drawFigure(*this, plan, kTextTop);
}

void frm_Explain::showVerdict() {
  auto& verdict = (*this)("lblVerdict");
  const auto rec = shownResponse();
  if (!rec) {
    verdict.setVisible(false);
    return;
  }
  const std::int32_t chosen = rec->get(Uspd::chosenAnswer);
  const bool right = chosen == rec->get(Uspd::correctAnswer);
  // A choice outside 1 to 5 counts as not answered; its colour still comes from comparing it with
  // the correct answer.
  verdict.setCaption(chosen < 1 || chosen > 5 ? "Not answered"
                     : right                  ? "Answered right"
                                              : "Answered wrong");
  verdict.setForeColour(right ? kRightColour : kWrongColour);
  verdict.setVisible(true);
}

void frm_Explain::Display_Comp() {
  // Nothing to show when cmdQno_Click found no question.
  if (vcmd_rec == 0)
    return;
  Set_Comp();
  const data::ConstRow<data::Vcmd> question = vcmd[vcmd_rec];
  (*this)("rtf_comp")
      .setCaption(cdd_rec > 0 ? cdd[cdd_rec].get(data::Cdd::text)
                              : missingPassageNote(question.get(data::Vcmd::id),
                                                   question.get(data::Vcmd::passage)));
  // The question and the candidate's option go in the narrower right-hand box that Set_Comp
  // placed.
  review_text = comprehensionText(review_pos, reviewQuestion(question), chosenOption());
  (*this)("rtf_q_explain").setVisible(true);
  (*this)("rtf_q_explain").setCaption(review_text);
}

void frm_Explain::Display_Data_Suff() {
  if (qdsmd_rec == 0)
    return;
  (*this)("rtf_q_explain").setVisible(true);
  // Full width was set by cmdQno_Click before dispatching here; the figure is drawn after the text
  // so it can narrow the box.
  review_text = dataSufficiencyText(review_pos, qdsmd[qdsmd_rec], chosenOption());
  (*this)("rtf_q_explain").setCaption(review_text);
  showFigure(qdsmd[qdsmd_rec].get(data::Qdsmd::figure));
}

void frm_Explain::Set_Comp() {
  // Any figure is cleared first; the widths below then override its narrowing of the question box.
  showFigure(0);
  auto& comp = (*this)("rtf_comp");
  comp.setVisible(true);
  comp.setLeft(300);
  comp.setWidth(4400);
  auto& text = (*this)("rtf_q_explain");
  // 4700 is where the passage ends (300 plus 4400); the question box reaches 9200.
  text.setLeft(4700);
  text.setWidth(4500);
}

void frm_Explain::Reset_Control() {
  (*this)("rtf_comp").setVisible(false);
  auto& text = (*this)("rtf_q_explain");
  text.setLeft(300);
  text.setWidth(9000);
  showFigure(0);
}

void frm_Explain::Image1_Click() {
  app().unload(name());
  app().show("frm_summary");
}

// Unlike Image1_Click, this keeps the review loaded; tablesFresh is now false, so Form_Activate
// reads the tables again on the next showing.
void frm_Explain::cmdback1_Click() {
  app().show("frm_summary");
  app().hide(name());
}

// Name and value pairs for the section's first row and the question on show.
std::vector<std::pair<std::string, std::string>> frm_Explain::fields() const {
  return {{"review_first", std::to_string(review_first)},
          {"review_pos", std::to_string(review_pos)}};
}

} // namespace results
