// The zoom: chosen from the screen, stepped by the keys, read from the settings file, and
// applied to every window alike (geometry, fonts, the measurement of auto-size labels).
#include "front/qt/control_widgets.h"
#include "front/qt/look.h"
#include "front/qt/tests/qt_support.h"
#include "front/qt/zoom.h"
#include "tests/support/scenario.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using data::FileId;

// Each size is the free area of a screen after panels. For 1920 x 1040, 150% is the last step
// where 494 * 150 * 4 = 296400 stays within 1040 * 300 = 312000, since 175% needs 345800. For 1280
// x 984, 150% needs 296400 against 295200, so the zoom is 125%.
TEST(Zoom, TheScreenDecidesTheStartZoom) {
  const struct {
    const char* name;
    QSize available;
    int zoom;
  } cases[] = {
      {"1920 x 1080 with a panel: body text of 8 pt becomes 12 pt", {1920, 1040}, 150},
      {"1920 x 1080 without a panel", {1920, 1080}, 150},
      {"1366 x 768", {1366, 728}, 100},
      {"1280 x 1024", {1280, 984}, 125},
      {"2560 x 1440", {2560, 1400}, 200},
      {"3840 x 2160", {3840, 2120}, 200},
      {"a narrow but tall screen", {1000, 2000}, 100},
      {"smaller than the windows", {640, 480}, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(front::zoomForScreen(c.available), c.zoom) << c.name;
}

// The frame is added at every step. At a height of 790 the room for 125% is 79000 - 4000 = 75000,
// exactly 600 * 125. At 789 only 74900 is left, so the zoom falls back to 100%.
TEST(Zoom, TheLargestZoomOfferedIsTheLargestAtWhichEveryWindowFits) {
  // The progress view, 800 x 600 at 100%, with a frame of 16 x 40.
  const struct {
    const char* name;
    QSize available;
    int zoom;
  } cases[] = {
      {"1920 x 1080 with a panel", {1920, 1040}, 150},
      {"1920 x 1200", {1920, 1160}, 175},
      {"2560 x 1440", {2560, 1400}, 200},
      {"1366 x 768", {1366, 728}, 100},
      {"just too low for 125%", {1920, 789}, 100},
      {"just high enough for 125%", {1920, 790}, 125},
      {"too narrow for 125%", {1015, 2000}, 100},
      {"smaller than every step", {640, 480}, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(front::largestZoomThatFits(c.available, {16, 40}), c.zoom) << c.name;
}

// 130 lies between steps, so it moves to 150 going in and to 125 going out. 250 lies above the
// range and Out brings it to 200. In at 200 and Out at 100 stay where they are.
TEST(Zoom, KeysStepWithinTheRange) {
  using front::ZoomKey;
  const struct {
    int from;
    ZoomKey key;
    int to;
  } cases[] = {{100, ZoomKey::In, 125},  {175, ZoomKey::In, 200},  {200, ZoomKey::In, 200},
               {130, ZoomKey::In, 150},  {125, ZoomKey::Out, 100}, {100, ZoomKey::Out, 100},
               {130, ZoomKey::Out, 125}, {250, ZoomKey::Out, 200}};
  for (const auto& c : cases)
    EXPECT_EQ(front::steppedZoom(c.from, c.key), c.to) << c.from;

  // The key events need a QApplication. Shift and the keypad are ignored among the modifiers, so
  // Ctrl+Shift+Plus still zooms in. Alt with Ctrl matches nothing, and so does a plain Plus.
  qtsupport::ensureApplication();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::optional<ZoomKey> zoom;
  } keys[] = {
      {Qt::Key_Plus, Qt::ControlModifier, ZoomKey::In},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, ZoomKey::In},
      {Qt::Key_Equal, Qt::ControlModifier, ZoomKey::In},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, ZoomKey::In},
      {Qt::Key_Minus, Qt::ControlModifier, ZoomKey::Out},
      {Qt::Key_0, Qt::ControlModifier, ZoomKey::Reset},
      {Qt::Key_Plus, Qt::NoModifier, std::nullopt},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
      {Qt::Key_1, Qt::ControlModifier, std::nullopt},
  };
  for (const auto& k : keys) {
    const QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers);
    EXPECT_EQ(front::zoomKeyOf(event), k.zoom) << k.key;
  }
}

// Only the whole text as a listed step counts: "150 %" fails on its space, "140" because it lies
// between steps, "90" and "250" because they are outside the range.
TEST(Zoom, OnlyAStepIsTakenFromTheSettingsFile) {
  EXPECT_EQ(front::zoomSetting("150"), 150);
  EXPECT_EQ(front::zoomSetting("175%"), 175);
  for (const char* bad : {"", "0", "90", "140", "250", "1.5", "150 %", "big"})
    EXPECT_EQ(front::zoomSetting(bad), std::nullopt) << bad;
}

// One plan entry and one item for each of two sections are written to the scenario's folder, and
// the program is started on it. The second argument is the clock interval in milliseconds (20 in
// the sitting child), here an hour.
class ZoomedWindows : public ::testing::Test {
protected:
  ZoomedWindows() {
    scenario.store(FileId::qt1d).add(support::planEntry(1, "P"));
    scenario.store(FileId::qpsd).add(support::psItem("P1", 3, 3));
    scenario.store(FileId::t1).add(support::planEntry(1, "S"));
    scenario.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
    scenario.writeStore();
    program = std::make_unique<qtsupport::Program>(scenario.dir(), 3600 * 1000);
    program->start();
  }

