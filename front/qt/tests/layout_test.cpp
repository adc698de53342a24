// Every question of the bundled bank on the real windows, with the real fonts, at 100%, 150%
// and 200%: no two visible controls that show text overlap, no text runs into a figure's lines
// or labels, no text is cut off by its box, its picture box or the window. The other screens
// (welcome, directions, summary, promotional view, review) are checked the same way.
//
// With KORVAT_LAYOUT_SHOTS set to a folder, the screens looked at are also saved there as PNGs.
#include "app/session.h"
#include "data/files.h"
#include "data/schema.h"
#include "data/table.h"
#include "front/qt/control_widgets.h"
#include "front/qt/look.h"
#include "front/qt/qt_platform.h"
#include "front/qt/renderer.h"
#include "front/qt/tests/qt_support.h"
#include "front/qt/zoom.h"
#include "program/screens.h"
#include "results/tests/records.h"
#include "sections/quant/figures.h"
#include "tests/scenarios/series_bank.h"
#include "tests/support/scenario.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextCursor>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using data::FileId;
using data::Qdsmd;
using data::Qpsd;
namespace fs = std::filesystem;

constexpr int kZooms[] = {100, 150, 200};

// The desktop platform, except that every message box is answered at once: OK, or No.
class AnsweringPlatform : public front::QtPlatform {
public:
  ui::Answer messageBox(const ui::MessageBox& box) override {
    shown.push_back(box.text);
    return box.buttons == ui::Buttons::OK ? ui::Answer::OK : ui::Answer::No;
  }
  std::vector<std::string> shown;
};

// A text on screen: the control and the rectangle it shows, in the window's coordinates.
struct TextItem {
  std::string key;
  QRect rect;
};

QRect onWindow(const QWidget* w, const QWidget* window) {
  QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
  // What a picture box around it cuts off is not shown.
  for (const QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget())
    rect &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
  return rect;
}

bool hasVisibleScrollBar(const QWidget* box) {
  for (const QObject* child : box->children()) {
    const auto* bar = qobject_cast<const QScrollBar*>(child);
    if (bar && bar->isVisibleTo(box))
      return true;
  }
  return false;
}

// Whether the line from a to b passes through `rect`, tested every half pixel.
bool crosses(const QPointF& a, const QPointF& b, const QRectF& rect) {
  const int steps = std::max(1, static_cast<int>(QLineF(a, b).length() * 2));
  for (int i = 0; i <= steps; ++i) {
    if (rect.contains(a + (b - a) * (static_cast<qreal>(i) / steps)))
      return true;
  }
  return false;
}

/// A copy of the bank question (or passage) `row` sees, its used flag cleared so that a section
/// asks it.
template <class S> data::Record unused(data::ConstRow<S> row) {
  data::Record r = row.record();
  data::Row<S>(r).set(S::used, false);
  return r;
}

bool isFigureLabel(const std::string& key) {
  for (const auto& label : quant::kFigureLabels) {
    if (key == label.name)
      return true;
  }
  return false;
}

