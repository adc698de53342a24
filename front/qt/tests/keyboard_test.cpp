// A candidate sits a whole short test with the keyboard alone: the real windows of the desktop
// program, typed into through the window system as a keyboard would, message boxes included.
#include "front/qt/tests/qt_support.h"
#include "tests/support/scenario.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using data::FileId;
using qtsupport::waitUntil;

// Two Problem Solving and two Sentence Correction questions, every answer C of the first
// reading "12".
void shortTest(support::Scenario& s) {
  for (int i = 1; i <= 2; ++i) {
    s.store(FileId::qt1d).add(support::planEntry(i, "P"));
    s.store(FileId::t1).add(support::planEntry(i, "S"));
  }
  for (int i = 1; i <= 3; ++i) {
    auto item = support::psItem("P" + std::to_string(i), 3, 3);
    item.set(data::Qpsd::optionC, "12");
    s.store(FileId::qpsd).add(std::move(item));
    s.store(FileId::vsmd).add(support::scItem("S" + std::to_string(i), 3, 2));
  }
}

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class KeyboardSitting : public ::testing::Test {
protected:
  KeyboardSitting() {
    shortTest(scenario);
    scenario.writeStore();
    program = std::make_unique<qtsupport::Program>(scenario.dir());
    // Message boxes are answered from here, inside their own event loop.
    QObject::connect(&boxWatch, &QTimer::timeout, &boxWatch, [this] { answerOpenBox(); });
    boxWatch.start(10);
  }

  // The window the keyboard types into: an open message box, else the active screen's
  // window, once the window system has given it the focus.
  QWindow* keyboardWindow() {
    QWindow* want = nullptr;
    const bool ready = waitUntil([&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        want = modal->windowHandle();
      } else if (front::FormWindow* w = program->activeWindow()) {
        want = w->windowHandle();
      } else {
        want = nullptr;
      }
      return want && QGuiApplication::focusWindow() == want;
    });
    return ready ? want : nullptr;
  }

  void press(Key k) {
    QWindow* window = keyboardWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    QTest::keyClick(window, k.key, k.modifiers);
    QCoreApplication::processEvents();
  }
  void press(std::initializer_list<Key> keys) {
    for (const Key& k : keys)
      press(k);
  }

  /// The next message box is answered with `keys`.
  void answerNextBox(std::vector<Key> keys) { boxAnswers.push_back(std::move(keys)); }

  void answerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == answered.data() || QGuiApplication::focusWindow() != box->windowHandle())
      return;
    answered = box;
    boxTexts.push_back(box->text().toStdString());
    if (onBox)
      onBox();
    if (boxAnswers.empty()) {
      ADD_FAILURE() << "a message box nobody expected: " << boxTexts.back();
      box->reject();
      return;
    }
    const std::vector<Key> keys = boxAnswers.front();
    boxAnswers.pop_front();
    for (const Key& k : keys)
      QTest::keyClick(box->windowHandle(), k.key, k.modifiers);
  }

  std::string focus() {
    front::FormWindow* w = program->activeWindow();
    return w ? w->focusKey() : std::string();
  }
  std::string active() const {
    const ui::Form* form = program->app.ended() ? nullptr : program->app.activeScreen();
    return form ? form->name() : std::string();
  }
  bool becomes(const std::string& screen) {
    return waitUntil([&] { return active() == screen && keyboardWindow(); });
  }
  std::string field(const char* screen, const std::string& name) {
    for (const auto& [key, value] : program->app.existing(screen)->fields()) {
      if (key == name)
        return value;
    }
    return {};
  }
  // Presses Tab until the focus is on `key` (at most a round of the screen).
  bool tabTo(const std::string& key) {
    for (int i = 0; i < 40 && focus() != key; ++i)
      press({Qt::Key_Tab});
    return focus() == key;
  }

  support::Scenario scenario;
  std::unique_ptr<qtsupport::Program> program;
  QTimer boxWatch;
  std::deque<std::vector<Key>> boxAnswers;
  QPointer<QMessageBox> answered;
  std::vector<std::string> boxTexts;
  /// Runs while a box is open, before it is answered.
  std::function<void()> onBox;
};

