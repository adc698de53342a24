// A screen: its controls, its drawing, its focus and its lifecycle handlers.
#pragma once

#include "ui/chart.h"
#include "ui/control.h"
#include "ui/platform.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

class Application;

/// What a question a screen asked came back with: the button pressed, or ScreenGone when the
/// screen was unloaded (or the program ended) while the box was open. A handler that gets
/// ScreenGone must not touch its screen any more.
enum class Reply { OK, Yes, No, ScreenGone };

/// A shape drawn on a form, in twips. A circle keeps its centre in (x1, y1) and radius in x2.
struct Shape {
  enum class Type { Line, Circle };
  Type type;
  int x1, y1, x2, y2;
  bool operator==(const Shape&) const = default;
};

class Form {
public:
  Form(Application& app, std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return name_; }
  Application& app() const { return *app_; }
  Platform& platform() const;

  const std::string& caption() const { return caption_; }
  void setCaption(std::string c) { caption_ = std::move(c); }
  int width() const { return width_; }   ///< client width in twips
  int height() const { return height_; } ///< client height in twips
  void setSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  /// Adds a control (index -1) or an element of a control array (index >= 0).
  Control& add(std::string name, Kind kind, int left, int top, int width, int height,
               std::string caption = {}, int index = -1);
  /// The control of that name (and array index); asserts that it exists.
  Control& operator()(std::string_view name, int index = -1) const;
  Control* find(std::string_view name, int index = -1) const;
  /// Removes an element of a control array created at run time.
  void remove(std::string_view name, int index);
  /// Every control in creation order.
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  // Drawing on the form.
  void cls() { drawing_.clear(); }
  void line(int x1, int y1, int x2, int y2) {
    drawing_.push_back({Shape::Type::Line, x1, y1, x2, y2});
  }
  void circle(int x, int y, int r) { drawing_.push_back({Shape::Type::Circle, x, y, r, 0}); }
  void draw(const Shape& shape) { drawing_.push_back(shape); }
  const std::vector<Shape>& drawing() const { return drawing_; }

  Control* focus() const { return focus_; }
  void setFocusControl(Control* c) { focus_ = c; }

  bool loaded() const { return loaded_; }
  bool visible() const { return visible_; }

  /// Shows a modal box (see Platform::messageBox) and says what came of it; the section timers
  /// keep ticking meanwhile, and may unload this screen. What the event has saved so far is
  /// written before the box opens.
  [[nodiscard]] Reply ask(const MessageBox& box);

  /// Runs once, when the screen is loaded.
  virtual void Form_Load() {}
  /// Runs each time the screen becomes the active screen of the program.
  virtual void Form_Activate() {}
  /// Fields of the screen that tools may read (the driver's dump prints them under "fields"),
  /// such as the question number and the levels asked and found.
  virtual std::vector<std::pair<std::string, std::string>> fields() const { return {}; }
  /// The charts of the screen: those naming a control are drawn in it, the others are there
  /// to be exported. Front ends draw them; the driver's dump prints them under "charts".
  virtual std::vector<Chart> charts() const { return {}; }
  /// The candidate closed the window through its frame. The default asks the application
  /// what to do (see Application::setCloseHandler).
  virtual void closeRequested();

  // Shorthands for the registry operations on this screen.
  void Show();
  void Hide();
  void Unload();

private:
  friend class Application;
  Application* app_;
  std::string name_;
  std::string caption_;
  int width_ = 9900, height_ = 7200;
  /// A control's name and array index, as a lookup key.
  struct Key {
    std::string_view name;
    int index;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::string_view>{}(k.name) ^ (static_cast<std::size_t>(k.index) * 31u);
    }
  };

  std::vector<std::unique_ptr<Control>> controls_;
  /// Every control by its key (the views point into the controls' own names), so a screen that
  /// makes one control per record (the summary's review links) finds each in constant time.
  std::unordered_map<Key, Control*, KeyHash> byKey_;
  std::vector<Shape> drawing_;
  Control* focus_ = nullptr;
  bool loaded_ = false;
  bool visible_ = false;
};

} // namespace ui
