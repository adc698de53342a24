// The screen registry and the one event path: both front ends hand the candidate's events to
// deliver(), which checks that the control can take them and runs its handler as one event.
#pragma once

#include "ui/form.h"
#include "ui/platform.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace data {
class AppDir;
}

namespace ui {

/// What the candidate does to a control, as either front end reports it.
enum class Event { Click, GotFocus, MouseMove, MouseDown, KeyPress, Scroll };

/// What became of an event of the candidate.
enum class Delivery {
  Delivered, ///< the control's handler ran (when it has one)
  NoScreen,  ///< the screen is not loaded and visible, or the program has ended
  NoControl, ///< the screen has no such control
  Hidden,    ///< the control, or a picture box it lies in, is hidden
  Disabled,  ///< the control is disabled (pointer moves and presses reach it all the same)
};

/// The control an event would reach, and what stops it when something does (the control is set
/// for Hidden and Disabled too).
struct Target {
  Control* control = nullptr;
  Delivery status = Delivery::NoScreen;
};

/// Thrown by Application::endProgram to unwind the handler that ended the program; the event
/// dispatch catches it, so no further code of any screen runs.
struct ProgramEnded {};

/// An error that must reach the front end untouched (for example a script that cannot go on).
class FrontEndError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Base of the state a program's screens share, which the layers above this one define: the
/// application keeps it for them without knowing what it holds.
class Context {
public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  virtual ~Context() = default;
};

class Application {
public:
  using Factory = std::function<std::unique_ptr<Form>(Application&)>;

  explicit Application(Platform& platform);
  ~Application();

  Platform& platform() const { return *platform_; }

  /// Makes a screen known by name; it is created on first reference.
  void registerScreen(std::string name, Factory factory);
  bool knows(std::string_view name) const;

  /// The screen, created (not loaded) on first reference.
  Form& screen(std::string_view name);
  /// The screen if it exists, without creating it.
  Form* existing(std::string_view name) const;
  bool isLoaded(std::string_view name) const;

  /// Runs Form_Load once.
  void load(std::string_view name);
  /// Loads if needed, makes it visible and, when it becomes the active screen, raises
  /// Form_Activate. A screen that unloads itself inside its Form_Load stays unloaded.
  void show(std::string_view name);
  /// Loads if needed (Form_Load runs) and leaves the screen hidden.
  void hide(std::string_view name);
  /// Discards the screen; the next reference creates it afresh. A handler of that screen
  /// that is still running may go on, but its object is no longer the registered screen.
  void unload(std::string_view name);

  /// The screen shown last that is still visible.
  Form* activeScreen() const;
  /// Every existing screen, in creation order.
  std::vector<Form*> screens() const;

  /// Closes every screen at once and unwinds the running handler (throws ProgramEnded).
  [[noreturn]] void endProgram();
  bool ended() const { return ended_; }

  /// Runs one event to completion, inside the save batch of the application folder when one is
  /// set (setAppDir). A data error or any other failure inside a handler, or in writing the
  /// event's saves, is shown in a message box and ends the program in order (no timer ticks
  /// while that box is open); FrontEndError passes through.
  /// Returns false when the program has ended.
  bool dispatch(const std::function<void()>& handler);

  /// Where an event of the candidate on control `control` (array element `index`, -1 for none)
  /// of screen `form` would go. Every event needs the screen loaded and visible and the control
  /// on view (it and the picture boxes it lies in visible); all but pointer moves and presses
  /// need it enabled too.
  Target reach(std::string_view form, std::string_view control, int index, Event event) const;
  /// Delivers an event of the candidate: when reach() lets it through, runs what the control
  /// model says the event does (a click, the focus, the pointer and key handlers, a scroll bar's
  /// new position) as one event (dispatch). `argument` is the character of a key press (a
  /// Windows-1252 byte) or the scroll bar's new position. Returns what stopped it, or
  /// Delivered.
  Delivery deliver(std::string_view form, std::string_view control, int index, Event event,
                   int argument = 0);
  /// The candidate closed the window of `form` through its frame: runs its closeRequested as one
  /// event when the screen is loaded and visible.
  Delivery deliverClose(std::string_view form);

  /// One one-second tick of every running timer of every loaded screen.
  void tick();

  /// What closing a window through its frame does when the screen does not say otherwise.
  void setCloseHandler(std::function<void(Form&)> handler) { closeHandler_ = std::move(handler); }
  const std::function<void(Form&)>& closeHandler() const { return closeHandler_; }

  /// Runs when a handler failed and the program stops on it, before the box that says so.
  void setStopHandler(std::function<void()> handler) { stopHandler_ = std::move(handler); }

  /// State that the screens share (the module-level globals); owned elsewhere.
  void setContext(Context* context) { context_ = context; }
  Context* context() const { return context_; }
  /// The application folder whose save batch every event runs in (see dispatch); owned
  /// elsewhere, by the state that the screens share.
  void setAppDir(data::AppDir* appDir) { appDir_ = appDir; }
  /// Writes now what the event being handled has saved so far (see data::AppDir::writeSavesNow).
  void writeSavesNow();

private:
  bool ensureLoaded(Form& form);
  void setActive(Form* form);
  void activateFallback();
  void reapUnloaded();

  Platform* platform_;
  std::map<std::string, Factory, std::less<>> factories_;
  std::vector<std::unique_ptr<Form>> screens_;
  std::vector<std::unique_ptr<Form>> unloaded_;
  std::vector<Form*> shownOrder_;
  Form* active_ = nullptr;
  std::function<void(Form&)> closeHandler_;
  std::function<void()> stopHandler_;
  Context* context_ = nullptr;
  data::AppDir* appDir_ = nullptr;
  int depth_ = 0;
  bool ended_ = false;
  bool stopping_ = false; ///< a failure is being shown; the program ends after it
};

} // namespace ui
