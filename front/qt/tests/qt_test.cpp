// The Qt front end against the control model: real widgets clicked with QTest, the model and
// the widgets compared, the tick during a message box.
#include "app/session.h"
#include "drive/driver.h"
#include "front/qt/look.h"
#include "front/qt/qt_platform.h"
#include "front/qt/renderer.h"
#include "front/qt/shot.h"
#include "front/qt/tests/qt_support.h"
#include "program/screens.h"
#include "tests/support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using data::FileId;

using qtsupport::ensureApplication;
using qtsupport::waitUntil;

// A screen made for these tests: options in a picture box and beside it, a tick counter, a
// button that asks a question.
class Probe : public ui::Form {
public:
  // Builds a form of three option buttons inside the picture box (indices 0 to 2), one more
  // outside it (index 3), a counting label, a button that opens a question box and a timer.
  // Positions and sizes are in the units the widget tests divide by 15 to get pixels.
  explicit Probe(ui::Application& app) : ui::Form(app, "Probe") {
    setCaption("Probe");
    setSize(7500, 4500);
    auto& box = add("Picture1", ui::Kind::PictureBox, 600, 600, 3000, 2000);
    box.setBorder(1);
    const char* captions[] = {"&Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
      // Each option shares the key "Option" and differs by its index, so the widgets are looked up
      // as "Option(0)" to "Option(3)". The index also picks the slot of `clicks` that the handler
      // counts.
      auto& option =
          add("Option", ui::Kind::OptionButton, 150, 150 + i * 450, 1500, 300, captions[i], i);
      // The container makes these three exclusive among themselves only, so the lone option at
      // index 3 keeps its own selection when one of these is chosen.
      option.setContainer("Picture1");
      option.onClick = [this, i] { ++clicks[i]; };
    }
    auto& lone = add("Option", ui::Kind::OptionButton, 4200, 600, 1500, 300, "Lone", 3);
    lone.onClick = [this] { ++clicks[3]; };
    add("lblCount", ui::Kind::Label, 4200, 1200, 2400, 300, "0");
    auto& ask = add("cmdAsk", ui::Kind::Button, 4200, 1800, 1500, 450, "&Ask");
    // The question box blocks until it is answered, so the difference in `ticks` counts the timer
    // events that ran while the box was open.
    ask.onClick = [this] {
      const int before = ticks;
      answer = platform().messageBox({"Go on?", ui::Buttons::YesNo, ui::Icon::Question, "Probe"});
      ticksDuringBox = ticks - before;
    };
    // The timer has no size because it is never drawn. Each tick writes the count into the label,
    // so the test can compare the model's caption with the label's text while a box is up.
    auto& timer = add("Timer1", ui::Kind::Timer, 0, 0, 0, 0);
    timer.setInterval(1000);
    timer.onTimer = [this] {
      ++ticks;
      (*this)("lblCount").setCaption(std::to_string(ticks));
    };
  }

  // Click counts per option index; options 0 to 2 share the picture box and option 3 stands alone.
  int clicks[4] = {0, 0, 0, 0};
  int ticks = 0;
  // Stays -1 until the Ask button's box has been answered once.
  int ticksDuringBox = -1;
  ui::Answer answer = ui::Answer::OK;
};

