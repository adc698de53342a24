// One top-level window per screen. `sync` brings every widget up to date with the control
// model; the widgets report what the candidate does to an EventSink by screen and control
// name, never by pointer, because the model may replace a screen while an event is on its way.
//
// What the screens can rely on: a control created later lies over those created before it; a
// control whose container is a picture box lies inside it, placed relative to it and clipped
// by it; a label in the colour of the surface it lies on lets the form's drawing show through.
//
// The keyboard reaches every control the candidate acts on: the Tab key goes through them as
// they lie on the screen (top to bottom, left to right); the arrow keys move among the answers;
// Space or Enter presses a button, chooses an answer, or clicks a picture or link; Page Up and
// Page Down scroll the first text on the screen that can scroll when the focus does not use
// them. Texts the screen never lets hold the focus, and the texts of answers (reached through
// their ovals), are no Tab stops. Each control carries an accessible name and role.
//
// The window is drawn at its zoom: geometry, fonts and the drawing alike. The answers of a
// question read as rows: each oval shows its letter, the texts have no field look, and the
// chosen answer's row is filled in the row colour (see look.h).
#pragma once

#include "front/qt/answers.h"
#include "front/qt/zoom.h"
#include "ui/application.h"
#include "ui/form.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace front {

/// What the candidate did to a control: the events of the one event path
/// (ui::Application::deliver).
using ControlEvent = ui::Event;

/// Receives the candidate's events from the windows.
class EventSink {
public:
  virtual ~EventSink() = default;
  /// An event on control `control` (array element `index`, -1 for none) of screen `form`;
  /// `argument` is the character of a key press (a Windows-1252 byte) or the new position of
  /// a scroll bar.
  virtual void controlEvent(const std::string& form, const std::string& control, int index,
                            ControlEvent event, int argument) = 0;
  /// The candidate closed the window of screen `form` through its frame.
  virtual void closeRequested(const std::string& form) = 0;
};

class FormWindow : public QWidget {
public:
  /// A window for the screen named `formName`; `sink` may be null (a window that is only
  /// drawn, as for a shot), and then closing it simply closes it.
  FormWindow(std::string formName, EventSink* sink);
  ~FormWindow() override;

  const std::string& formName() const { return formName_; }

  /// Brings the window and every widget up to date with `form`: size, caption, geometry,
  /// texts, visibility, enabled state, colours, fonts, tool tips, values, pictures, the
  /// nesting of controls in their picture box, and the drawing. Emits no events.
  void sync(const ui::Form& form);
  /// Gives the Qt focus to the control that holds the focus in the model, when its widget can
  /// take it. Emits no events.
  void syncFocus(const ui::Form& form);

  /// Draws the screen at `zoom` (1 is 100%) from the next sync on.
  void setZoom(qreal zoom);
  qreal zoom() const { return zoom_; }
  /// The screen's own area within the window: the window is as large as the largest screen,
  /// and a smaller screen lies in its middle.
  QRect screenArea() const;
  /// Called with the zoom keys the candidate presses in this window (Ctrl+Plus, Ctrl+Minus,
  /// Ctrl+0); without a handler they do nothing.
  void setZoomHandler(std::function<void(ZoomKey)> handler) { zoomHandler_ = std::move(handler); }
  /// The rectangles (in the window's coordinates) filled behind the chosen answers.
  std::vector<QRect> highlights() const;

  /// The widget of a control ("Name" or "Name(i)"), or nullptr (timers have none).
  QWidget* widgetFor(const std::string& key) const;
  /// The key of the control whose widget is this window's focus widget ("" for none).
  std::string focusKey() const;
  /// The screen object this window was last synced from; only compared, never dereferenced.
  const void* identity() const { return identity_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Item {
    std::string name;
    int index = -1;
    ui::Kind kind = ui::Kind::Label;
    bool multiLine = false;
    QPointer<QWidget> widget;
    // What the widget shows, so that it is touched only when the model changed.
    bool fresh = true;
    std::string caption; ///< the bytes `text` was converted from
    QString text;
    std::string picture;
    ui::Colour back = 0;
    ui::Colour fore = 0;
    QFont font;
    int selStart = -1;
    int border = -1;
    bool selected = false; ///< part of the chosen answer's row
  };

  QWidget* createWidget(const ui::Control& control, const std::string& key);
  void watch(QWidget* widget, const std::string& key);
  void discard(Item& item);
  void syncControl(Item& item, const ui::Control& control, ui::Colour surface,
                   const Answers& answers, bool selected);
  void syncAnswers(const Answers& answers, const std::set<std::string>& selected);
  void syncReach(const std::map<std::string, const ui::Control*>& controls, bool restructured,
                 const Answers& answers);
  void restack();
  void emitEvent(const std::string& key, ControlEvent event, int argument = 0);
  /// Whether `widget` lies inside the widget of a control without being one itself.
  bool insideControl(const QWidget* widget) const;

  std::string formName_;
  EventSink* sink_;
  const void* identity_ = nullptr;
  std::map<std::string, Item> items_;
  std::vector<std::string> order_; ///< keys in the model's creation order
  std::unordered_map<const QObject*, std::string> owners_;
  std::vector<ui::Shape> drawing_;
  std::vector<QRect> highlights_; ///< chosen answers lying on the form itself
  qreal zoom_ = 1;
  std::function<void(ZoomKey)> zoomHandler_;
  std::vector<std::string> tabOrder_; ///< keys of the Tab stops in the order last set
  bool modelFocusHeld_ = false; ///< the model's focus is on a control whose widget can hold it
  std::string syncedFocus_;     ///< the model's focus at the last syncFocus
  bool syncing_ = false;
  /// Where the screen's own area begins in the window (see sync).
  QPoint origin_;
};

} // namespace front
