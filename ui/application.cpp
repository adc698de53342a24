#include "ui/application.h"

#include <algorithm>
#include <cassert>

namespace ui {

Application::Application(Platform& platform) : platform_(&platform) {}

Application::~Application() {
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
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), &form), shownOrder_.end());
  shownOrder_.push_back(&form);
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
  auto it = std::find_if(screens_.begin(), screens_.end(),
                         [&](const auto& f) { return f->name() == name; });
  if (it == screens_.end())
    return;
  Form* form = it->get();
  form->loaded_ = false;
  form->visible_ = false;
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), form), shownOrder_.end());
  unloaded_.push_back(std::move(*it));
  screens_.erase(it);
  if (active_ == form)
    activateFallback();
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
  for (auto& f : screens_) {
    f->loaded_ = false;
    f->visible_ = false;
    unloaded_.push_back(std::move(f));
  }
  screens_.clear();
  throw ProgramEnded{};
}

bool Application::dispatch(const std::function<void()>& handler) {
  if (ended_)
    return false;
  ++depth_;
  try {
    handler();
  } catch (const ProgramEnded&) {
  } catch (const FrontEndError&) {
    --depth_;
    throw;
  } catch (const std::exception& e) {
    // The program is stopping: no timer may run a screen on behind the box that says so.
    stopping_ = true;
    try {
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
  if (depth_ == 0)
    reapUnloaded();
  return !ended_;
}

void Application::tick() {
  if (ended_ || stopping_)
    return;
  for (Form* form : screens()) {
    if (existing(form->name()) != form || !form->loaded_)
      continue;
    std::vector<Control*> timers;
    for (const auto& c : form->controls()) {
      if (c->kind() == Kind::Timer)
        timers.push_back(c.get());
    }
    for (Control* timer : timers) {
      if (ended_ || existing(form->name()) != form || !form->loaded_)
        break;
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