// Sets up the same parts as qtsupport::Program but registers no program screens, so a test can
// show just the Probe. The platform is attached to the renderer after the renderer exists.
class QtFront : public ::testing::Test {
protected:
  QtFront() {
    ensureApplication();
    app::attach(app, session);
    // The renderer gets a 20 ms tick here, not the 1000 ms that Program uses by default, so
    // several timer events fall within a short wait.
    renderer = std::make_unique<front::Renderer>(app, 20);
    platform.attach(renderer.get());
    renderer->setOnEnded([this] { ++endings; });
  }
  // The renderer goes first, then the deferred deletions it posted are run, so no window of this
  // test is left for the next one.
  ~QtFront() override {
    renderer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The show runs through dispatch, so the window exists when this returns. The cast holds because
  // the factory registered on the line before builds a Probe.
  Probe& showProbe() {
    app.registerScreen("Probe", [](ui::Application& a) { return std::make_unique<Probe>(a); });
    renderer->dispatch([&] { app.show("Probe"); });
    return static_cast<Probe&>(*app.existing("Probe"));
  }
  // Returns nullptr when the form has no window, for example after it was unloaded.
  QWidget* widget(const char* form, const std::string& key) {
    front::FormWindow* w = renderer->window(form);
    return w ? w->widgetFor(key) : nullptr;
  }

  app::Session session;
  front::QtPlatform platform;
  ui::Application app{platform};
  std::unique_ptr<front::Renderer> renderer;
  int endings = 0;
};

// A bank that passes the start-up check.
void soundBank(support::Scenario& s) {
  for (int i = 1; i <= 3; ++i) {
    s.store(FileId::qt1d).add(support::planEntry(i, "P"));
    s.store(FileId::qpsd).add(support::psItem("P" + std::to_string(i), 3, 1 + i % 5));
  }
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
}

TEST_F(QtFront, WelcomePictureLeadsToTheDirectionsWindowThatMatchesTheModel) {
  support::Scenario s;
  soundBank(s);
  s.writeStore();
  // Binds the model to a session on the scenario's folder, so the start-up check reads the bank
  // written just above.
  app::Session onStore(s.dir());
  app::attach(app, onStore);
  program::registerScreens(app);
  renderer->dispatch([&] { program::startProgram(app); });

  front::FormWindow* welcome = renderer->window("frm_Welcome");
  ASSERT_NE(welcome, nullptr);
  EXPECT_TRUE(welcome->isVisible());
  EXPECT_EQ(welcome->windowTitle(), "Welcome To KORVAT Diagnostic");
  // The click is handled before it returns, so the checks that follow need no wait.
  QTest::mouseClick(welcome->widgetFor("Image1"), Qt::LeftButton);

  EXPECT_FALSE(app.isLoaded("frm_Welcome"));
  EXPECT_EQ(renderer->window("frm_Welcome"), nullptr);
  front::FormWindow* directions = renderer->window("frmDirections");
  ASSERT_NE(directions, nullptr);
  EXPECT_TRUE(directions->isVisible());
  EXPECT_EQ(directions->windowTitle(), "   General Directions for KORVAT Diagnostic Test");
  // The summary was loaded hidden on the way; it has no window on view.
  ASSERT_TRUE(app.isLoaded("frm_summary"));
  const front::FormWindow* summary = renderer->window("frm_summary");
  EXPECT_TRUE(summary == nullptr || !summary->isVisible());

  ui::Form& model = *app.existing("frmDirections");
  auto* proceed = qobject_cast<QPushButton*>(directions->widgetFor("Label5"));
  ASSERT_NE(proceed, nullptr);
  EXPECT_EQ(proceed->text(), "Click &Here to Proceed");
  // Model units divided by 15 give pixels (3150, 5895, 2415, 375 become 210, 393, 161, 25),
  // measured from the top left of the window's screen area.
  EXPECT_EQ(proceed->geometry(), QRect(3150 / 15, 5895 / 15, 2415 / 15, 375 / 15)
                                     .translated(directions->screenArea().topLeft()));
  auto* text = qobject_cast<QPlainTextEdit*>(directions->widgetFor("rtf1"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(text->toPlainText(), front::displayText(model("rtf1").caption()));
  EXPECT_EQ(directions->focusKey(), "rtf2");

  // A click into the directions text leaves the focus in rtf2, in the model and on screen.
  QTest::mouseClick(text->viewport(), Qt::LeftButton);
  ASSERT_NE(model.focus(), nullptr);
  EXPECT_EQ(model.focus()->key(), "rtf2");
  EXPECT_EQ(directions->focusKey(), "rtf2");

  // The accelerator of "Click &Here to Proceed" presses it.
  directions->activateWindow();
  // The key only reaches the button's accelerator once the window is active. The unload runs
  // through the event loop, so the check below waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(directions));
  QTest::keyClick(directions, Qt::Key_H, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return !app.isLoaded("frmDirections"); }));
  EXPECT_EQ(renderer->window("frmDirections"), nullptr);
  ASSERT_NE(renderer->window("frm_quant"), nullptr);
  EXPECT_TRUE(renderer->window("frm_quant")->isVisible());
}

TEST_F(QtFront, OptionButtonsAreExclusivePerContainerOnScreenAsInTheModel) {
  Probe& probe = showProbe();
  auto radio = [&](int i) {
    return qobject_cast<QRadioButton*>(widget("Probe", "Option(" + std::to_string(i) + ")"));
  };
  ASSERT_NE(radio(0), nullptr);
  // Inside the picture box, at positions relative to it.
  EXPECT_EQ(radio(1)->parentWidget(), widget("Probe", "Picture1"));
  // Positions are relative to the picture box: 150/15 = 10, (150 + 450)/15 = 40, 1500/15 = 100 and
  // 300/15 = 20.
  EXPECT_EQ(radio(1)->geometry(), QRect(10, 40, 100, 20));

  // Traced through: option 3 is clicked once; option 1 is clicked twice but counts once; choosing
  // option 0 then clears option 1 with no Click for it. This gives {1, 1, 0, 1}.
  QTest::mouseClick(radio(3), Qt::LeftButton);
  QTest::mouseClick(radio(1), Qt::LeftButton);
  QTest::mouseClick(radio(1), Qt::LeftButton); // already selected: no second Click
  QTest::mouseClick(radio(0), Qt::LeftButton);
  const int expectedClicks[4] = {1, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probe.clicks[i], expectedClicks[i]);
    EXPECT_EQ(radio(i)->isChecked(), probe("Option", i).value() != 0);
  }
  EXPECT_EQ(probe("Option", 0).value(), 1);
  EXPECT_EQ(probe("Option", 1).value(), 0);
  EXPECT_EQ(probe("Option", 3).value(), 1); // another container
}

