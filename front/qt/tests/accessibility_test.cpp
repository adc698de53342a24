// What assistive technology finds on the screens, asked through the same interface a screen
// reader uses: names and roles of the controls, the answer ovals named by letter and text, the
// countdown read on demand and never announced as it runs.
#include "front/qt/accessibility.h"
#include "front/qt/answers.h"
#include "front/qt/tests/qt_support.h"
#include "results/tests/records.h"
#include "sections/common/engine.h"
#include "tests/support/scenario.h"
#include "ui/headless.h"

#include <QAccessible>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using data::FileId;

std::vector<QObject*> gAnnounced;
void recordAnnouncement(QAccessibleEvent* event) {
  gAnnounced.push_back(event->object());
}

// Puts a recorder in place of the platform's accessibility bridge for one test.
class AnnouncementRecorder {
public:
  AnnouncementRecorder() : previous_(QAccessible::installUpdateHandler(recordAnnouncement)) {
    gAnnounced.clear();
  }
  ~AnnouncementRecorder() { QAccessible::installUpdateHandler(previous_); }
  AnnouncementRecorder(const AnnouncementRecorder&) = delete;
  AnnouncementRecorder& operator=(const AnnouncementRecorder&) = delete;

private:
  QAccessible::UpdateHandler previous_;
};

class Accessibility : public ::testing::Test {
protected:
  Accessibility() {
    scenario.store(FileId::qt1d).add(support::planEntry(1, "P"));
    for (int i = 1; i <= 2; ++i) {
      auto item = support::psItem("P" + std::to_string(i), 3, 3);
      item.set(data::Qpsd::optionC, "12");
      scenario.store(FileId::qpsd).add(std::move(item));
    }
    scenario.store(FileId::t1).add(support::planEntry(1, "S"));
    scenario.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
    scenario.writeStore();
    // The section clocks tick only when the test says so.
    program = std::make_unique<qtsupport::Program>(scenario.dir(), 3600 * 1000);
  }

  QAccessibleInterface* ask(const char* screen, const std::string& key) {
    front::FormWindow* w = program->renderer->window(screen);
    QWidget* widget = w ? w->widgetFor(key) : nullptr;
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
  }
  void click(const char* screen, const char* control) {
    program->renderer->dispatch([&] { program->app.existing(screen)->find(control)->click(); });
  }

  support::Scenario scenario;
  std::unique_ptr<qtsupport::Program> program;
};

TEST_F(Accessibility, EveryControlOfAQuestionHasANameAndARole) {
  program->start();
  // The start picture is a button assistive technology can press.
  QAccessibleInterface* start = ask("frm_Welcome", "Image1");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->role(), QAccessible::Button);
  EXPECT_EQ(start->text(QAccessible::Name), "Start");
  EXPECT_EQ(start->text(QAccessible::Description), "Click to start the test");
  ASSERT_NE(start->actionInterface(), nullptr);
  start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(program->app.isLoaded("frmDirections"));
  click("frmDirections", "Label5");
  click("frm_quant", "CMD_PROCEED");
  ui::Form& quant = *program->app.existing("frm_quant");
  ASSERT_TRUE(quant.find("Option1")->visible());

  struct Case {
    const char* control;
    QAccessible::Role role;
    QString name;
  };
  const Case cases[] = {
      {"Option1", QAccessible::RadioButton,
       "Answer A: " + front::displayText(quant("rtfopt1").caption())},
      {"Option3", QAccessible::RadioButton, "Answer C: 12"},
      {"rtfopt3", QAccessible::EditableText, "Answer C"},
      {"cmdexitsection", QAccessible::PushButton, "End Section"},
      {"cmdexit", QAccessible::PushButton, "Exit"},
      {"cmdConfirm", QAccessible::PushButton, "Confirm"},
      {"lab_q_no", QAccessible::StaticText, "Question No : 1 of 37"},
      {"lab_timer", QAccessible::StaticText, "Time left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    QAccessibleInterface* iface = ask("frm_quant", c.control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), c.name);
  }

  // Nothing on view is nameless but decoration: shapes, panels and empty labels.
  for (const auto& control : quant.controls()) {
    if (!control->visible() || control->kind() == ui::Kind::Timer)
      continue;
    SCOPED_TRACE(control->key());
    QAccessibleInterface* iface = ask("frm_quant", control->key());
    ASSERT_NE(iface, nullptr);
    const bool decoration = iface->role() == QAccessible::Border ||
                            iface->role() == QAccessible::Pane ||
                            (iface->role() == QAccessible::StaticText &&
                             front::spokenText(front::displayText(control->caption())).isEmpty());
    if (!decoration) {
      EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
    }
  }
}