TEST_F(KeyboardSitting, LettersAndDigitsChooseTheAnswerAndPauseCoversTheQuestion) {
  program->start();
  ASSERT_TRUE(becomes("frm_Welcome"));
  ASSERT_TRUE(waitUntil([&] { return focus() == "Image1"; }));
  press({Qt::Key_Return});
  ASSERT_TRUE(becomes("frmDirections"));
  press({{Qt::Key_Tab}, {Qt::Key_Space}});
  ASSERT_TRUE(becomes("frm_quant"));
  ASSERT_TRUE(waitUntil([&] { return focus() == "CMD_PROCEED"; }));
  // On the section's directions no answer is on view: a letter chooses nothing.
  press({Qt::Key_B});
  EXPECT_EQ(field("frm_quant", "sel_ans"), "0");
  press({Qt::Key_Return});
  ASSERT_TRUE(waitUntil([&] { return focus() == "cmdhelp"; }));
  // The focus stays on Help while the keys choose.
  press({Qt::Key_D});
  EXPECT_EQ(field("frm_quant", "sel_ans"), "4");
  press({Qt::Key_2});
  EXPECT_EQ(field("frm_quant", "sel_ans"), "2");
  press({Qt::Key_E, Qt::ShiftModifier});
  EXPECT_EQ(field("frm_quant", "sel_ans"), "5");
  EXPECT_EQ(focus(), "cmdnext") << "choosing hands the focus to Next, as a click does";

  // While the pause box is open the question and its answers are not on view.
  front::FormWindow* quant = program->activeWindow();
  ASSERT_NE(quant, nullptr);
  bool questionShownDuringPause = true;
  bool answerShownDuringPause = true;
  onBox = [&] {
    questionShownDuringPause = quant->widgetFor("rtf_qdesc")->isVisible();
    answerShownDuringPause = quant->widgetFor("Option1")->isVisible();
  };
  answerNextBox({{Qt::Key_Return}});
  press({Qt::Key_P, Qt::AltModifier});
  ASSERT_TRUE(
      waitUntil([&] { return boxTexts.size() == 1 && !QApplication::activeModalWidget(); }));
  onBox = nullptr;
  EXPECT_FALSE(questionShownDuringPause);
  EXPECT_FALSE(answerShownDuringPause);
  EXPECT_TRUE(quant->widgetFor("rtf_qdesc")->isVisible()) << "shown again after the pause";
  EXPECT_TRUE(quant->widgetFor("Option1")->isVisible());
}