  support::Scenario scenario;
  std::unique_ptr<qtsupport::Program> program;
};

TEST_F(ZoomedWindows, EveryWindowFollowsTheZoomAndTheKeysChangeIt) {
  front::FormWindow* welcome = program->renderer->window("frm_Welcome");
  ASSERT_NE(welcome, nullptr);
  const ui::Form& form = *program->app.existing("frm_Welcome");
  const ui::Control& title = form("lblTitle");
  // The window is as large as the largest screen; the welcome screen lies in its middle.
  EXPECT_EQ(welcome->size(), front::kLargestOfAllWindows);
  // At 100% a twip is 1/15 of a pixel, so the screen area is the form's twips divided by 15.
  EXPECT_EQ(welcome->screenArea().size(), QSize(form.width() / 15, form.height() / 15));
  const int titleFont = welcome->widgetFor("lblTitle")->font().pixelSize();

  // setStartZoom and setZoom called from code are not reported. The callback records only the
  // changes made with the keys, with a flag set for a reset.
  std::vector<std::pair<int, bool>> kept;
  program->renderer->setStartZoom(150);
  program->renderer->setOnZoomChanged(
      [&](int zoom, bool reset) { kept.emplace_back(zoom, reset); });
  program->renderer->setZoom(200);
  EXPECT_EQ(welcome->size(), front::kLargestOfAllWindows * 2);
  EXPECT_EQ(welcome->screenArea().size(), QSize(form.width() * 2 / 15, form.height() * 2 / 15));
  EXPECT_EQ(welcome->widgetFor("lblTitle")->geometry(),
            front::toPixels(title.left(), title.top(), title.width(), title.height(), 2)
                .translated(welcome->screenArea().topLeft()));
  EXPECT_NEAR(welcome->widgetFor("lblTitle")->font().pixelSize(), 2 * titleFont, 1);
  EXPECT_TRUE(kept.empty()) << "only the candidate's keys are kept";

  // The keys, wherever the focus is in the window.
  QTest::keyClick(welcome, Qt::Key_Minus, Qt::ControlModifier);
  // From 200, Ctrl+Minus steps to 175, and sent to a child widget it steps again to 150. Ctrl+0
  // returns to the start zoom of 150 and is reported with the reset flag set.
  EXPECT_EQ(program->renderer->zoom(), 175);
  QTest::keyClick(welcome->widgetFor("Image1"), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(program->renderer->zoom(), 150);
  QTest::keyClick(welcome, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(program->renderer->zoom(), 150);
  EXPECT_EQ(kept, (std::vector<std::pair<int, bool>>{{175, false}, {150, false}, {150, true}}));

  // The next screen opens at the same zoom, with its middle where the last one had it (at a
  // zoom at which both fit on the test's screen).
  program->renderer->setZoom(100);
  // At 100% both windows fit the test's screen, so the new window's frame centre must land within
  // 2 pixels, by Manhattan length, of the old one.
  const QPoint middle = welcome->frameGeometry().center();
  QTest::mouseClick(welcome->widgetFor("Image1"), Qt::LeftButton);
  front::FormWindow* directions = program->renderer->window("frmDirections");
  ASSERT_NE(directions, nullptr);
  EXPECT_EQ(directions->zoom(), 1.0);
  EXPECT_LE((directions->frameGeometry().center() - middle).manhattanLength(), 2);
}

// setLargestZoom caps both the keys and the zoom set from code: 125 steps to 150 and no further,
// and a requested 200 is held at 150.
TEST_F(ZoomedWindows, TheKeysStopAtTheLargestZoomThatFits) {
  front::FormWindow* welcome = program->renderer->window("frm_Welcome");
  ASSERT_NE(welcome, nullptr);
  program->renderer->setLargestZoom(150);
  program->renderer->setZoom(125);
  QTest::keyClick(welcome, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(program->renderer->zoom(), 150);
  QTest::keyClick(welcome, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(program->renderer->zoom(), 150) << "no step past what fits the screen";
  program->renderer->setZoom(200); // a setting kept from a larger screen
  EXPECT_EQ(program->renderer->zoom(), 150);
}

// The caption is set once inside dispatch, with auto-size on, and the model height it gives is
// then fixed. At each zoom the line breaks fall elsewhere, so the widget's laid-out text height is
// checked against the widget's own height at every step.
TEST_F(ZoomedWindows, AnAutoSizedLabelFitsItsTextAtEveryZoom) {
  ui::Form& form = *program->app.existing("frm_Welcome");
  const std::string text =
      "A label that grows to fit its text: several sentences long, with words of many lengths "
      "(pm, $12.50, typography, jiggly quips), so that each zoom breaks its lines elsewhere.";
  program->renderer->dispatch([&] {
    ui::Control& label = form("lblSubtitle");
    label.setWidth(2400);
    label.setAutoSize(true);
    label.setCaption(text);
  });
  const int height = form("lblSubtitle").height();
  for (const int zoom : front::kZoomSteps) {
    SCOPED_TRACE(zoom);
    program->renderer->setZoom(zoom);
    auto* label = qobject_cast<front::LabelWidget*>(
        program->renderer->window("frm_Welcome")->widgetFor("lblSubtitle"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(form("lblSubtitle").height(), height) << "the model does not change with the zoom";
    EXPECT_LE(label->textHeight(), label->height());
  }
}

} // namespace