TEST_F(QtFront, WidgetsFollowChangesTheScreensMake) {
  Probe& probe = showProbe();
  ui::Control& ask = probe("cmdAsk");
  // The changes are made inside dispatch, and the widgets are checked as soon as it returns, so
  // dispatch brings the windows up to date before it ends.
  renderer->dispatch([&] {
    ask.setCaption("&Next");
    ask.setBackColour(ui::kLightYellow);
    ask.move(4500, 2400, 1800, 600);
    probe("Option", 2).setEnabled(false);
    probe("Option", 3).setVisible(false);
    probe("lblCount").setUnderline(true);
  });
  auto* button = qobject_cast<QPushButton*>(widget("Probe", "cmdAsk"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "&Next");
  EXPECT_EQ(button->palette().color(QPalette::Button), QColor(255, 255, 192));
  const front::FormWindow* probeWindow = renderer->window("Probe");
  ASSERT_NE(probeWindow, nullptr);
  // The new place and size are 4500/15 = 300, 2400/15 = 160, 1800/15 = 120 and 600/15 = 40, offset
  // by the screen area.
  EXPECT_EQ(button->geometry(),
            QRect(300, 160, 120, 40).translated(probeWindow->screenArea().topLeft()));
  EXPECT_FALSE(widget("Probe", "Option(2)")->isEnabled());
  EXPECT_FALSE(widget("Probe", "Option(3)")->isVisible());
  EXPECT_TRUE(widget("Probe", "lblCount")->font().underline());
}

TEST_F(QtFront, SectionTimerTicksAndWindowsFollowWhileAMessageBoxIsOpen) {
  Probe& probe = showProbe();
  QString labelDuringBox;
  std::string modelDuringBox;
  int ticksWhenSeen = 0;
  // Polls every 50 ms. On first seeing the box it records the tick count, then waits for three
  // more ticks before it copies the label and model captions and clicks Yes. A tick count of 0 at
  // first sight is recorded again on the next poll.
  std::function<void()> answerLater = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || probe.ticks < ticksWhenSeen + 3) {
      if (box && ticksWhenSeen == 0)
        ticksWhenSeen = probe.ticks;
      QTimer::singleShot(50, answerLater);
      return;
    }
    labelDuringBox = qobject_cast<QLabel*>(widget("Probe", "lblCount"))->text();
    modelDuringBox = probe("lblCount").caption();
    box->button(QMessageBox::Yes)->click();
  };
  QTimer::singleShot(50, answerLater);
  // Does not return until the box is answered, because messageBox runs its own modal loop. The
  // timer events must keep running inside that loop for `ticksDuringBox` to reach 3.
  QTest::mouseClick(widget("Probe", "cmdAsk"), Qt::LeftButton);
  EXPECT_EQ(probe.answer, ui::Answer::Yes);
  EXPECT_GE(probe.ticksDuringBox, 3);
  EXPECT_EQ(labelDuringBox.toStdString(), modelDuringBox);
}

