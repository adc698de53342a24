// The progress view in the real windows of the desktop program, with the keyboard alone: its
// accelerator on the summary, the views, the table beside each chart that a screen reader
// reads, and the export of every chart as PNG and CSV into a folder the candidate picks.
#include "front/qt/chart_view.h"
#include "front/qt/tests/qt_support.h"
#include "results/scoring.h"
#include "results/tests/records.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using data::FileId;
using qtsupport::waitUntil;
using resultstest::answer;
using resultstest::sectionResult;

class ProgressView : public ::testing::Test {
protected:
  ProgressView() {
    resultstest::firstTestSat(scenario);
    auto& tdd = scenario.store(FileId::tdd);
    tdd.add(sectionResult(1, "Quantitative", 2000, 3));
    tdd.add(sectionResult(1, "Verbal", 1500, 2));
    auto& uspd = scenario.store(FileId::uspd);
    uspd.add(answer("P1", 1, "Quantitative", 2, 2, 1000, 3));
    uspd.add(answer("D1", 1, "Quantitative", 1, 4, 500, 3));
    uspd.add(answer("P2", 1, "Quantitative", 3, 3, 1400, 2));
    uspd.add(answer("S1", 1, "Verbal", 1, 1, 500, 3));
    uspd.add(answer("R1", 1, "Verbal", 2, 3, 600, 3));
    scenario.writeStore();
    program = std::make_unique<qtsupport::Program>(scenario.dir());
    // The box that says what was exported is closed with Enter, as a candidate would.
    QObject::connect(&boxWatch, &QTimer::timeout, &boxWatch, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == answered.data() || QGuiApplication::focusWindow() != box->windowHandle())
        return;
      answered = box;
      boxTexts.push_back(box->text().toStdString());
      QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    boxWatch.start(10);
  }

  std::string active() const {
    const ui::Form* form = program->app.ended() ? nullptr : program->app.activeScreen();
    return form ? form->name() : std::string();
  }
  QWindow* keyboardWindow() {
    front::FormWindow* w = program->activeWindow();
    QWindow* want = w ? w->windowHandle() : nullptr;
    return want && QGuiApplication::focusWindow() == want ? want : nullptr;
  }
  bool becomes(const std::string& screen) {
    return waitUntil([&] { return active() == screen && keyboardWindow(); });
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = keyboardWindow()) != nullptr; }));
    QTest::keyClick(window, key, modifiers);
    QCoreApplication::processEvents();
  }
  std::string field(const std::string& name) {
    for (const auto& [key, value] : program->app.existing("frm_progress")->fields()) {
      if (key == name)
        return value;
    }
    return {};
  }
  template <class T> T* panel(const char* box) {
    QWidget* host = program->activeWindow()->widgetFor(box);
    return host ? host->findChild<T*>() : nullptr;
  }
  front::ChartTable* table() { return panel<front::ChartTable>("picTable"); }
  QStringList headers() {
    QStringList out;
    for (int c = 0; c < table()->columnCount(); ++c)
      out << table()->horizontalHeaderItem(c)->text();
    return out;
  }
  // Tab until the table has the keyboard (at most a round of the screen).
  bool tabToTable() {
    for (int i = 0; i < 20; ++i) {
      if (QApplication::focusWidget() == table())
        return true;
      press(Qt::Key_Tab);
    }
    return QApplication::focusWidget() == table();
  }

  support::Scenario scenario;
  std::unique_ptr<qtsupport::Program> program;
  QTimer boxWatch;
  QPointer<QMessageBox> answered;
  std::vector<std::string> boxTexts;
};

