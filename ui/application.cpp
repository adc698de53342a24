/*
 * Keeps the program's screens and runs every event of the candidate through one path. Screens are
 * made by registered factories on first reference and loaded through ensureLoaded. They are
 * tracked in shownOrder_ so that hiding or unloading the active screen falls back to the last
 * shown screen still visible. dispatch counts nested events in depth_. Unloaded forms, or all
 * forms once the program ends, wait in unloaded_ until depth_ returns to zero, so a handler of
 * such a form can finish.
 */
#include "ui/application.h"

#include "data/app_dir.h"

#include <algorithm>
#include <cassert>

namespace ui {

Application::Application(Platform& platform) : platform_(&platform) {}

Application::~Application() {
  // Raw pointers into screens_ are dropped first, so none points at a form while it is destroyed.
  shownOrder_.clear();
  active_ = nullptr;
  screens_.clear();
  unloaded_.clear();
}

void Application::registerScreen(std::string name, Factory factory) {
  factories_[std::move(name)] = std::move(factory);
}

bool Application::knows(std::string_view name) const {
  return factories_.find(name) != factories_.end();
}

Form* Application::existing(std::string_view name) const {
  for (const auto& f : screens_) {
    if (f->name() == name)
      return f.get();
  }
  return nullptr;
}

Form& Application::screen(std::string_view name) {
  if (Form* f = existing(name))
    return *f;
  auto it = factories_.find(name);
  if (it == factories_.end()) {
    throw FrontEndError("unknown screen: " + std::string(name));
  }
  // A new screen is appended unloaded, so screens() keeps creation order.
  screens_.push_back(it->second(*this));
  return *screens_.back();
}

bool Application::isLoaded(std::string_view name) const {
  const Form* f = existing(name);
  return f && f->loaded_;
}

bool Application::ensureLoaded(Form& form) {
  if (form.loaded_)
    return true;
  // Set before Form_Load runs, so a show or load of this screen from inside Form_Load does not run
  // Form_Load again.
  form.loaded_ = true;
  form.Form_Load();
  // Form_Load may unload its own screen (the welcome screen does when a test was sat).
  return existing(form.name()) == &form && form.loaded_;
}

void Application::load(std::string_view name) {
  if (ended_)
    return;
  ensureLoaded(screen(name));
}

void Application::show(std::string_view name) {
  if (ended_)
    return;
  Form& form = screen(name);
  if (!ensureLoaded(form))
    return;
  form.visible_ = true;
  // Erasing then appending keeps one entry per screen, with the most recently shown last, which is
  // where activateFallback starts looking.
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), &form), shownOrder_.end());
  shownOrder_.push_back(&form);
  // setActive raises Form_Activate only when the active screen changes, so showing the active
  // screen again raises nothing.
  setActive(&form);
}

void Application::hide(std::string_view name) {
  if (ended_)
    return;
  Form& form = screen(name);
  if (!ensureLoaded(form))
    return;
  form.visible_ = false;
  if (active_ == &form)
    activateFallback();
}

void Application::unload(std::string_view name) {
  // Unlike show and hide, unload still runs after the program ended. A name with no screen is
  // ignored.
  auto it = std::find_if(screens_.begin(), screens_.end(),
                         [&](const auto& f) { return f->name() == name; });
  if (it == screens_.end())
    return;
  Form* form = it->get();
  form->loaded_ = false;
  form->visible_ = false;
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), form), shownOrder_.end());
  // The form is kept in unloaded_, not destroyed, since the handler that called unload may belong
  // to it.
  unloaded_.push_back(std::move(*it));
  screens_.erase(it);
  if (active_ == form)
    activateFallback();
  // Outside any event, the form is destroyed at once.
  if (depth_ == 0)
    reapUnloaded();
}

void Application::setActive(Form* form) {
  if (form == active_)
    return;
  active_ = form;
  if (form)
    form->Form_Activate();
}

void Application::activateFallback() {
  active_ = nullptr;
  // Walks from the most recently shown screen. When no shown screen is still visible and loaded,
  // no screen is active.
  for (auto it = shownOrder_.rbegin(); it != shownOrder_.rend(); ++it) {
    if ((*it)->visible_ && (*it)->loaded_) {
      setActive(*it);
      return;
    }
  }
}

Form* Application::activeScreen() const {
  return active_;
}

std::vector<Form*> Application::screens() const {
  std::vector<Form*> out;
  for (const auto& f : screens_)
    out.push_back(f.get());
  return out;
}

void Application::endProgram() {
  ended_ = true;
  active_ = nullptr;
  shownOrder_.clear();
  // Every form moves to unloaded_ rather than being destroyed, since the handler that called
  // endProgram may still be running on one of them.
  for (auto& f : screens_) {
    f->loaded_ = false;
    f->visible_ = false;
    unloaded_.push_back(std::move(f));
  }
  screens_.clear();
  throw ProgramEnded{};
}

void Application::writeSavesNow() {
  if (appDir_)
    appDir_->writeSavesNow();
}

