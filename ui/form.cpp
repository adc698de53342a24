/*
 * Implements a screen's control registry and its link to the application. controls_ owns each
 * control in creation order, and byKey_ finds each one by name and index; add and remove keep the
 * two in step. Show, Hide, Unload and closing go to the application under the form's name.
 */
#include "ui/form.h"

#include "ui/application.h"

#include <algorithm>
#include <cassert>

namespace ui {

Form::Form(Application& app, std::string name) : app_(&app), name_(std::move(name)) {}
Form::~Form() = default;

Platform& Form::platform() const {
  return app_->platform();
}

Control& Form::add(std::string name, Kind kind, int left, int top, int width, int height,
                   std::string caption, int index) {
  assert(!find(name, index) && "control added twice");
  auto control = std::make_unique<Control>(*this, std::move(name), index, kind);
  control->move(left, top, width, height);
  control->setCaption(std::move(caption));
  Control& added = *control;
  controls_.push_back(std::move(control));
  // The key views the name held inside the control, so it stays valid as long as the control is
  // owned here.
  byKey_.emplace(Key{added.name(), added.index()}, &added);
  return added;
}

Control* Form::find(std::string_view name, int index) const {
  const auto it = byKey_.find(Key{name, index});
  return it == byKey_.end() ? nullptr : it->second;
}

Control& Form::operator()(std::string_view name, int index) const {
  Control* c = find(name, index);
  assert(c && "no such control on this form");
  return *c;
}

void Form::remove(std::string_view name, int index) {
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [&](const auto& c) { return c->name() == name && c->index() == index; });
  if (it == controls_.end())
    return;
  // A removed control must not stay the focus, or focus() would point at a deleted object.
  if (focus_ == it->get())
    focus_ = nullptr;
  // The map entry is erased before the control, because its key views the control's name.
  byKey_.erase(Key{(*it)->name(), (*it)->index()});
  controls_.erase(it);
}

void Form::closeRequested() {
  if (app_->closeHandler()) {
    app_->closeHandler()(*this);
  } else {
    app_->unload(name_);
  }
}

Reply Form::ask(const MessageBox& box) {
  // The box may stay open for long, and a crash meanwhile must not take what the event did.
  app_->writeSavesNow();
  const Answer answer = platform().messageBox(box);
  // Checked after the box closes, because timers ticking while it was open may have unloaded the
  // screen.
  if (!loaded_)
    return Reply::ScreenGone;
  switch (answer) {
  case Answer::OK:
    return Reply::OK;
  case Answer::Yes:
    return Reply::Yes;
  case Answer::No:
    return Reply::No;
  }
  return Reply::No;
}

void Form::Show() {
  app_->show(name_);
}
void Form::Hide() {
  app_->hide(name_);
}
void Form::Unload() {
  app_->unload(name_);
}

} // namespace ui
