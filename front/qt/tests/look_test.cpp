// How the screens look on the desktop: the chosen answer's row, answers that do not look like
// fields to type in, the letters in the ovals, the next button to press, read-only texts
// without a caret, scroll bar thumbs that can be found, and the colours' contrast.
#include "front/qt/control_widgets.h"
#include "front/qt/look.h"
#include "front/qt/tests/qt_support.h"
#include "sections/common/engine.h"
#include "tests/support/scenario.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace {

using data::FileId;

// Each pair is checked against a WCAG threshold; the fixed pale colour is tested twice, once under
// the ready ring and once under black text, so both stay legible on it.
TEST(Look, TheChosenRowTheNextButtonAndTheWarningStandOut) {
  qtsupport::ensureApplication();
  const QColor window = QApplication::palette().color(QPalette::Window);
  const QColor face = QApplication::palette().color(QPalette::Button);
  // WCAG 2 AA: 3:1 for what marks a state, 4.5:1 for text.
  EXPECT_GE(front::contrastRatio(front::selectedRowColour(), window), 3.0);
  EXPECT_GE(front::contrastRatio(front::selectedRowTextColour(), front::selectedRowColour()), 4.5);
  EXPECT_GE(front::contrastRatio(front::readyRingColour(), window), 3.0);
  EXPECT_GE(front::contrastRatio(front::readyRingColour(), QColor(255, 255, 192)), 3.0);
  EXPECT_GE(front::contrastRatio(Qt::black, QColor(255, 255, 192)), 4.5);
  EXPECT_GE(front::contrastRatio(front::colourOf(sections::kWarningColour, QApplication::palette()),
                                 face),
            4.5);
  // With WCAG's formula (L1 + 0.05) / (L2 + 0.05), white has luminance 1 and black 0, so 1.05 /
  // 0.05 gives exactly 21; this pins contrastRatio to that formula.
  EXPECT_DOUBLE_EQ(front::contrastRatio(Qt::black, Qt::white), 21.0);
}

// A range of 0 to 10 with a page step of 3 makes the thumb shorter than the 200-pixel bar, so both
// the thumb and the add-page track below it have area to sample.
TEST(Look, AScrollBarThumbStandsOutFromItsTrack) {
  qtsupport::ensureApplication();
  QScrollBar bar(Qt::Vertical);
  bar.resize(17, 200);
  bar.setRange(0, 10);
  bar.setPageStep(3);
  // The option repeats the bar's own orientation, range, page step and rect so the style computes
  // the geometry it paints with; if they differed, the sampled centres could fall on the wrong
  // part.
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = Qt::Vertical;
  option.minimum = 0;
  option.maximum = 10;
  option.pageStep = 3;
  option.subControls = QStyle::SC_All;
  option.rect = bar.rect();
  const QRect thumb =
      bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
  const QRect track =
      bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, &bar);
  ASSERT_FALSE(thumb.isEmpty());
  ASSERT_FALSE(track.isEmpty());
  // The colours are read from the rendered widget at each sub-control's centre, away from borders
  // and arrows.
  const QImage image = bar.grab().toImage();
  const QColor thumbColour = image.pixelColor(thumb.center());
  const QColor trackColour = image.pixelColor(track.center());
  EXPECT_GE(front::contrastRatio(thumbColour, trackColour), 3.0)
      << thumbColour.name().toStdString() << " on " << trackColour.name().toStdString();
}

// The fixture writes a scenario with one plan entry and one item in each of two pairs of stores,
// then starts the program on that folder before any test body runs.
class Screens : public ::testing::Test {
protected:
  Screens() {
    scenario.store(FileId::qt1d).add(support::planEntry(1, "P"));
    scenario.store(FileId::qpsd).add(support::psItem("P1", 3, 3));
    scenario.store(FileId::t1).add(support::planEntry(1, "S"));
    scenario.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
    scenario.writeStore();
    program = std::make_unique<qtsupport::Program>(scenario.dir(), 3600 * 1000);
    program->start();
  }
  void click(const char* screen, const char* control) {
    // The lambda captures screen and control by reference, so this relies on dispatch having run
    // it before click returns.
    program->renderer->dispatch([&] { program->app.existing(screen)->find(control)->click(); });
  }
  QWidget* widget(const char* screen, const std::string& key) {
    front::FormWindow* w = program->renderer->window(screen);
    // Null when the screen has no open window, which is why the tests assert on the result before
    // using it.
    return w ? w->widgetFor(key) : nullptr;
  }

  support::Scenario scenario;
  std::unique_ptr<qtsupport::Program> program;
};