TEST_F(ProgressView, KeysOnlyFromTheSummaryThroughEveryViewToAnExportAndBack) {
  program->start();
  ASSERT_TRUE(becomes("frm_summary"));
  press(Qt::Key_P, Qt::AltModifier);
  ASSERT_TRUE(becomes("frm_progress"));

  // The scores: a chart in its box, and beside it the same numbers as a table.
  ASSERT_NE(panel<QChartView>("picChart"), nullptr);
  EXPECT_EQ(panel<QChartView>("picChart")->chart()->series().size(), 2);
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(headers(), (QStringList{"Test", "Quantitative marks", "Verbal marks", "Scaled score"}));
  EXPECT_EQ(table()->item(0, 3)->text().toStdString(), std::to_string(results::Actual_Score(5)));

  // What a screen reader is told of the table and the chart.
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(table());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->role(), QAccessible::Table);
  EXPECT_EQ(reader->text(QAccessible::Name), "Table: Scaled score and marks per test");
  EXPECT_FALSE(reader->text(QAccessible::Description).isEmpty());
  EXPECT_EQ(panel<QChartView>("picChart")->focusPolicy(), Qt::NoFocus);

  // The accelerators switch the views; Tab reaches the table and the arrows walk its cells.
  press(Qt::Key_A, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return field("view") == "accuracy"; }));
  EXPECT_EQ(headers().mid(0, 2), (QStringList{"Test", "Weakest type"}));
  EXPECT_EQ(table()->item(0, 1)->text(), "Critical Reasoning");

  press(Qt::Key_P, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return field("view") == "pacing"; }));
  // The window came up with the focus on its first control, and the accelerators left it
  // there. Tab follows the screen: the views, Export and Back, the sections, then the table.
  EXPECT_EQ(program->activeWindow()->focusKey(), "cmdScores");
  std::vector<std::string> round;
  for (int i = 0; i < 9; ++i) {
    press(Qt::Key_Tab);
    round.push_back(QApplication::focusWidget() == table() ? "table"
                                                           : program->activeWindow()->focusKey());
  }
  EXPECT_EQ(round,
            (std::vector<std::string>{"cmdAccuracy", "cmdPacing", "cmdPath", "cmdExport", "cmdBack",
                                      "cmdQuant", "cmdVerbal", "table", "cmdScores"}));
  ASSERT_TRUE(tabToTable());
  EXPECT_EQ(table()->currentRow(), 0);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_Right);
  EXPECT_EQ(table()->currentRow(), 2);
  EXPECT_EQ(table()->currentColumn(), 1);
  // The windows are brought up to date after every event, the clock's tick among them; the
  // table keeps the keyboard through them.
  program->renderer->dispatch([] {});
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), table());
  // Tab leaves the table for the next control instead of moving among its cells.
  press(Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), table());

  press(Qt::Key_V, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return field("section") == "Verbal"; }));
  press(Qt::Key_H, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return field("chart") == "path-test-1-verbal"; }));
  EXPECT_EQ(table()->rowCount(), 2);

  // Export: the folder dialog is answered here; every chart is written as PNG and CSV.
  support::TempDir folder;
  QString asked;
  program->platform.folderDialog = [&](QWidget*, const QString& title) {
    asked = title;
    return QString::fromStdString(folder.path().string());
  };
  press(Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(
      waitUntil([&] { return boxTexts.size() == 1 && !QApplication::activeModalWidget(); }));
  EXPECT_EQ(asked, "Export your progress");
  EXPECT_NE(boxTexts[0].find("6 tables (CSV) and 6 charts (PNG)"), std::string::npos)
      << boxTexts[0];
  for (const char* id :
       {"scores", "accuracy", "pacing-test-1-quantitative", "path-test-1-verbal"}) {
    const std::filesystem::path stem = folder.path() / (std::string("korvat-progress-") + id);
    QImage picture;
    EXPECT_TRUE(picture.load(QString::fromStdString(stem.string() + ".png"))) << id;
    EXPECT_GE(picture.width(), 960) << id;
    EXPECT_TRUE(std::filesystem::exists(stem.string() + ".csv")) << id;
  }

  press(Qt::Key_B, Qt::AltModifier);
  ASSERT_TRUE(becomes("frm_summary"));
  EXPECT_FALSE(program->app.isLoaded("frm_progress"));
}

TEST_F(ProgressView, TheProgressPictureIsNamedForAssistiveTechnologyAndReachedByTab) {
  program->start();
  ASSERT_TRUE(becomes("frm_summary"));
  QWidget* picture = program->activeWindow()->widgetFor("Image6");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->accessibleName(), "Progress");
  EXPECT_TRUE(picture->focusPolicy() & Qt::TabFocus);
  // Enter on the picture opens the view too.
  for (int i = 0; i < 20 && program->activeWindow()->focusKey() != "Image6"; ++i)
    press(Qt::Key_Tab);
  ASSERT_EQ(program->activeWindow()->focusKey(), "Image6");
  press(Qt::Key_Return);
  ASSERT_TRUE(becomes("frm_progress"));
}

} // namespace