TEST_F(QtFront, ClosingAWindowAsksTheScreenAndTheLastOneEndsTheProgram) {
  showProbe();
  int asked = 0;
  // A close handler that does not unload the form leaves the window open and the program running.
  app.setCloseHandler([&](ui::Form&) { ++asked; });
  front::FormWindow* window = renderer->window("Probe");
  window->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(app.ended());

  // Unloading the only loaded form ends the program. The renderer's end callback then runs exactly
  // once and the window goes.
  app.setCloseHandler([&](ui::Form& form) { form.app().unload(form.name()); });
  window->close();
  EXPECT_TRUE(app.ended());
  EXPECT_EQ(endings, 1);
  EXPECT_EQ(renderer->window("Probe"), nullptr);
}

TEST_F(QtFront, AutoSizedLabelsFitTheirWholeTextInTheRealFont) {
  Probe& probe = showProbe();
  const std::string text =
      "A label that grows to fit its text: several sentences long, so that it needs a number "
      "of lines at a narrow width and fewer at a wide one.";
  // At 1500 units wide the long caption wraps to several lines. Auto-size then sets the model's
  // height, and that height is kept as `narrow`.
  renderer->dispatch([&] {
    ui::Control& label = probe("lblCount");
    label.setWidth(1500);
    label.setAutoSize(true);
    label.setCaption(text);
  });
  const int narrow = probe("lblCount").height();
  auto* label = qobject_cast<QLabel*>(widget("Probe", "lblCount"));
  ASSERT_NE(label, nullptr);
  // The widget is at least as tall as the real font needs at its width, so no line of the text is
  // cut off.
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  renderer->dispatch([&] { probe("lblCount").setWidth(6000); });
  EXPECT_LT(probe("lblCount").height(), narrow);
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  // An empty caption still leaves the auto-sized label a positive height.
  renderer->dispatch([&] { probe("lblCount").setCaption(""); });
  EXPECT_GT(probe("lblCount").height(), 0);
}

TEST_F(QtFront, ShotIsTheWindowAtTheScaleAskedWithTheDrawingVisibleAroundLabels) {
  Probe& probe = showProbe();
  // A figure line across a label in the form's colour, as the geometry figures lie beside
  // the question text, and one across an opaque label.
  renderer->dispatch([&] {
    // Both labels span 3600 to 3900, so the line at 3750, across the full 7500 width, crosses
    // them. Only the second label has its own background colour.
    probe.add("lblPlain", ui::Kind::Label, 300, 3600, 1500, 300, "");
    probe.add("lblYellow", ui::Kind::Label, 3000, 3600, 1500, 300, "")
        .setBackColour(ui::kLightYellow);
    probe.line(0, 3750, 7500, 3750);
  });
  support::TempDir dir;
  const auto png = dir.path() / "probe.png";
  std::string error;
  ASSERT_TRUE(front::QtShooter().shoot(probe, png, 2, &error)) << error;
  const QImage image(QString::fromStdString(png.string()));
  // At scale 2 the 7500 by 4500 form gives (7500/15)·2 by (4500/15)·2 = 1000 by 600 pixels.
  EXPECT_EQ(image.size(), QSize(500 * 2, 300 * 2));
  // Samples one pixel below the line's row: 3750·2/15 + 1 = 501. An x of 150, 1000 or 3700 gives
  // column 20, 133 or 493.
  auto darkAt = [&](int xTwips) {
    return qGray(image.pixel(xTwips * 2 / 15, 3750 * 2 / 15 + 1)) < 128;
  };
  EXPECT_TRUE(darkAt(150));   // bare form
  EXPECT_TRUE(darkAt(1000));  // through the label in the form's colour
  EXPECT_FALSE(darkAt(3700)); // under the yellow label
  ASSERT_TRUE(front::QtShooter().shoot(probe, png, 1.5, &error)) << error;
  // A fractional scale works too: 500·1.5 by 300·1.5 is 750 by 450.
  EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(750, 450));
  // A folder that does not exist makes the shot fail and return false.
  EXPECT_FALSE(
      front::QtShooter().shoot(probe, dir.path() / "no" / "such" / "folder.png", 1, &error));
}