TEST_F(KeyboardSitting, WholeTestFromWelcomeToExitWithKeysOnly) {
  program->start();
  ASSERT_TRUE(becomes("frm_Welcome"));
  // The start picture is the first control the keyboard reaches; Enter clicks it.
  ASSERT_TRUE(waitUntil([&] { return focus() == "Image1"; }));
  press({Qt::Key_Return});

  ASSERT_TRUE(becomes("frmDirections"));
  EXPECT_EQ(focus(), "rtf2");
  // The directions text hands the focus on, so Tab goes straight to the button.
  press({Qt::Key_Tab});
  EXPECT_EQ(focus(), "Label5");
  press({Qt::Key_Space});

  // The directions of the section: Continue has the focus.
  ASSERT_TRUE(becomes("frm_quant"));
  ASSERT_TRUE(waitUntil([&] { return focus() == "CMD_PROCEED"; }));
  press({Qt::Key_Return});
  ASSERT_TRUE(waitUntil([&] { return focus() == "cmdhelp"; }));

  // Tab follows the screen: the answers top to bottom, then the buttons left to right
  // (Next and Confirm are not enabled yet).
  std::vector<std::string> round;
  for (int i = 0; i < 11; ++i) {
    press({Qt::Key_Tab});
    round.push_back(focus());
  }
  const std::vector<std::string> expected = {"Option1",  "Option2", "Option3",        "Option4",
                                             "Option5",  "cmdexit", "cmdexitsection", "cmdtimer",
                                             "cmdpause", "cmdhelp", "Option1"};
  EXPECT_EQ(round, expected);

  // The arrows move among the answers without choosing; Space chooses and Next takes the
  // focus; Enter presses Next, then Confirm.
  press({{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up}, {Qt::Key_Down}});
  EXPECT_EQ(focus(), "Option3");
  EXPECT_EQ(program->app.existing("frm_quant")->find("Option3")->value(), 0);
  press({Qt::Key_Space});
  EXPECT_EQ(field("frm_quant", "sel_ans"), "3");
  EXPECT_EQ(focus(), "cmdnext");
  press({Qt::Key_Return});
  EXPECT_EQ(focus(), "cmdConfirm");
  press({Qt::Key_Return});
  ASSERT_EQ(field("frm_quant", "q_no"), "2");

  // The accelerator of Pause, and its box answered with Enter.
  answerNextBox({{Qt::Key_Return}});
  press({Qt::Key_P, Qt::AltModifier});
  ASSERT_TRUE(
      waitUntil([&] { return boxTexts.size() == 1 && !QApplication::activeModalWidget(); }));
  EXPECT_NE(boxTexts[0].find("Test paused"), std::string::npos);

  // The last question: Up from the first answer comes round to the last; Enter chooses it.
  ASSERT_TRUE(tabTo("Option1"));
  press({Qt::Key_Up});

  EXPECT_EQ(focus(), "Option5");
  press({Qt::Key_Return});
  EXPECT_EQ(field("frm_quant", "sel_ans"), "5");
  answerNextBox({{Qt::Key_Return}});
  press({{Qt::Key_Space}, {Qt::Key_Space}});

  ASSERT_TRUE(becomes("frm_verbal"));
  EXPECT_NE(boxTexts.back().find("Quantitative Section Over"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return focus() == "CMD_PROCEED"; }));
  press({Qt::Key_Return});
  ASSERT_TRUE(waitUntil([&] { return field("frm_verbal", "q_no") == "1"; }));
  // The answers lie in the question area; Tab reaches them first.
  press({{Qt::Key_Tab}, {Qt::Key_Down}});
  EXPECT_EQ(focus(), "Option2");
  press({Qt::Key_Space});
  press({Qt::Key_N, Qt::AltModifier});
  ASSERT_TRUE(waitUntil([&] { return focus() == "cmdConfirm"; }));
  press({Qt::Key_C, Qt::AltModifier});
  ASSERT_TRUE(waitUntil([&] { return field("frm_verbal", "q_no") == "2"; }));

  press({{Qt::Key_Tab}, {Qt::Key_Space}});
  EXPECT_EQ(focus(), "cmdnext");
  answerNextBox({{Qt::Key_Return}});
  press({{Qt::Key_Return}, {Qt::Key_Return}});

  // The summary: a review link opens the review, whose question buttons and Back answer keys.
  ASSERT_TRUE(becomes("frm_summary"));
  EXPECT_NE(boxTexts.back().find("Verbal Section Over"), std::string::npos);
  ASSERT_TRUE(tabTo("Label3(1)"));
  press({Qt::Key_Return});
  ASSERT_TRUE(becomes("frm_Explain"));
  ASSERT_TRUE(tabTo("cmdQno(1)"));
  press({Qt::Key_Space});
  EXPECT_EQ(field("frm_Explain", "review_pos"), "1");
  press({Qt::Key_B, Qt::AltModifier});
  ASSERT_TRUE(becomes("frm_summary"));

  // Exit: No keeps the program, Yes saves and ends it.
  ASSERT_TRUE(tabTo("Image4"));
  answerNextBox({{Qt::Key_N}});
  press({Qt::Key_Return});
  ASSERT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
  EXPECT_FALSE(program->app.ended());
  answerNextBox({{Qt::Key_Y}});
  press({Qt::Key_Space});
  ASSERT_TRUE(waitUntil([&] { return program->app.ended(); }));
  EXPECT_EQ(program->endings, 1);
  EXPECT_TRUE(boxAnswers.empty());

  // Every answer given by key reached the store, in order.
  const auto responses = scenario.stored<data::Uspd>();
  std::vector<int> chosen;
  for (int slot = 1; slot < responses.next(); ++slot)
    chosen.push_back(responses[slot].get(data::Uspd::chosenAnswer));
  EXPECT_EQ(chosen, (std::vector<int>{3, 5, 2, 1}));
}

TEST_F(KeyboardSitting, PageKeysScrollTheDirectionsWhileTheFocusStaysOnTheButton) {
  program->start();
  ASSERT_TRUE(becomes("frm_Welcome"));
  press({Qt::Key_Return});
  ASSERT_TRUE(becomes("frmDirections"));
  press({Qt::Key_Tab});
  ASSERT_EQ(focus(), "Label5");
  auto* text = qobject_cast<QPlainTextEdit*>(program->activeWindow()->widgetFor("rtf1"));
  ASSERT_NE(text, nullptr);
  ASSERT_GT(text->verticalScrollBar()->maximum(), 0);
  press({Qt::Key_PageDown});
  EXPECT_GT(text->verticalScrollBar()->value(), 0);
  EXPECT_EQ(focus(), "Label5");
  press({Qt::Key_PageUp});
  EXPECT_EQ(text->verticalScrollBar()->value(), 0);
}

} // namespace