bool Application::dispatch(const std::function<void()>& handler) {
  if (ended_)
    return false;
  ++depth_;
  try {
    if (appDir_) {
      appDir_->inOneEvent(handler);
    } else {
      handler();
    }
  } catch (const ProgramEnded&) {
  } catch (const FrontEndError&) {
    // The depth is undone before rethrowing, but unloaded forms are not reaped on this path.
    --depth_;
    throw;
  } catch (const std::exception& e) {
    // The program is stopping: no timer may run a screen on behind the box that says so.
    stopping_ = true;
    // endProgram's ProgramEnded is caught just below. Any other exception from the stop handler,
    // the platform or the box undoes the depth and leaves dispatch.
    try {
      if (stopHandler_)
        stopHandler_();
      platform_->setBusy(false);
      platform_->messageBox({std::string(e.what()) +
                                 "\r\n\r\nThe program stops here. Your last committed results "
                                 "are safe.",
                             Buttons::OK, Icon::Exclamation, kDefaultTitle});
      endProgram();
    } catch (const ProgramEnded&) {
    } catch (...) {
      --depth_;
      throw;
    }
  }
  --depth_;
  // Only the outermost event destroys unloaded forms. In a nested dispatch, depth falls from 2 to
  // 1 and they stay.
  if (depth_ == 0)
    reapUnloaded();
  return !ended_;
}

namespace {

// A control is on view when it and every container around it (a picture box) are visible.
bool onView(const Form& form, const Control& control) {
  const Control* c = &control;
  // Climbs at most 8 levels. Deeper nesting, or a container name the form cannot find, counts as
  // on view.
  for (int depth = 0; c && depth < 8; ++depth) {
    if (!c->visible())
      return false;
    if (c->container().empty())
      return true;
    c = form.find(c->container());
  }
  return true;
}

// Pointer moves and presses reach a disabled control; everything else needs it enabled.
bool needsEnabled(Event event) {
  switch (event) {
  case Event::MouseMove:
  case Event::MouseDown:
    return false;
  case Event::Click:
  case Event::GotFocus:
  case Event::KeyPress:
  case Event::Scroll:
    return true;
  }
  // Reached only for a value outside the listed events.
  return true;
}

// What an event does to its control. Handlers are called through copies: a handler may remove
// its own control (control arrays are rebuilt).
void perform(Control& control, Event event, int argument) {
  switch (event) {
  case Event::Click:
    control.click();
    return;
  case Event::GotFocus:
    control.setFocus();
    return;
  case Event::MouseMove:
  case Event::MouseDown: {
    // The handler is copied, so it stays valid if running it removes the control.
    const auto handler = event == Event::MouseMove ? control.onMouseMove : control.onMouseDown;
    if (handler)
      handler();
    return;
  }
  case Event::KeyPress: {
    const auto handler = control.onKeyPress;
    if (handler)
      handler(static_cast<char>(argument));
    return;
  }
  case Event::Scroll:
    control.setValue(argument);
    return;
  }
}

} // namespace

Target Application::reach(std::string_view form, std::string_view control, int index,
                          Event event) const {
  if (ended_)
    return {};
  const Form* f = existing(form);
  if (!f || !f->loaded_ || !f->visible_)
    return {};
  Control* c = f->find(control, index);
  // A missing screen returns the default Target, which means NoScreen; a missing control gives
  // NoControl.
  if (!c)
    return {nullptr, Delivery::NoControl};
  if (!onView(*f, *c))
    return {c, Delivery::Hidden};
  if (needsEnabled(event) && !c->enabled())
    return {c, Delivery::Disabled};
  return {c, Delivery::Delivered};
}

Delivery Application::deliver(std::string_view form, std::string_view control, int index,
                              Event event, int argument) {
  const Target target = reach(form, control, index, event);
  if (target.status != Delivery::Delivered)
    return target.status;
  Control* c = target.control;
  // The control pointer is captured rather than looked up again. The result of dispatch is not
  // checked, so Delivered is returned even when the handler ended the program.
  dispatch([c, event, argument] { perform(*c, event, argument); });
  return Delivery::Delivered;
}

Delivery Application::deliverClose(std::string_view form) {
  Form* f = ended_ ? nullptr : existing(form);
  if (!f || !f->loaded_ || !f->visible_)
    return Delivery::NoScreen;
  dispatch([f] { f->closeRequested(); });
  return Delivery::Delivered;
}

void Application::tick() {
  if (ended_ || stopping_)
    return;
  // Iterates a copy of the screen list, since a timer handler may create or unload screens. A form
  // no longer registered under its name, or not loaded, is skipped.
  for (Form* form : screens()) {
    if (existing(form->name()) != form || !form->loaded_)
      continue;
    std::vector<Control*> timers;
    for (const auto& c : form->controls()) {
      if (c->kind() == Kind::Timer)
        timers.push_back(c.get());
    }
    for (Control* timer : timers) {
      // Each timer rechecks the program and the form, since the previous timer's handler may have
      // ended the program or unloaded the form.
      if (ended_ || existing(form->name()) != form || !form->loaded_)
        break;
      // A timer runs only with a nonzero interval, enabled and with a handler. dispatch returning
      // false means the program ended, which stops the whole tick.
      if (timer->interval() != 0 && timer->enabled() && timer->onTimer) {
        auto handler = timer->onTimer;
        if (!dispatch(handler))
          return;
      }
    }
  }
}

void Application::reapUnloaded() {
  unloaded_.clear();
}

} // namespace ui