TEST_F(Accessibility, CountdownIsReadWhenAskedAndNeverAnnouncedAsItRuns) {
  // A desktop's bridge to assistive technology comes up shortly after the application.
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    qtsupport::waitUntil([] { return QAccessible::isActive(); }, 2000);
  program->start();
  click("frm_Welcome", "Image1");
  click("frmDirections", "Label5");
  click("frm_quant", "CMD_PROCEED");
  ui::Form& quant = *program->app.existing("frm_quant");
  front::FormWindow* window = program->renderer->window("frm_quant");
  QAccessibleInterface* countdown = ask("frm_quant", "lab_timer");
  ASSERT_NE(countdown, nullptr);

  // A label announces a new text when it has no name of its own; a widget announces a new
  // name or description. Neither may happen as the clock runs.
  auto spoken = [&] {
    std::vector<std::string> all;
    for (QWidget* w : window->findChildren<QWidget*>())
      all.push_back(
          (w->accessibleName() + QLatin1Char('|') + w->accessibleDescription()).toStdString());
    return all;
  };
  const std::vector<std::string> before = spoken();
  // Where a bridge to assistive technology is active (not offscreen), announcements are
  // counted as well.
  AnnouncementRecorder recorder;
  for (int i = 0; i < 3; ++i)
    program->renderer->dispatch([&] { program->app.tick(); });
  const std::string shown = quant("lab_timer").caption();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(spoken(), before);
  EXPECT_TRUE(gAnnounced.empty()) << gAnnounced.size() << " announcements while the clock ran";
  EXPECT_EQ(countdown->text(QAccessible::Name), "Time left");
  EXPECT_EQ(countdown->text(QAccessible::Description), QString::fromStdString(shown));

  if (QAccessible::isActive()) {
    // What the candidate does is announced: choosing an answer enables Next.
    click("frm_quant", "Option2");
    EXPECT_FALSE(gAnnounced.empty());
  }
}

TEST_F(Accessibility, TheCountdownSaysOnceThatTheLastFiveMinutesRun) {
  program->start();
  click("frm_Welcome", "Image1");
  click("frmDirections", "Label5");
  click("frm_quant", "CMD_PROCEED");
  QAccessibleInterface* countdown = ask("frm_quant", "lab_timer");
  ASSERT_NE(countdown, nullptr);
  QWidget* label = program->renderer->window("frm_quant")->widgetFor("lab_timer");
  // A desktop's bridge to assistive technology comes up shortly after the application.
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    qtsupport::waitUntil([] { return QAccessible::isActive(); }, 2000);
  program->session.globals.g_quant_secs = sections::kSectionSeconds - sections::kWarningSeconds - 2;
  AnnouncementRecorder recorder;
  auto tick = [&] { program->renderer->dispatch([&] { program->app.tick(); }); };
  tick();
  EXPECT_FALSE(countdown->text(QAccessible::Description).contains(sections::kWarningTip));
  for (int i = 0; i < 5; ++i)
    tick();
  EXPECT_EQ(countdown->text(QAccessible::Name), "Time left");
  const std::string shown = program->app.existing("frm_quant")->find("lab_timer")->caption();
  EXPECT_EQ(countdown->text(QAccessible::Description),
            QString::fromStdString(shown) + ". " + sections::kWarningTip);
  if (QAccessible::isActive()) {
    // Where assistive technology listens: the tick that shows 00:05:00 announces the
    // warning, and none of the ticks around it announces anything else of the countdown.
    EXPECT_EQ(std::count(gAnnounced.begin(), gAnnounced.end(), label), 1);
  }
}

