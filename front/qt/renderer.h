// Every window of the program: one FormWindow per loaded, visible screen, synced from the
// model after every event; the one-second tick of the section timers; and the dispatch of the
// candidate's events into the screens.
#pragma once

#include "front/qt/form_window.h"
#include "ui/application.h"

#include <QPoint>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace front {

class Renderer : public EventSink {
public:
  /// Windows for the screens of `app`. The tick of the section timers arrives every
  /// `tickMilliseconds` (a second; tests make it shorter).
  explicit Renderer(ui::Application& app, int tickMilliseconds = 1000);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Runs one event of the program, then brings every window up to date. When no screen is
  /// left on view after a top-level event, the program ends (nothing is saved). Returns false
  /// once the program has ended.
  bool dispatch(const std::function<void()>& handler);

  /// Shows a window for every loaded, visible screen and hides the others, each synced from
  /// the model; raises the window of the active screen when it changed.
  void syncAll();

  /// Called once when the program has ended (the desktop program quits its event loop).
  void setOnEnded(std::function<void()> onEnded) { onEnded_ = std::move(onEnded); }

  /// Draws every window at `percent` (100 to 200) from now on; a window on view keeps its
  /// middle where it is, and stays on its screen.
  void setZoom(int percent);
  int zoom() const { return zoom_; }
  /// The zoom Ctrl+0 returns to.
  void setStartZoom(int percent) { startZoom_ = percent; }
  /// The largest zoom the candidate may choose: the largest at which every window fits the
  /// screen the program starts on.
  void setLargestZoom(int percent) { largestZoom_ = percent; }
  /// Called after the candidate changed the zoom with the keys, with the new zoom and whether
  /// it is the start zoom again (Ctrl+0).
  void setOnZoomChanged(std::function<void(int, bool)> onZoomChanged) {
    onZoomChanged_ = std::move(onZoomChanged);
  }
  /// What a zoom key does: one step in or out, or back to the start zoom.
  void zoomKey(ZoomKey key);

  /// The window of a screen, or nullptr when it has none.
  FormWindow* window(std::string_view form) const;
  /// The window of the active screen, or nullptr; message boxes open over it.
  QWidget* activeWindow() const;

  void controlEvent(const std::string& form, const std::string& control, int index,
                    ControlEvent event, int argument) override;
  void closeRequested(const std::string& form) override;

private:
  /// Runs `body`, which hands one event to the application (dispatch, deliver), then brings
  /// every window up to date and ends the program when no screen is left on view.
  bool run(const std::function<void()>& body);
  void finish();
  bool anyScreenOnView() const;

  ui::Application& app_;
  QTimer tick_;
  std::map<std::string, FormWindow*, std::less<>> windows_;
  std::function<void()> onEnded_;
  std::function<void(int, bool)> onZoomChanged_;
  int zoom_ = 100;
  int startZoom_ = 100;
  int largestZoom_ = 200;
  const void* lastActive_ = nullptr;
  QPoint lastCentre_;
  QSize lastFrameMargins_{0, 0};
  int depth_ = 0;
  bool syncing_ = false;
  bool finished_ = false;
};

} // namespace front
