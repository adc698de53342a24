#include "results/frm_summary.h"

#include "data/files.h"
#include "results/scoring.h"

namespace results {

namespace {

constexpr ui::Colour kPanel = ui::rgb(16, 40, 88);
constexpr ui::Colour kLink = ui::rgb(0, 0, 192);

// The review links sit in a column to the right of the list, one per section line.
constexpr int kLinkLeft = 9840;
constexpr int kLinkWidth = 1560;
constexpr int kLinkHeight = 240;

const char* const kConnected =
    "This requires you to be connected to the Internet. Are you connected?";
const char* const kCompareTitle = "Compare your score";
const char* const kOrderTitle = "Buy Vantrel tests";

// Opens `address` in the browser. When no browser can be opened the candidate is told so, with
// the address to copy, under `title`; false then.
bool openPage(ui::Platform& platform, const std::string& address, const char* title) {
  if (platform.openAddress(address))
    return true;
  platform.messageBox({pageNotOpenedText(address), ui::Buttons::OK, ui::Icon::Exclamation, title});
  return false;
}

} // namespace

frm_summary::frm_summary(ui::Application& app) : app::Screen(app, "frm_summary") {
  setCaption("KORVAT Test Series");
  setSize(11520, 7200);

  // A panel down the left side carries the picture buttons.
  auto& picture = add("Picture1", ui::Kind::PictureBox, 0, 0, 2400, 7200);
  picture.setBackColour(kPanel);

  auto image = [this](const char* name, int top, const char* picture, const char* caption,
                      const char* tip) -> ui::Control& {
    auto& c = add(name, ui::Kind::Image, 690, top, 1020, 1020, caption);
    c.setPicture(picture);
    c.setToolTip(tip);
    return c;
  };
  image("Image3", 1560, "compare", "Compare", "Compare your score with other candidates").onClick =
      [this] { Image3_Click(); };
  image("Image2", 2940, "promo", "Test Series", "Why buy the Vantrel Test Series?").onClick =
      [this] { Image2_Click(); };
  image("Image1", 4320, "order", "Order", "Order the Vantrel Test Series").onClick = [this] {
    Image1_Click();
  };
  image("Image4", 5700, "exit", "Exit", "Save your results and exit").onClick = [this] {
    Image4_Click();
  };
  // Above the others, where the panel is free: the progress view over the tests so far.
  image("Image6", 300, "progress", "&Progress", "See your progress over the tests").onClick =
      [this] { Image6_Click(); };
  auto& back = image("Image5", 1560, "back", "Back", "Back to your test summary");
  back.setVisible(false);
  back.onClick = [this] { Image5_Click(); };

  auto& label1 = add("Label1", ui::Kind::Label, 2760, 360, 6000, 540);
  label1.setFontSize(16);
  label1.setBold(true);
  // Tabs line the header up with the tab stops of the list below it.
  auto& label2 = add("Label2", ui::Kind::Label, 2760, 1080, 6960, 285,
                     "Test\tSection\t\tTime Taken\tMarks\tDate");
  label2.setBold(true);
  auto& list = add("rtf_summary", ui::Kind::TextBox, 2760, 1380, 6960, 3300);
  list.setMultiLine(true);

  // Element 0 is the template the links are made from; it is never shown itself.
  auto& link0 =
      add("Label3", ui::Kind::Label, kLinkLeft, 990, kLinkWidth, kLinkHeight, "Review Section", 0);
  link0.setVisible(false);
  link0.setForeColour(kLink);
  link0.onClick = [this] { Label3_Click(0); };
  link0.onMouseMove = [this] { Label3_MouseMove(0); };

  auto& note = add("Label8", ui::Kind::Label, 2760, 4860, 8400, 480,
                   "Important: Vantrel tests are low scoring and designed to give you practice. "
                   "Your score in the acual KORVAT would be about 100 points more.");
  note.setAutoSize(true);

  auto& start = add("Command1", ui::Kind::Button, 2760, 6000, 2160, 495, "Take Test ");
  start.setBold(true);
  start.onClick = [this] { Command1_Click(); };

  auto& buyTitle =
      add("Label5", ui::Kind::Label, 2760, 360, 8400, 540, "Why Buy the Vantrel Test Series?");
  buyTitle.setFontSize(16);
  buyTitle.setBold(true);
  buyTitle.setVisible(false);
  // Grows to fit its whole text, so no line of it is cut off at the bottom.
  auto& feed = add("rtffeed", ui::Kind::Label, 2760, 1080, 6960, 4245);
  feed.setAutoSize(true);
  feed.setVisible(false);
}

void frm_summary::Form_Load() {
  auto& f = *this;
  if (g().g_test_started)
    f("Command1").setEnabled(false);

  g().g_test_no = CheckTestNo(appDir(), g());
  if (g().g_test_no == 1) {
    // A new series starts: the results and answers of an earlier one are not part of it.
    appDir().write(data::workingPath(appDir().path(), data::FileId::tdd), "");
    appDir().write(data::workingPath(appDir().path(), data::FileId::uspd), "");
  }
  uspd = loadOrEmpty(appDir(), data::FileId::uspd);
  f("Label1").setCaption("Test Summary ");
  tdd = loadOrEmpty(appDir(), data::FileId::tdd);
  lin = loadOrEmpty(appDir(), data::FileId::lin);

  if (tdd.empty()) {
    for (const char* c : {"rtf_summary", "Label8", "Label1", "Label2"})
      f(c).setVisible(false);
  } else {
    const SummaryList list =
        buildSummaryList(tdd, [this](const data::Date& d) { return platform().shortDate(d); });
    verbal_marks = list.verbal_marks;
    quant_marks = list.quant_marks;
    total_marks = list.total_marks;

    const ui::Control& link0 = f("Label3", 0);
    const std::vector<int> tops = reviewLinkTops(link0.top(), tdd.size());
    for (int k = 1; k <= tdd.size(); ++k) {
      auto& link =
          add("Label3", ui::Kind::Label, link0.left(), tops[static_cast<std::size_t>(k - 1)],
              link0.width(), link0.height(), link0.caption(), k);
      link.setForeColour(link0.foreColour());
      // Every link reads "Review Section"; its name and tool tip say which section it opens.
      const std::string which = "test " + std::to_string(tdd[k].get(data::Tdd::test)) + ", " +
                                tdd[k].get(data::Tdd::section) + " section";
      link.setToolTip("Review the questions of " + which);
      link.setAccessibleName("Review " + which);
      link.setVisible(true);
      link.onClick = [this, k] { Label3_Click(k); };
      link.onMouseMove = [this, k] { Label3_MouseMove(k); };
    }
    f("rtf_summary").setCaption(list.text);
  }

  const std::int16_t next = CheckTestNo(appDir(), g());
  auto& start = f("Command1");
  if (next != 0) {
    start.setCaption("Take Test " + std::to_string(next));
  } else {
    start.setCaption("Test Over");
    start.setEnabled(false);
  }
}

void frm_summary::Command1_Click() {
  g().g_test_started = true;
  session().progress.begin();
  g().g_verbal_secs = 0;
  g().g_quant_secs = 0;
  try {
    auto& start = (*this)("Command1");
    if (start.caption() != "Take Test " + std::to_string(CheckTestNo(appDir(), g())))
      return;
    start.setToolTip("Click to Start Test " + std::to_string(g().g_test_no));
    const std::int16_t next = CheckTestNo(appDir(), g());
    CheckTestNo(appDir(), g());
    if (next != 0) {
      app().show("frmDirections");
      g().g_test_no = next;
    }
  } catch (const ui::FrontEndError&) {
    throw;
  } catch (const std::exception& e) {
    platform().messageBox({std::string("The next test could not be started.\r\n\r\n") + e.what(),
                           ui::Buttons::OK, ui::Icon::Exclamation, ""});
  }
}

void frm_summary::Label3_MouseMove(int Index) {
  (*this)("Label3", Index).setUnderline(true);
}

void frm_summary::Label3_Click(int Index) {
  (*this)("Label3", Index).setForeColour(ui::kRed);
  g().g_review_correct = 0;
  // Link k stands for section record k, whatever the number of records.
  if (Index < 1 || Index >= tdd.next())
    return;
  g().g_test_no = field16<data::Tdd>(tdd, Index, data::Tdd::test);
  g().g_section_no = tdd[Index].get(data::Tdd::section);
  app().unload(name());
  app().show("frm_Explain");
}

void frm_summary::Image1_Click() {
  if (ask({kConnected, ui::Buttons::YesNo, ui::Icon::Question, kOrderTitle}) != ui::Reply::Yes)
    return;
  openPage(platform(), orderAddress(session().config.resultsServer), kOrderTitle);
}

void frm_summary::Image2_Click() {
  auto& f = *this;
  for (const char* c : {"Label1", "Label2", "Label8"})
    f(c).setVisible(false);
  f("Label3", 0).setVisible(false);
  f("Label5").setVisible(true);
  f("Image1").setTop(5445);
  f("Image1").setLeft(6000);
  for (const char* c : {"Image2", "Image3", "Image4", "Image6"})
    f(c).setVisible(false);
  f("Image5").setVisible(true);
  // Back brings the start button back as it was; hiding it for the rest of the run would
  // leave the candidate no way to the next test but a restart.
  if (!promotionShown_)
    startShown_ = f("Command1").visible();
  promotionShown_ = true;
  f("Command1").setVisible(false);
  f("rtf_summary").setVisible(false);
  f("rtffeed").setVisible(true);
  Display_Buy();
}

void frm_summary::Image3_Click() {
  const TypeCounts counts = countCorrectByType(uspd);
  if (ask({kConnected, ui::Buttons::YesNo, ui::Icon::Question, kCompareTitle}) != ui::Reply::Yes)
    return;

  const std::int32_t score = Actual_Score(total_marks);
  const bool haveLogin = !lin.empty();
  login_name = haveLogin ? lin[1].get(data::Lin::loginName) : std::string();
  const std::int16_t state = haveLogin ? lin[1].get(data::Lin::state) : std::int16_t{0};
  if (state == 1)
    g().g_verbal_over = 1;

  const std::string& server = session().config.resultsServer;
  Comparison comparison{counts, verbal_marks, quant_marks, score, login_name, 2};
  if (g().g_verbal_over != 1) {
    openPage(platform(), comparisonAddress(server, comparison), kCompareTitle);
    return;
  }

  // Answers no browser took are not sent: the login state stays, so the next comparison
  // uploads them.
  if (!openPage(platform(), uploadAddress(server, g().g_verbal_over, testData(uspd)),
                kCompareTitle)) {
    return;
  }
  comparison.chkval = state;
  // Other clicks run during the wait and may unload this screen or end the program, so what
  // the rest needs is taken now.
  const std::string compare = comparisonAddress(server, comparison);
  data::AppDir& dir = appDir();
  const std::string name = login_name;
  ui::Application& application = app();
  app::Wait_Seconds(application, 5);
  if (application.ended())
    return;
  openPage(application.platform(), compare, kCompareTitle);
  // A finished test waits in the working files for the exit's commit; failing to note the
  // upload must not end the program and lose it.
  try {
    app::writeLogin(dir, name, 2);
  } catch (const data::DataError& e) {
    application.platform().messageBox(
        {std::string("The comparison was opened, but the login file could not be saved:\r\n\r\n") +
             e.what(),
         ui::Buttons::OK, ui::Icon::Exclamation, ""});
  }
}

void frm_summary::Image4_Click() {
  if (ask(ui::cautiousQuestion("Do you really want to exit", ui::Icon::Exclamation,
                               "Diagnostic KORVAT")) != ui::Reply::Yes)
    return;
  app::commitAndEnd(app());
}

void frm_summary::Image5_Click() {
  auto& f = *this;
  for (const char* c :
       {"Label1", "Label2", "Label8", "rtf_summary", "Image2", "Image3", "Image4", "Image6"}) {
    f(c).setVisible(true);
  }
  if (ui::Control* first = f.find("Label3", 1))
    first->setVisible(true);
  for (const char* c : {"Label5", "rtffeed", "Image5"})
    f(c).setVisible(false);
  if (promotionShown_)
    f("Command1").setVisible(startShown_);
  promotionShown_ = false;
  f("Image1").setLeft(690);
  f("Image1").setTop(4320);
}

void frm_summary::Image6_Click() {
  app().show("frm_progress");
  app().hide(name());
}

void frm_summary::Display_Buy() {
  (*this)("rtffeed").setCaption(promotionText());
}

std::vector<std::pair<std::string, std::string>> frm_summary::fields() const {
  return {{"verbal_marks", std::to_string(verbal_marks)},
          {"quant_marks", std::to_string(quant_marks)},
          {"total_marks", std::to_string(total_marks)},
          {"login_name", login_name}};
}

} // namespace results