struct AddressCase {
  const char* name;
  std::string address;
  QByteArray expected;
};

// Only http and https addresses with a host come back. Blanks and bytes outside ASCII are
// percent-encoded, and every other address becomes empty.
TEST(WebAddress, OnlyWebAddressesAreOpenedAndOddBytesAreEncoded) {
  const AddressCase cases[] = {
      {"plain", "http://results.example/php/x.php?a=1&b=2",
       "http://results.example/php/x.php?a=1&b=2"},
      {"secure", "https://results.example/order.htm", "https://results.example/order.htm"},
      {"blank and Windows-1252 letter", "http://h.example/p?n=a b\xe9",
       "http://h.example/p?n=a%20b%E9"},
      {"local file", "file:///etc/passwd", ""},
      {"script", "javascript:alert(1)", ""},
      {"no host", "http:///x", ""},
      {"command", "calc.exe", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(front::webAddress(c.address), c.expected);
  }
}

// A stray Enter on a question whose Yes loses or ends work answers No; on the others Enter
// answers Yes. Escape answers No on both. The keys go to the box's window as a keyboard's do,
// so they reach the button that has the focus.
TEST(QtMessageBox, EnterPressesTheDefaultButtonAndEscapeAnswersNo) {
  ensureApplication();
  // The cautious question makes No the default button, so Return and keypad Enter both answer No.
  const ui::MessageBox cautious =
      ui::cautiousQuestion("Are you sure you want to exit ", ui::Icon::Question, "Exit");
  const ui::MessageBox plain{"This requires you to be connected to the Internet. Are you "
                             "connected?",
                             ui::Buttons::YesNo, ui::Icon::Question, "Compare your score"};
  const struct Case {
    const char* name;
    const ui::MessageBox& box;
    Qt::Key key;
    ui::Answer expected;
  } cases[] = {
      {"cautious, Return", cautious, Qt::Key_Return, ui::Answer::No},
      {"cautious, keypad Enter", cautious, Qt::Key_Enter, ui::Answer::No},
      {"cautious, Escape", cautious, Qt::Key_Escape, ui::Answer::No},
      {"plain, Return", plain, Qt::Key_Return, ui::Answer::Yes},
      {"plain, Escape", plain, Qt::Key_Escape, ui::Answer::No},
  };
  // Each case gets a fresh platform and its own clock, so one slow box does not use up the next
  // one's time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    front::QtPlatform platform;
    QElapsedTimer waited;
    waited.start();
    bool pressed = false;
    // Retries every 10 ms until the box's window has the keyboard, then sends the key there. After
    // 3 s the box is rejected so that messageBox returns, and `pressed` stays false.
    std::function<void()> press = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && QGuiApplication::focusWindow() == box->windowHandle()) {
        pressed = true;
        QTest::keyClick(box->windowHandle(), c.key);
      } else if (box && waited.elapsed() > 3000) {
        box->reject(); // never left hanging; the test fails below
      } else {
        QTimer::singleShot(10, press);
      }
    };
    QTimer::singleShot(10, press);
    // Blocks in the box's modal loop, where the single-shot timers above keep running.
    const ui::Answer answer = platform.messageBox(c.box);
    EXPECT_TRUE(pressed) << "the box never had the keyboard";
    EXPECT_EQ(answer, c.expected);
  }
}

} // namespace
