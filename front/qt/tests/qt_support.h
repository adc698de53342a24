// Helpers of the Qt front end's tests: one QApplication for the process (offscreen), waiting
// on the event loop, and a program whose windows are built by the real renderer.
#pragma once

#include "app/session.h"
#include "front/qt/look.h"
#include "front/qt/qt_platform.h"
#include "front/qt/renderer.h"
#include "program/screens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>

namespace qtsupport {

/// Creates the process's QApplication on first use, with the program's look.
inline void ensureApplication() {
  if (qApp)
    return;
  static int argc = 1;
  static char name[] = "qt_tests";
  static char* argv[] = {name, nullptr};
  auto* application = new QApplication(argc, argv);
  front::applyLook(*application);
}

/// Runs the event loop until `done` holds; false when `milliseconds` passed first.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return true;
}

/// The desktop program on an application folder, without its main(): the screens, the Qt
/// platform and the renderer, with the section clocks ticking every `tickMilliseconds`.
struct Program {
  explicit Program(const std::filesystem::path& dir, int tickMilliseconds = 1000) : session(dir) {
    ensureApplication();
    app::attach(app, session);
    program::registerScreens(app);
    renderer = std::make_unique<front::Renderer>(app, tickMilliseconds);
    platform.attach(renderer.get());
    renderer->setOnEnded([this] { ++endings; });
  }
  ~Program() {
    renderer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void start() {
    renderer->dispatch([this] { program::startProgram(app); });
  }
  /// The window of the active screen, or nullptr.
  front::FormWindow* activeWindow() const {
    const ui::Form* form = app.ended() ? nullptr : app.activeScreen();
    return form ? renderer->window(form->name()) : nullptr;
  }

  app::Session session;
  front::QtPlatform platform;
  ui::Application app{platform};
  std::unique_ptr<front::Renderer> renderer;
  int endings = 0;
};

} // namespace qtsupport
