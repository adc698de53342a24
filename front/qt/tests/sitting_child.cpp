// A candidate's sitting in a process of its own, for the tests that kill the desktop program:
// its real windows on the application folder given, clicked through the welcome and directions
// windows and the first questions of the test, then left running (the section clock ticking
// every 20 ms) until the process is killed.
//
// Usage: qt_sitting_child DIR ANSWERS, ANSWERS one digit per question, the option chosen: the
// Quantitative section's, then after a "/" the Verbal section's. Prints "ready" once the answers
// are given and the clock has run on past a save of the journal. Offscreen unless QT_QPA_PLATFORM
// says otherwise (a virtual X server, to look at the windows).
#include "app/journal.h"
#include "front/qt/tests/qt_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

// Clicks the control `key` of the window of `form`; false when it is not on view.
bool click(qtsupport::Program& program, const char* form, const std::string& key) {
  front::FormWindow* window = program.renderer->window(form);
  QWidget* widget = window ? window->widgetFor(key) : nullptr;
  if (!widget || !widget->isVisible()) {
    std::fprintf(stderr, "qt_sitting_child: %s %s is not on view\n", form, key.c_str());
    return false;
  }
  QTest::mouseClick(widget, Qt::LeftButton);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qt_sitting_child DIR ANSWERS\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qtsupport::ensureApplication();
  qtsupport::Program program(argv[1], 20);
  // No box is expected on the way; one would stop the sitting, so it is answered and reported.
  QTimer boxWatch;
  QObject::connect(&boxWatch, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "qt_sitting_child: a box: %s\n", box->text().toStdString().c_str());
      box->reject();
    }
  });
  boxWatch.start(20);

  program.start();
  bool on = click(program, "frm_Welcome", "Image1") && click(program, "frmDirections", "Label5") &&
            click(program, "frm_quant", "CMD_PROCEED");
  const char* form = "frm_quant";
  for (const char* answer = argv[2]; on && *answer; ++answer) {
    if (*answer == '/') {
      form = "frm_verbal";
      on = click(program, form, "CMD_PROCEED");
      continue;
    }
    on = click(program, form, std::string("Option") + *answer) && click(program, form, "cmdnext") &&
         click(program, form, "cmdConfirm");
  }
  if (!on)
    return 1;
  // The clock runs on past a save of the journal (every 10 of its seconds) before the kill.
  for (int waited = 0; waited < 20000; waited += 20) {
    QTest::qWait(20);
    const auto journal = app::readJournal(program.session.appDir);
    if (journal && journal->seconds >= 10)
      break;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QApplication::exec();
}