/// Everything wrong with the layout of `form` in its window, one line each.
std::vector<std::string> layoutProblems(const ui::Form& form, front::FormWindow& window) {
  std::vector<std::string> problems;
  std::vector<TextItem> texts;
  const QRect windowRect = window.rect();
  for (const auto& c : form.controls()) {
    QWidget* w = window.widgetFor(c->key());
    if (!w || !w->isVisibleTo(&window))
      continue;
    const std::string key = c->key();
    QRect rect = onWindow(w, &window);
    bool showsText = false;
    if (auto* label = qobject_cast<front::LabelWidget*>(w)) {
      showsText = !label->text().trimmed().isEmpty();
      if (showsText && label->textHeight() > label->height()) {
        problems.push_back(key + " needs " + std::to_string(label->textHeight()) +
                           " pixels for its text and has " + std::to_string(label->height()));
      }
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
      showsText = !box->toPlainText().trimmed().isEmpty();
      if (showsText && !box->verticalScrollBar()->isVisible()) {
        QTextCursor cursor(box->document());
        const QRect first = box->cursorRect(cursor);
        cursor.movePosition(QTextCursor::End);
        const QRect last = box->cursorRect(cursor);
        if (first.top() < 0 || last.bottom() >= box->viewport()->height()) {
          problems.push_back(key + " shows its text cut off, without a scroll bar");
        }
      }
    } else if (auto* option = qobject_cast<front::OptionWidget*>(w)) {
      showsText = true;
      if (!option->letter().isNull())
        rect =
            QRect(option->mapTo(&window, option->ovalRect().topLeft()), option->ovalRect().size());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      showsText = !button->text().isEmpty();
      const QFontMetrics metrics(button->font());
      QString caption = button->text();
      caption.remove(QLatin1Char('&'));
      if (showsText && (metrics.horizontalAdvance(caption) + 6 > button->width() ||
                        metrics.height() + 2 > button->height())) {
        problems.push_back(key + " cuts its caption \"" + caption.toStdString() + "\" off");
      }
    } else if (auto* picture = qobject_cast<front::PictureWidget*>(w)) {
      showsText = !picture->box() && !picture->picture().empty();
    }
    if (!showsText || rect.isEmpty())
      continue;
    if (!windowRect.contains(rect))
      problems.push_back(key + " runs past the edge of the window");
    // A picture box without a scroll bar cuts off whatever does not fit into it.
    if (QWidget* box = w->parentWidget(); box != &window && !hasVisibleScrollBar(box)) {
      const QRect inside(box->mapTo(&window, QPoint(0, 0)), box->size());
      if (!inside.contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())))
        problems.push_back(key + " is cut off by its picture box");
    }
    texts.push_back({key, rect});
  }

  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      if (texts[i].rect.intersects(texts[j].rect))
        problems.push_back(texts[i].key + " overlaps " + texts[j].key);
    }
  }

  // The figure: its lines, its circle and its labels.
  const qreal scale = window.zoom() / front::kTwipsPerPixel;
  const QPointF origin = window.screenArea().topLeft();
  std::vector<std::pair<QPointF, QPointF>> lines;
  for (const ui::Shape& s : form.drawing()) {
    if (s.type == ui::Shape::Type::Line) {
      lines.emplace_back(origin + QPointF(s.x1, s.y1) * scale,
                         origin + QPointF(s.x2, s.y2) * scale);
    } else {
      const QPointF centre = origin + QPointF(s.x1, s.y1) * scale;
      const qreal r = s.x2 * scale;
      for (int k = 0; k < 72; ++k) {
        const qreal a = k * M_PI / 36;
        const qreal b = (k + 1) * M_PI / 36;
        lines.emplace_back(centre + QPointF(std::cos(a), std::sin(a)) * r,
                           centre + QPointF(std::cos(b), std::sin(b)) * r);
      }
    }
  }
  for (const TextItem& text : texts) {
    if (isFigureLabel(text.key))
      continue;
    for (const auto& [a, b] : lines) {
      if (crosses(a, b, QRectF(text.rect))) {
        problems.push_back(text.key + " lies on a line of the figure");
        break;
      }
    }
  }
  return problems;
}

