#include "front/qt/renderer.h"

#include "ui/platform.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <set>

namespace front {

namespace {

// Moves `w`, whose frame is `frame` large, so that its middle lies at `centre`, as far as its
// screen lets it: a window larger than the screen shows its top left corner.
void placeAround(QWidget* w, const QPoint& centre, const QSize& frame) {
  QPoint topLeft = centre - QPoint(frame.width() / 2, frame.height() / 2);
  const QScreen* screen = QGuiApplication::screenAt(centre);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect room = screen->availableGeometry();
    topLeft.setX(std::max(room.left(), std::min(topLeft.x(), room.right() + 1 - frame.width())));
    topLeft.setY(std::max(room.top(), std::min(topLeft.y(), room.bottom() + 1 - frame.height())));
  }
  w->move(topLeft);
}

} // namespace

Renderer::Renderer(ui::Application& app, int tickMilliseconds) : app_(app) {
  tick_.setInterval(tickMilliseconds);
  tick_.setTimerType(Qt::PreciseTimer);
  // The timer of every section screen ticks from here, also inside the nested event loop of a
  // message box or a wait.
  QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] { dispatch([this] { app_.tick(); }); });
  tick_.start();
}

Renderer::~Renderer() {
  tick_.stop();
  for (auto& [name, window] : windows_)
    delete window;
}

FormWindow* Renderer::window(std::string_view form) const {
  auto it = windows_.find(form);
  return it == windows_.end() ? nullptr : it->second;
}

QWidget* Renderer::activeWindow() const {
  if (!app_.ended()) {
    if (ui::Form* active = app_.activeScreen()) {
      FormWindow* w = window(active->name());
      if (w && w->isVisible())
        return w;
    }
  }
  for (const auto& [name, w] : windows_) {
    if (w->isVisible())
      return w;
  }
  return nullptr;
}

bool Renderer::anyScreenOnView() const {
  for (const ui::Form* form : app_.screens()) {
    if (form->loaded() && form->visible())
      return true;
  }
  return false;
}

bool Renderer::dispatch(const std::function<void()>& handler) {
  return run([&] { app_.dispatch(handler); });
}

bool Renderer::run(const std::function<void()>& body) {
  if (app_.ended()) {
    finish();
    return false;
  }
  auto endNow = [this] {
    try {
      app_.dispatch([this] { app_.endProgram(); });
    } catch (...) {
    }
  };
  ++depth_;
  try {
    body();
  } catch (const std::exception& e) {
    // Only a fault of the program itself gets here (an unknown screen, say): the screens'
    // own failures are shown and handled by the dispatch.
    QMessageBox::critical(activeWindow(), QString::fromUtf8(ui::kDefaultTitle),
                          QString::fromStdString(e.what()));
    endNow();
  } catch (...) {
    endNow();
  }
  --depth_;
  syncAll();
  // A candidate who closed the last window through its frame has left: nothing is saved.
  if (!app_.ended() && depth_ == 0 && !anyScreenOnView())
    endNow();
  if (app_.ended())
    finish();
  return !app_.ended();
}

void Renderer::syncAll() {
  if (syncing_)
    return;
  syncing_ = true;
  // Where the window on view is now: a screen that opens in this sync takes its place.
  for (const auto& [name, w] : windows_) {
    if (w->isVisible()) {
      lastCentre_ = w->frameGeometry().center();
      lastFrameMargins_ = w->frameGeometry().size() - w->size();
      break;
    }
  }
  std::set<std::string, std::less<>> onView;
  if (!app_.ended()) {
    for (ui::Form* form : app_.screens()) {
      if (!form->loaded() || !form->visible())
        continue;
      onView.insert(form->name());
      FormWindow*& w = windows_[form->name()];
      if (!w) {
        w = new FormWindow(form->name(), this);
        w->setZoomHandler([this](ZoomKey key) { zoomKey(key); });
      }
      w->setZoom(zoom_ / 100.0);
      w->sync(*form);
      if (w->isHidden()) {
        // Every screen opens with its middle where the candidate left the last one, at first
        // in the middle of the screen, so the windows do not jump about between screens.
        QPoint centre = lastCentre_;
        if (centre.isNull()) {
          if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            centre = screen->availableGeometry().center();
          }
        }
        placeAround(w, centre, w->size() + lastFrameMargins_);
        w->show();
      }
      w->syncFocus(*form);
    }
  }
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (onView.contains(it->first)) {
      ++it;
      continue;
    }
    FormWindow* w = it->second;
    if (w->isVisible()) {
      lastCentre_ = w->frameGeometry().center();
      lastFrameMargins_ = w->frameGeometry().size() - w->size();
    }
    w->hide();
    const ui::Form* form = app_.ended() ? nullptr : app_.existing(it->first);
    if (!form || !form->loaded()) {
      // Its event may still be on the stack; Qt deletes it once control is back in the loop.
      w->deleteLater();
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  const ui::Form* active = app_.ended() ? nullptr : app_.activeScreen();
  if (active != lastActive_) {
    lastActive_ = active;
    if (FormWindow* w = active ? window(active->name()) : nullptr) {
      // The offscreen platform has no stacking to change.
      if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->raise();
      w->activateWindow();
    }
  }
  syncing_ = false;
}

void Renderer::setZoom(int percent) {
  percent = std::clamp(percent, kSmallestZoom, std::max(kSmallestZoom, largestZoom_));
  if (percent == zoom_)
    return;
  zoom_ = percent;
  std::map<FormWindow*, QPoint> centres;
  for (const auto& [name, w] : windows_) {
    if (w->isVisible())
      centres[w] = w->frameGeometry().center();
  }
  syncAll();
  for (const auto& [w, centre] : centres) {
    if (w->isVisible())
      placeAround(w, centre, w->frameGeometry().size());
  }
}

void Renderer::zoomKey(ZoomKey key) {
  const int wanted = std::min(key == ZoomKey::Reset ? startZoom_ : steppedZoom(zoom_, key),
                              std::max(kSmallestZoom, largestZoom_));
  if (wanted == zoom_ && key != ZoomKey::Reset)
    return;
  setZoom(wanted);
  if (onZoomChanged_)
    onZoomChanged_(zoom_, key == ZoomKey::Reset);
}

void Renderer::controlEvent(const std::string& form, const std::string& control, int index,
                            ControlEvent event, int argument) {
  // What showing and hiding windows makes Qt report is no act of the candidate.
  if (syncing_)
    return;
  const ui::Target target = app_.reach(form, control, index, event);
  if (target.status != ui::Delivery::Delivered)
    return;
  // Pointer moves and presses without a handler change nothing; they need no resync. Nor does
  // Qt's report of a focus the model already holds.
  const ui::Control& c = *target.control;
  if ((event == ControlEvent::MouseMove && !c.onMouseMove) ||
      (event == ControlEvent::MouseDown && !c.onMouseDown) ||
      (event == ControlEvent::KeyPress && !c.onKeyPress) ||
      (event == ControlEvent::GotFocus && c.form().focus() == &c)) {
    return;
  }
  run([&] { app_.deliver(form, control, index, event, argument); });
}

void Renderer::closeRequested(const std::string& form) {
  if (syncing_)
    return;
  run([&] { app_.deliverClose(form); });
}

void Renderer::finish() {
  if (finished_)
    return;
  finished_ = true;
  tick_.stop();
  for (auto& [name, w] : windows_) {
    w->hide();
    w->deleteLater();
  }
  windows_.clear();
  if (onEnded_)
    onEnded_();
}

} // namespace front