TEST_F(Screens, TheChosenAnswerIsAHighlightedRowAndAnswersAreNoFields) {
  // These three clicks lead from the welcome screen through the directions to the quant screen.
  click("frm_Welcome", "Image1");
  click("frmDirections", "Label5");
  click("frm_quant", "CMD_PROCEED");
  front::FormWindow* window = program->renderer->window("frm_quant");
  ASSERT_NE(window, nullptr);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    auto* text =
        qobject_cast<front::TextBoxWidget*>(widget("frm_quant", "rtfopt" + std::to_string(n)));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->plain()) << "no frame";
    EXPECT_EQ(text->palette().color(QPalette::Base).alpha(), 0) << "no field background";
    EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction) << "no caret, no selection";
    auto* oval =
        qobject_cast<front::OptionWidget*>(widget("frm_quant", "Option" + std::to_string(n)));
    ASSERT_NE(oval, nullptr);
    // The ovals carry letters in order: for n = 3 the expected letter is 'A' + 2, that is 'C'.
    EXPECT_EQ(oval->letter(), QChar('A' + n - 1));
  }
  EXPECT_TRUE(window->highlights().empty());

  QTest::mouseClick(widget("frm_quant", "Option3"), Qt::LeftButton);
  const std::vector<QRect> rows = window->highlights();
  ASSERT_EQ(rows.size(), 1u);
  QWidget* chosen = widget("frm_quant", "rtfopt3");
  // Highlights are in window coordinates, so the answer text's rect is mapped into the window
  // before it is compared with them.
  const QRect text(chosen->mapTo(window, QPoint(0, 0)), chosen->size());
  const int line = QFontMetrics(chosen->font()).height();
  // Only the first line is required inside the row, at the text's full width, so a wrapped answer
  // still passes.
  const QRect firstLine(text.topLeft(), QSize(text.width(), line));
  EXPECT_TRUE(rows[0].contains(firstLine)) << "the row runs the width of the text";
  QWidget* oval = widget("frm_quant", "Option3");
  const QRect bubble = static_cast<front::OptionWidget*>(oval)->ovalRect();
  // ovalRect is relative to the oval widget and is mapped into the window the same way.
  EXPECT_TRUE(rows[0].contains(QRect(oval->mapTo(window, bubble.topLeft()), bubble.size())));
  // The row must not spill onto the neighbouring answer's text.
  EXPECT_FALSE(rows[0].intersects(QRect(widget("frm_quant", "rtfopt2")->mapTo(window, QPoint(0, 0)),
                                        widget("frm_quant", "rtfopt2")->size())));
  EXPECT_EQ(chosen->palette().color(QPalette::Text), front::selectedRowTextColour());
  EXPECT_NE(widget("frm_quant", "rtfopt2")->palette().color(QPalette::Text),
            front::selectedRowTextColour());
  // On screen: the row's colour beyond the end of the text, the ring round Next.
  const QImage shot = window->grab().toImage();
  // Sampled two pixels inside the text's right edge on the first line's middle, where the row
  // colour shows beyond any text.
  EXPECT_EQ(shot.pixelColor(text.right() - 2, firstLine.center().y()), front::selectedRowColour());
  auto* next = qobject_cast<front::ButtonWidget*>(widget("frm_quant", "cmdnext"));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->ready());
  // One pixel in from the button's left edge at half its height, where the ring is drawn.
  const QPoint edge = next->mapTo(window, QPoint(1, next->height() / 2));
  EXPECT_GE(front::contrastRatio(shot.pixelColor(edge), window->palette().color(QPalette::Window)),
            3.0);
  // Confirm is not ready, so only one button is marked as the next one to press.
  EXPECT_FALSE(qobject_cast<front::ButtonWidget*>(widget("frm_quant", "cmdConfirm"))->ready());
}

TEST_F(Screens, ReadOnlyTextsShowNoCaretAndABoxTooSmallForALineShowsNothing) {
  click("frm_Welcome", "Image1");
  front::FormWindow* window = program->renderer->window("frmDirections");
  ASSERT_NE(window, nullptr);
  auto* text = qobject_cast<QPlainTextEdit*>(widget("frmDirections", "rtf1"));
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  EXPECT_EQ(text->cursorWidth(), 0);
  // The box that holds the focus so the directions never keep a caret: no speck of it shows.
  QWidget* holder = widget("frmDirections", "rtf2");
  ASSERT_NE(holder, nullptr);
  // The focus holder must be rtf2; otherwise the pixel check below says nothing about a caret.
  ASSERT_EQ(window->focusKey(), "rtf2");
  const QImage shot = window->grab().toImage();
  const QColor surface = window->palette().color(QPalette::Window);
  const QRect area(holder->mapTo(window, QPoint(0, 0)), holder->size());
  // Every pixel of the holder's area must equal the window colour; each mismatch is reported with
  // its coordinates.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      EXPECT_EQ(shot.pixelColor(x, y), surface) << x << "," << y;
  }
}

} // namespace