TEST(AccessibleNames, ReviewLinksAndReviewNumbersSayWhatTheyStandFor) {
  support::Scenario s;
  s.store(FileId::qt1d).add(support::planEntry(1, "P"));
  s.store(FileId::qpsd).add(support::psItem("P1", 3, 3));
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  // Test 1 is taken: its two sections, one wrong answer and one right.
  for (const auto& [section, type, id, correct, chosen] :
       {std::tuple{"Quantitative", "P", "P1", 3, 2}, std::tuple{"Verbal", "S", "S1", 2, 2}}) {
    s.store(FileId::tdd).add(resultstest::sectionResult(1, section, 600, 10, {2026, 3, 3}));
    s.store(FileId::uspd).add(resultstest::answer(id, 1, section, correct, chosen, 30, 3, type));
  }
  s.store<data::Tsgd>()[1].set(data::Tsgd::taken, true);
  s.writeStore();
  qtsupport::Program program(s.dir(), 3600 * 1000);
  program.start();
  auto nameOf = [&](const char* screen, const std::string& key) {
    front::FormWindow* w = program.renderer->window(screen);
    QWidget* widget = w ? w->widgetFor(key) : nullptr;
    QAccessibleInterface* iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return iface ? iface->text(QAccessible::Name).toStdString() : std::string("(none)");
  };
  EXPECT_EQ(nameOf("frm_summary", "Label3(1)"), "Review test 1, Quantitative section");
  EXPECT_EQ(nameOf("frm_summary", "Label3(2)"), "Review test 1, Verbal section");
  program.renderer->dispatch(
      [&] { program.app.existing("frm_summary")->find("Label3", 1)->click(); });
  EXPECT_EQ(nameOf("frm_Explain", "cmdQno(1)"), "Question 1, answered wrong");
}

TEST(Answers, AreWhatTheScreenDeclaresNotWhereTheControlsLie) {
  // Ovals taller than the distance between rows, as the Quantitative screen lays them out, a
  // row whose letter is not the one its place would suggest, an oval left hidden, and a
  // label that lies on a row without belonging to it.
  ui::HeadlessPlatform platform;
  ui::Application app(platform);
  ui::Form form(app, "Probe");
  const int tops[] = {1000, 1350, 1700};
  const char letters[] = {'B', 'A', 'C'};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    auto& oval = form.add("Option" + n, ui::Kind::OptionButton, 600, tops[i] - 80, 255, 495);
    oval.setAnswerPart(ui::Role::AnswerOption, letters[i], oval.key());
    form.add("Label" + n, ui::Kind::Label, 855, tops[i], 105, 250)
        .setAnswerPart(ui::Role::AnswerArea, letters[i], oval.key());
    form.add("rtfopt" + n, ui::Kind::TextBox, 960, tops[i], 8000, 250, "text " + n)
        .setAnswerPart(ui::Role::AnswerText, letters[i], oval.key());
  }
  auto& hidden = form.add("Option4", ui::Kind::OptionButton, 600, 2000, 255, 495);
  hidden.setAnswerPart(ui::Role::AnswerOption, 'D', hidden.key());
  hidden.setVisible(false);
  form.add("rtfopt4", ui::Kind::TextBox, 960, 2080, 8000, 250, "text 4")
      .setAnswerPart(ui::Role::AnswerText, 'D', "Option4");
  form.add("Stray", ui::Kind::Label, 960, 1000, 3000, 250, "on row 1");

  const front::Answers answers = front::findAnswers(form);
  ASSERT_EQ(answers.options.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    SCOPED_TRACE(n);
    const front::Answer& answer = answers.options.at("Option" + n);
    EXPECT_EQ(answer.letter, letters[i]);
    EXPECT_EQ(answer.textKey, "rtfopt" + n);
    EXPECT_EQ(answer.text, "text " + n);
    EXPECT_EQ(answers.partOf.at("Label" + n), "Option" + n);
    EXPECT_EQ(answers.partOf.at("rtfopt" + n), "Option" + n);
  }
  EXPECT_FALSE(answers.partOf.contains("Stray"));
  EXPECT_FALSE(answers.partOf.contains("rtfopt4")) << "a hidden answer takes no part";
}

} // namespace