// A program on a folder of working files written by the test, with the windows of the
// desktop program.
class Layout : public ::testing::Test {
protected:
  Layout() {
    qtsupport::ensureApplication();
    app::attach(app, session);
    program::registerScreens(app);
    renderer = std::make_unique<front::Renderer>(app, 3600 * 1000);
    platform.attach(renderer.get());
    for (FileId id : data::kCopyOrder)
      bank.emplace(
          id, data::loadTable(data::storePath(support::sampleStore(), id), data::layoutOf(id)));
    if (const char* shots = std::getenv("KORVAT_LAYOUT_SHOTS"))
      shotDir = shots;
  }
  ~Layout() override {
    renderer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  /// Writes the working files: the tables given, every other one empty (test status: five
  /// tests not taken).
  void files(const std::map<FileId, data::Table>& tables) {
    for (FileId id : data::kCopyOrder) {
      auto it = tables.find(id);
      data::Table table(data::layoutOf(id));
      if (it != tables.end()) {
        table = it->second;
      } else if (id == FileId::tsgd) {
        for (int t = 1; t <= 5; ++t)
          table.add(support::testStatus(t, false));
      }
      data::saveTable(dir.path(), id, table);
    }
  }
  /// The sample store's table of schema S.
  template <class S> data::ConstRows<S> bankOf() const { return bank.at(S::kFile); }
  data::Table tableOf(FileId id, const std::vector<data::Record>& records) {
    data::Table t(data::layoutOf(id));
    for (const auto& r : records)
      t.add(r);
    return t;
  }
  data::Table plan(FileId id, const std::string& types) {
    data::Table t(data::layoutOf(id));
    for (std::size_t i = 0; i < types.size(); ++i)
      t.add(support::planEntry(static_cast<int>(i) + 1, types.substr(i, 1)));
    return t;
  }

  void dispatch(const std::function<void()>& f) { renderer->dispatch(f); }
  void click(const std::string& form, const std::string& control, int index = -1) {
    dispatch([&] {
      if (ui::Form* f = app.existing(form))
        f->find(control, index)->click();
    });
  }
  /// Opens a screen afresh, as after a start of the program.
  void open(const std::string& form) {
    dispatch([&] {
      for (const ui::Form* f : app.screens()) {
        if (f->loaded())
          app.unload(f->name());
      }
      session.globals = app::Globals{};
      session.globals.g_test_no = 1;
      app.show(form);
    });
    // The windows of the screens just unloaded go now, not with an event loop this test never
    // returns to: hundreds of them would slow every window after them down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  /// Continues from a section's directions to its question, and lets a second pass so that the
  /// countdown shows.
  void proceed(const std::string& form) {
    click(form, "CMD_PROCEED");
    dispatch([&] { app.tick(); });
  }
  /// Chooses an answer and presses Next, as the candidate does, then confirms.
  void answer(const std::string& form) {
    click(form, "Option2");
    click(form, "cmdnext");
    click(form, "cmdConfirm");
  }

  /// Checks the screen at every zoom; `what` names it in the failures and the shot's file.
  void check(const std::string& form, const std::string& what, bool shoot) {
    const ui::Form* f = app.existing(form);
    ASSERT_TRUE(f && f->loaded() && f->visible()) << what;
    for (const int zoom : kZooms) {
      renderer->setZoom(zoom);
      front::FormWindow* w = renderer->window(form);
      ASSERT_NE(w, nullptr) << what;
      // Text boxes lay their text out when they are drawn, and then show their scroll bars as
      // needed: they are drawn, and the events that follow run, before anything is measured.
      for (QPlainTextEdit* box : w->findChildren<QPlainTextEdit*>()) {
        if (box->isVisible())
          box->viewport()->grab();
      }
      QCoreApplication::processEvents();
      std::vector<std::string> problems = layoutProblems(*f, *w);
      // Every zoom offered fits a 1920 x 1080 screen with a panel, frame included.
      const QSize screen(1920, 1040);
      const QSize frame(16, 40);
      if (zoom <= front::largestZoomThatFits(screen, frame) &&
          (w->width() + frame.width() > screen.width() ||
           w->height() + frame.height() > screen.height())) {
        problems.push_back("the window (" + std::to_string(w->width()) + " x " +
                           std::to_string(w->height()) + ") does not fit the screen");
      }
      // A table's columns are at least as wide as their headings, at every zoom.
      for (const QTableWidget* table : w->findChildren<QTableWidget*>()) {
        if (!table->isVisible())
          continue;
        for (int col = 0; col < table->columnCount(); ++col) {
          const QTableWidgetItem* heading = table->horizontalHeaderItem(col);
          if (!heading)
            continue;
          const int needed =
              table->horizontalHeader()->fontMetrics().horizontalAdvance(heading->text());
          if (table->columnWidth(col) < needed)
            problems.push_back("column \"" + heading->text().toStdString() + "\" of " +
                               table->accessibleName().toStdString() + " is cut");
        }
      }
      for (const std::string& problem : problems)
        ADD_FAILURE() << what << " at " << zoom << "%: " << problem;
      if ((shoot || !problems.empty()) && !shotDir.empty()) {
        QDir().mkpath(QString::fromStdString(shotDir));
        w->grab().save(
            QString::fromStdString(shotDir + "/" + what + "-" + std::to_string(zoom) + ".png"));
      }
    }
    renderer->setZoom(100);
  }

  // Hundreds of screens are loaded from files written for each: a folder in memory keeps the
  // flushes of those writes from taking most of the time.
  series::FoldersInMemory inMemory;
  support::TempDir dir;
  app::Session session{dir.path()};
  AnsweringPlatform platform;
  ui::Application app{platform};
  std::unique_ptr<front::Renderer> renderer;
  std::map<FileId, data::Table> bank;
  std::string shotDir;
};

TEST_F(Layout, EveryQuantitativeQuestionAtEveryZoom) {
  const data::ConstRows<Qpsd> ps = bankOf<Qpsd>();
  const data::ConstRows<Qdsmd> ds = bankOf<Qdsmd>();
  ASSERT_GT(ps.size(), 0);
  ASSERT_GT(ds.size(), 0);
  // Before it, a question that leaves the narrowest text and one-line answer boxes: a Data
  // Sufficiency question beside a figure.
  data::Record narrow = unused(ds[1]);
  data::Row<Qdsmd>(narrow).set(Qdsmd::figure, std::int16_t{1});
  data::Row<Qdsmd>(narrow).set(Qdsmd::tall, false);
  data::Record plainPs = unused(ps[1]);
  data::Row<Qpsd>(plainPs).set(Qpsd::figure, std::int16_t{0});
  std::set<int> shotFigures;
  for (int r = 1; r < ps.next(); ++r) {
    const data::Record item = unused(ps[r]);
    const data::ConstRow<Qpsd> question(item);
    const int figure = question.get(Qpsd::figure);
    // Otherwise a question without a figure before it, at the same level and first in the
    // bank, so that it is the one asked first.
    data::Record before = plainPs;
    data::Row<Qpsd>(before).set(Qpsd::level, question.get(Qpsd::level));
    for (const bool afterNarrow : {false, true}) {
      // Without a figure the question after a narrow one has the least room of all; with one,
      // its place beside the figure is looked at after a plain question too.
      if (!afterNarrow && figure == 0 && r != 1)
        continue;
      files({{FileId::qt1d, plan(FileId::qt1d, afterNarrow ? "DP" : "PP")},
             {FileId::qpsd,
              tableOf(FileId::qpsd, afterNarrow ? std::vector{item} : std::vector{before, item})},
             {FileId::qdsmd, tableOf(FileId::qdsmd, {narrow})}});
      open("frm_quant");
      proceed("frm_quant");
      answer("frm_quant");
      const std::string id =
          question.get(Qpsd::id) + (afterNarrow ? " after a narrow question" : "");
      const ui::Form* f = app.existing("frm_quant");
      ASSERT_TRUE(f && f->loaded()) << id;
      ASSERT_EQ((*f)("rtfopt1").caption(), question.get(Qpsd::optionA))
          << id << " is not on screen";
      click("frm_quant", "Option2");
      const bool shoot = figure != 0 && shotFigures.insert(figure * 2 + afterNarrow).second;
      check("frm_quant", "quant-" + question.get(Qpsd::id) + (afterNarrow ? "-narrow" : ""),
            shoot || r == 1);
    }
  }
  for (int r = 1; r < ds.next(); ++r) {
    const data::Record item = unused(ds[r]);
    const data::ConstRow<Qdsmd> question(item);
    files({{FileId::qt1d, plan(FileId::qt1d, "PD")},
           {FileId::qpsd, tableOf(FileId::qpsd, {plainPs})},
           {FileId::qdsmd, tableOf(FileId::qdsmd, {item})}});
    open("frm_quant");
    if (r == 1)
      check("frm_quant", "quant-directions", true);
    proceed("frm_quant");
    answer("frm_quant");
    const ui::Form* f = app.existing("frm_quant");
    ASSERT_TRUE(f && f->loaded());
    ASSERT_NE((*f)("rtf_qdesc").caption().find(question.get(Qdsmd::question).substr(0, 10)),
              std::string::npos)
        << question.get(Qdsmd::id) << " is not on screen";
    click("frm_quant", "Option4");
    const bool shoot =
        r == 1 || (question.get(Qdsmd::figure) != 0 && shotFigures.insert(100).second);
    check("frm_quant", "quant-" + question.get(Qdsmd::id), shoot);
  }
}

TEST_F(Layout, EveryVerbalQuestionAtEveryZoom) {
  bool shotStatements = false;
  const data::ConstRows<data::Vsmd> sc = bankOf<data::Vsmd>();
  const data::ConstRows<data::Vrmd> cr = bankOf<data::Vrmd>();
  ASSERT_GT(sc.size(), 0);
  ASSERT_GT(cr.size(), 0);
  for (int r = 1; r < sc.next(); ++r) {
    files({{FileId::t1, plan(FileId::t1, "S")},
           {FileId::vsmd, tableOf(FileId::vsmd, {unused(sc[r])})}});
    open("frm_verbal");
    if (r == 1)
      check("frm_verbal", "verbal-directions", true);
    proceed("frm_verbal");
    ASSERT_EQ(app.existing("frm_verbal")->find("RTFQ_DESC")->caption(),
              sc[r].get(data::Vsmd::sentence));
    click("frm_verbal", "Option1");
    check("frm_verbal", "verbal-" + sc[r].get(data::Vsmd::id), r == 1);
  }
  for (int r = 1; r < cr.next(); ++r) {
    files({{FileId::t1, plan(FileId::t1, "R")},
           {FileId::vrmd, tableOf(FileId::vrmd, {unused(cr[r])})}});
    open("frm_verbal");
    proceed("frm_verbal");
    ASSERT_EQ(app.existing("frm_verbal")->find("txtoption1")->caption(),
              cr[r].get(data::Vrmd::optionA));
    click("frm_verbal", "Option3");
    const bool statements = !cr[r].get(data::Vrmd::statementIII).empty();
    const bool shoot = r == 1 || (statements && !shotStatements);
    shotStatements = shotStatements || statements;
    check("frm_verbal", "verbal-" + cr[r].get(data::Vrmd::id), shoot);
  }

  const data::ConstRows<data::Cdd> cdd = bankOf<data::Cdd>();
  const data::ConstRows<data::Vcmd> vcmd = bankOf<data::Vcmd>();
  ASSERT_GT(cdd.size(), 0);
  for (int p = 1; p < cdd.next(); ++p) {
    const int number = cdd[p].get(data::Cdd::number);
    std::vector<data::Record> questions;
    for (int q = 1; q < vcmd.next(); ++q) {
      if (vcmd[q].get(data::Vcmd::passage) == number)
        questions.push_back(unused(vcmd[q]));
    }
    const int count = cdd[p].get(data::Cdd::questionCount);
    ASSERT_GE(static_cast<int>(questions.size()), count) << "passage " << number;
    files({{FileId::t1, plan(FileId::t1, std::string(static_cast<std::size_t>(count), 'C'))},
           {FileId::cdd, tableOf(FileId::cdd, {unused(cdd[p])})},
           {FileId::vcmd, tableOf(FileId::vcmd, questions)}});
    open("frm_verbal");
    proceed("frm_verbal");
    for (int k = 0; k < count; ++k) {
      const ui::Form* f = app.existing("frm_verbal");
      ASSERT_TRUE(f && f->loaded()) << "passage " << number;
      const std::string id = "passage" + std::to_string(number) + "-q" + std::to_string(k + 1);
      click("frm_verbal", "Option4");
      check("frm_verbal", "verbal-" + id, p == 1);
      // Scrolled to the end of the question area, where a long question's last answer shows.
      if (ui::Control* bar = app.existing("frm_verbal")->find("VScroll1"); bar && bar->visible()) {
        dispatch([&] { bar->setValue(bar->max()); });
        check("frm_verbal", "verbal-" + id + "-scrolled", p == 1);
      }
      answer("frm_verbal");
    }
  }
}

TEST_F(Layout, TheScreensAroundTheSectionsAtEveryZoom) {
  // Two finished tests; the responses name bank questions of every kind, some answered wrong.
  auto response = [](const std::string& id, const std::string& section, const std::string& type,
                     int correct, int chosen) {
    return resultstest::answer(id, 1, section, correct, chosen, 30, 3, type);
  };
  // The id of the k-th question picked from a bank, past its first.
  auto idOf = [](auto b, auto idField, int k) { return b[(k % (b.size() - 1)) + 1].get(idField); };
  data::Table uspd(data::layoutOf(FileId::uspd));
  for (int k = 1; k <= 37; ++k) {
    const bool ps = k % 3 != 0;
    const std::string q =
        ps ? idOf(bankOf<Qpsd>(), Qpsd::id, k) : idOf(bankOf<Qdsmd>(), Qdsmd::id, k);
    uspd.add(response(q, "Quantitative", ps ? "P" : "D", 1, k % 4 == 0 ? 1 : 2));
  }
  for (int k = 1; k <= 41; ++k) {
    const FileId id = k % 3 == 0 ? FileId::vsmd : (k % 3 == 1 ? FileId::vrmd : FileId::vcmd);
    const std::string q = id == FileId::vsmd   ? idOf(bankOf<data::Vsmd>(), data::Vsmd::id, k)
                          : id == FileId::vrmd ? idOf(bankOf<data::Vrmd>(), data::Vrmd::id, k)
                                               : idOf(bankOf<data::Vcmd>(), data::Vcmd::id, k);
    const char* type = id == FileId::vsmd ? "S" : (id == FileId::vrmd ? "R" : "C");
    uspd.add(response(q, "Verbal", type, 1, k % 5 == 0 ? 1 : 3));
  }
  data::Table tdd(data::layoutOf(FileId::tdd));
  for (const auto& [section, secs, marks] :
       {std::tuple{"Quantitative", 4321, 21}, std::tuple{"Verbal", 3725, 25}}) {
    data::RecordOf<data::Tdd> r;
    r.set(data::Tdd::test, 1);
    r.set(data::Tdd::section, section);
    r.set(data::Tdd::seconds, secs);
    r.set(data::Tdd::marks, marks);
    r.set(data::Tdd::date, data::Date{2026, 3, 3});
    tdd.add(r);
  }
  data::Table tsgd(data::layoutOf(FileId::tsgd));
  for (int t = 1; t <= 5; ++t)
    tsgd.add(support::testStatus(t, t == 1));
  // The welcome screen prepares the working files from the store, as at a start.
  for (const auto& entry : fs::directory_iterator(support::sampleStore()))
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  open("frm_Welcome");
  check("frm_Welcome", "welcome", true);
  open("frmDirections");
  check("frmDirections", "directions", true);

  std::map<FileId, data::Table> tables = bank;
  tables.insert_or_assign(FileId::uspd, uspd);
  tables.insert_or_assign(FileId::tdd, tdd);
  tables.insert_or_assign(FileId::tsgd, tsgd);
  files(tables);
  open("frm_summary");
  check("frm_summary", "summary", true);
  click("frm_summary", "Image2");
  check("frm_summary", "promotion", true);
  open("frm_summary");
  click("frm_summary", "Image6");
  ASSERT_TRUE(app.isLoaded("frm_progress"));
  check("frm_progress", "progress", true);
  click("frm_summary", "Image5");
  for (const int link : {1, 2}) {
    open("frm_summary");
    click("frm_summary", "Label3", link);
    ASSERT_TRUE(app.isLoaded("frm_Explain"));
    const std::string section = link == 1 ? "quant" : "verbal";
    check("frm_Explain", "review-" + section, true);
    const int questions = link == 1 ? 37 : 41;
    for (int k = 1; k <= questions; ++k) {
      click("frm_Explain", "cmdQno", k);
      check("frm_Explain", "review-" + section + "-q" + std::to_string(k), k <= 3);
    }
  }
}

} // namespace
