#include "front/qt/form_window.h"

#include "data/code_page.h"
#include "front/qt/accessibility.h"
#include "front/qt/answers.h"
#include "front/qt/chart_view.h"
#include "front/qt/control_widgets.h"
#include "front/qt/look.h"
#include "front/qt/text_layout.h"
#include "front/qt/zoom.h"
#include "ui/platform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <set>

namespace front {

namespace {

// Whether `height` pixels are too few to show a line of `font`. The font's line height is
// asked for only when the height is near its size: asking loads the font, and a window need
// not load before it is shown a font that only its drawing uses. The faces the screens name
// have lines of about 1.15 to 1.25 times their size.
bool tooLowForALine(int height, const QFont& font) {
  const int size = font.pixelSize();
  if (size > 0 && height < size)
    return true;
  if (size > 0 && height * 10 >= size * 14)
    return false;
  return height < QFontMetrics(font).height();
}

// Controls whose widget raises no click of its own: a click is a press and a release inside.
bool clickedByRelease(ui::Kind kind) {
  switch (kind) {
  case ui::Kind::Label:
  case ui::Kind::TextBox:
  case ui::Kind::PictureBox:
  case ui::Kind::Image:
    return true;
  case ui::Kind::Button:
  case ui::Kind::OptionButton:
  case ui::Kind::Shape:
  case ui::Kind::ScrollBar:
  case ui::Kind::Timer:
    return false;
  }
  return false;
}

// Widgets that take no mouse event themselves; their events must not reach the container.
bool inert(ui::Kind kind) {
  return kind == ui::Kind::Label || kind == ui::Kind::Image || kind == ui::Kind::PictureBox;
}

void setColours(QWidget* widget, QPalette::ColorRole backRole, QPalette::ColorRole foreRole,
                ui::Colour back, ui::Colour fore) {
  const QPalette base = QApplication::palette();
  QPalette p = widget->palette();
  const QColor backColour = colourOf(back, base);
  const QColor foreColour = colourOf(fore, base);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, backRole, backColour);
  }
  // Disabled text keeps the palette's grey, as a disabled control shows.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, foreRole, foreColour);
  }
  widget->setPalette(p);
}

bool activationKey(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
}

// Controls whose tops differ by no more than this many pixels are read as one row.
constexpr int kRowSlack = 8;

} // namespace

FormWindow::FormWindow(std::string formName, EventSink* sink)
    : QWidget(nullptr, Qt::Window), formName_(std::move(formName)), sink_(sink) {
  installAccessibility();
  setProperty(kZoomProperty, zoom_);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  // The ring round the focused control is drawn by the window, so it moves with the focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if ((old && isAncestorOf(old)) || (now && isAncestorOf(now)))
      update();
  });
}

FormWindow::~FormWindow() = default;

QRect FormWindow::screenArea() const {
  return QRect(origin_, size() - QSize(2 * origin_.x(), 2 * origin_.y()));
}

QWidget* FormWindow::widgetFor(const std::string& key) const {
  auto it = items_.find(key);
  return it == items_.end() ? nullptr : it->second.widget.data();
}

std::string FormWindow::focusKey() const {
  const QWidget* focused = focusWidget();
  if (!focused)
    return {};
  auto it = owners_.find(focused);
  return it == owners_.end() ? std::string() : it->second;
}

void FormWindow::watch(QWidget* widget, const std::string& key) {
  owners_[widget] = key;
  widget->installEventFilter(this);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
    owners_[area->viewport()] = key;
    area->viewport()->installEventFilter(this);
  }
}

QWidget* FormWindow::createWidget(const ui::Control& control, const std::string& key) {
  QWidget* widget = nullptr;
  switch (control.kind()) {
  case ui::Kind::Label: {
    auto* label = new LabelWidget(this);
    label->setCountdown(control.role() == ui::Role::Countdown);
    label->activate = [this, key] { emitEvent(key, ControlEvent::Click); };
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    widget = label;
    break;
  }
  case ui::Kind::TextBox:
    // The model keeps the text; the candidate reads it, selects and scrolls, never edits.
    if (control.multiLine()) {
      auto* box = new TextBoxWidget(this);
      box->setReadOnly(true);
      box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      box->setTabStopDistance(48);
      // A thin frame and margin, so that a box laid out one line high (250 twips) shows its
      // line whole, as on the desktop the screens were designed for.
      box->document()->setDocumentMargin(1);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      widget = box;
    } else {
      auto* line = new QLineEdit(this);
      line->setReadOnly(true);
      widget = line;
    }
    break;
  case ui::Kind::Button: {
    auto* button = new ButtonWidget(this);
    button->setAutoDefault(false);
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [this, key] { emitEvent(key, ControlEvent::Click); });
    widget = button;
    break;
  }
  case ui::Kind::OptionButton: {
    auto* option = new OptionWidget(this);
    // Exclusivity is the model's: a click selects in the model, the sync shows the result.
    option->setAutoExclusive(false);
    option->setAutoFillBackground(true);
    QObject::connect(option, &QAbstractButton::clicked, this,
                     [this, key] { emitEvent(key, ControlEvent::Click); });
    widget = option;
    break;
  }
  case ui::Kind::PictureBox:
  case ui::Kind::Image: {
    auto* picture = new PictureWidget(this, control.kind() == ui::Kind::PictureBox);
    picture->activate = [this, key] { emitEvent(key, ControlEvent::Click); };
    widget = picture;
    break;
  }
  case ui::Kind::Shape:
    widget = new ShapeWidget(this);
    break;
  case ui::Kind::ScrollBar: {
    auto* bar =
        new QScrollBar(control.height() >= control.width() ? Qt::Vertical : Qt::Horizontal, this);
    // Change arrives when the thumb is let go, not on every step of a drag.
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    QObject::connect(bar, &QScrollBar::valueChanged, this,
                     [this, key](int value) { emitEvent(key, ControlEvent::Scroll, value); });
    widget = bar;
    break;
  }
  case ui::Kind::Timer:
    return nullptr;
  }
  renewAccessible(widget);
  watch(widget, key);
  return widget;
}

void FormWindow::discard(Item& item) {
  if (!item.widget)
    return;
  QWidget* widget = item.widget.data();
  for (auto it = owners_.begin(); it != owners_.end();) {
    const QObject* owner = it->first;
    if (owner == widget || owner->parent() == widget) {
      it = owners_.erase(it);
    } else {
      ++it;
    }
  }
  widget->hide();
  widget->removeEventFilter(this);
  // The widget may be the one whose event is being handled further up the stack.
  widget->deleteLater();
  item.widget = nullptr;
}

void FormWindow::sync(const ui::Form& form) {
  const QSignalBlocker blockWindow(this);
  syncing_ = true;
  if (identity_ != &form) {
    // A screen loaded afresh: its widgets start afresh too.
    for (auto& [key, item] : items_)
      discard(item);
    items_.clear();
    identity_ = &form;
  }
  const QString title = displayText(form.caption());
  if (windowTitle() != title)
    setWindowTitle(title);
  // Every screen has a window of one size, that of the largest screen at this zoom, with the
  // screen's own area in its middle: the window stays put while the candidate moves on.
  const QSize content(toPixels(form.width(), zoom_), toPixels(form.height(), zoom_));
  const QSize size = content.expandedTo(
      QSize(static_cast<int>(std::lround(kLargestOfAllWindows.width() * zoom_)),
            static_cast<int>(std::lround(kLargestOfAllWindows.height() * zoom_))));
  if (minimumSize() != size || maximumSize() != size)
    setFixedSize(size);
  const QPoint origin((size.width() - content.width()) / 2, (size.height() - content.height()) / 2);
  if (origin != origin_) {
    origin_ = origin;
    update();
  }

  // Widgets for the controls the screen has now; created or replaced as needed.
  bool restructured = false;
  std::vector<std::string> order;
  std::map<std::string, const ui::Control*> controls;
  for (const auto& c : form.controls()) {
    if (c->kind() == ui::Kind::Timer)
      continue;
    const std::string key = c->key();
    order.push_back(key);
    controls[key] = c.get();
    Item& item = items_[key];
    if (item.widget && (item.kind != c->kind() || item.multiLine != c->multiLine())) {
      discard(item);
    }
    if (!item.widget) {
      item = Item{};
      item.name = c->name();
      item.index = c->index();
      item.kind = c->kind();
      item.multiLine = c->multiLine();
      item.widget = createWidget(*c, key);
      restructured = true;
    }
  }
  for (auto it = items_.begin(); it != items_.end();) {
    if (!controls.contains(it->first)) {
      discard(it->second);
      it = items_.erase(it);
      restructured = true;
    } else {
      ++it;
    }
  }
  if (order != order_)
    restructured = true;
  order_ = std::move(order);

  // A control whose container is a picture box lives inside it, at positions relative to it.
  // A container that lies (through its own containers) inside the control is ignored.
  auto insideOf = [&](const ui::Control& c) -> QWidget* {
    if (c.container().empty())
      return this;
    auto box = items_.find(c.container());
    if (box == items_.end() || box->second.kind != ui::Kind::PictureBox || !box->second.widget) {
      return this;
    }
    std::string up = c.container();
    for (std::size_t depth = 0; !up.empty(); ++depth) {
      auto it = controls.find(up);
      if (up == c.key() || depth > controls.size())
        return this;
      if (it == controls.end())
        break;
      up = it->second->container();
    }
    return box->second.widget;
  };
  std::map<std::string, QWidget*> parents;
  for (const std::string& key : order_)
    parents[key] = insideOf(*controls[key]);
  // Widgets that move come out to the window first, so that no step nests a widget in its
  // own child.
  for (const std::string& key : order_) {
    QWidget* w = items_[key].widget;
    if (w->parentWidget() != parents[key] && w->parentWidget() != this) {
      w->setParent(this);
      restructured = true;
    }
  }
  for (const std::string& key : order_) {
    QWidget* w = items_[key].widget;
    if (w->parentWidget() != parents[key]) {
      w->setParent(parents[key]);
      restructured = true;
    }
  }
  // The chosen answer's oval and the parts of its row.
  const Answers answers = findAnswers(form);
  std::set<std::string> selected;
  for (const auto& [ovalKey, answer] : answers.options) {
    if (controls.at(ovalKey)->value() != 0)
      selected.insert(ovalKey);
  }
  for (const auto& [part, ovalKey] : answers.partOf) {
    if (selected.contains(ovalKey))
      selected.insert(part);
  }
  for (const std::string& key : order_) {
    const ui::Control& c = *controls[key];
    // The colour of the surface the control lies on: its picture box, or the form.
    ui::Colour surface = ui::kButtonFace;
    if (items_[key].widget->parentWidget() != this)
      surface = controls[c.container()]->backColour();
    syncControl(items_[key], c, surface, answers, selected.contains(key));
  }
  if (restructured)
    restack();
  syncAnswers(answers, selected);
  syncReach(controls, restructured, answers);

  if (drawing_ != form.drawing()) {
    drawing_ = form.drawing();
    update();
  }
  syncCharts(*this, form);
  syncing_ = false;
}

void FormWindow::syncControl(Item& item, const ui::Control& c, ui::Colour surface,
                             const Answers& answers, bool selected) {
  QWidget* w = item.widget;
  const QSignalBlocker block(w);
  QRect geometry = toPixels(c.left(), c.top(), c.width(), c.height(), zoom_);
  // A control inside a picture box is placed within it; the others within the screen's area.
  if (w->parentWidget() == this)
    geometry.translate(origin_);
  if (w->geometry() != geometry)
    w->setGeometry(geometry);
  if (w->isEnabled() != c.enabled())
    w->setEnabled(c.enabled());
  const QString tip = displayText(c.toolTip());
  if (w->toolTip() != tip) {
    w->setToolTip(tip);
    if (!item.fresh && c.role() == ui::Role::Countdown) {
      // The countdown's description follows its time on every tick and is read only when
      // asked; a change of its tip (the warning of the last minutes) is announced, once.
      QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&changed);
    }
  }

  const bool coloursChanged = item.fresh || item.back != c.backColour() ||
                              item.fore != c.foreColour() || item.selected != selected;
  item.back = c.backColour();
  item.fore = c.foreColour();
  item.selected = selected;
  const bool answerPart = answers.partOf.contains(c.key());
  QFont font = fontOf(c, zoom_);
  if (c.kind() == ui::Kind::Button)
    font.setStrikeOut(false); // the button crosses its caption out itself
  const bool fontChanged = item.fresh || !(item.font == font);
  if (fontChanged) {
    item.font = font;
    w->setFont(font);
  }
  // Converted only when the bytes changed: a passage is long, and syncs are many.
  const bool textChanged = item.fresh || item.caption != c.caption();
  if (item.caption != c.caption() || item.text.isNull()) {
    item.caption = c.caption();
    item.text = displayText(c.caption());
  }
  const QString& text = item.text;

  switch (c.kind()) {
  case ui::Kind::Label: {
    auto* label = static_cast<LabelWidget*>(w);
    if (textChanged)
      label->setText(text);
    const int underlineFrom = shownIndex(c.caption(), c.underlineStart());
    label->setUnderlined(underlineFrom,
                         shownIndex(c.caption(), c.underlineStart() + c.underlineLength()) -
                             underlineFrom);
    label->setTabStop(tabStopPixels(zoom_));
    if (coloursChanged) {
      setColours(w, QPalette::Window, QPalette::WindowText, c.backColour(), c.foreColour());
      if (selected) {
        QPalette p = w->palette();
        p.setColor(QPalette::Active, QPalette::WindowText, selectedRowTextColour());
        p.setColor(QPalette::Inactive, QPalette::WindowText, selectedRowTextColour());
        w->setPalette(p);
      }
    }
    // A label in the colour of its surface looks the same whether it paints its background or
    // not; not painting it keeps what is drawn on the form (the figures), and the row of a
    // chosen answer, visible around it.
    const bool opaque = c.backColour() != surface && !answerPart;
    if (label->autoFillBackground() != opaque)
      label->setAutoFillBackground(opaque);
    if (static_cast<bool>(c.onClick) != (label->cursor().shape() == Qt::PointingHandCursor)) {
      if (c.onClick) {
        label->setCursor(Qt::PointingHandCursor);
      } else {
        label->unsetCursor();
      }
    }
    break;
  }
  case ui::Kind::TextBox: {
    // The text of an answer is read and clicked, not typed in: it lies on the form (or on the
    // row of the chosen answer) without a frame. So does a box too small to show a line, there
    // only to hold the focus.
    const bool tiny = tooLowForALine(geometry.height(), font);
    auto* textBox = qobject_cast<TextBoxWidget*>(w);
    const bool plain = answerPart || tiny;
    auto* lineBox = qobject_cast<QLineEdit*>(w);
    const bool wasPlain = textBox ? textBox->plain() : (lineBox && !lineBox->hasFrame());
    const bool plainChanged = item.fresh || wasPlain != plain;
    if (textBox)
      textBox->setPlain(plain);
    if (coloursChanged || plainChanged) {
      setColours(w, QPalette::Base, QPalette::Text, c.backColour(), c.foreColour());
      QPalette p = w->palette();
      // The frame is drawn in the window text colour: a soft grey line.
      p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Mid));
      for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (plain)
          p.setColor(group, QPalette::Base, Qt::transparent);
        // A box too small for a line would show a speck of its text.
        if (tiny)
          p.setColor(group, QPalette::Text, Qt::transparent);
      }
      if (selected) {
        p.setColor(QPalette::Active, QPalette::Text, selectedRowTextColour());
        p.setColor(QPalette::Inactive, QPalette::Text, selectedRowTextColour());
      }
      w->setPalette(p);
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
      // Read-only texts show no caret: the keys scroll them instead of moving an invisible
      // cursor line by line, and the mouse still selects. An answer's text only takes clicks.
      const Qt::TextInteractionFlags interaction =
          plain ? Qt::NoTextInteraction : Qt::TextSelectableByMouse;
      if (box->textInteractionFlags() != interaction) {
        box->setTextInteractionFlags(interaction);
        box->setCursorWidth(0);
        if (plain && c.onClick) {
          box->viewport()->setCursor(Qt::PointingHandCursor);
        } else if (plain) {
          box->viewport()->setCursor(Qt::ArrowCursor);
        } else {
          box->viewport()->unsetCursor();
        }
      }
      if (box->tabStopDistance() != tabStopPixels(zoom_))
        box->setTabStopDistance(tabStopPixels(zoom_));
      if (item.fresh) {
        // The scroll bar's width follows the zoom of the window (see the style).
        QEvent restyle(QEvent::StyleChange);
        QCoreApplication::sendEvent(box, &restyle);
      }
      if (textChanged) {
        box->setPlainText(text);
        item.selStart = -1;
      }
      // The part of a text the model marks underlined (a sentence's part in the review).
      const int underlineFrom = shownIndex(c.caption(), c.underlineStart());
      const QPoint underline(
          underlineFrom,
          c.underlineLength() > 0
              ? shownIndex(c.caption(), c.underlineStart() + c.underlineLength()) - underlineFrom
              : 0);
      if (textChanged || box->property("korvatUnderline").toPoint() != underline) {
        box->setProperty("korvatUnderline", underline);
        QTextCursor all(box->document());
        all.select(QTextCursor::Document);
        QTextCharFormat plainFormat;
        plainFormat.setFontUnderline(false);
        all.mergeCharFormat(plainFormat);
        if (underline.y() > 0) {
          QTextCursor part(box->document());
          part.setPosition(std::clamp(underline.x(), 0, box->document()->characterCount() - 1));
          part.setPosition(
              std::clamp(underline.x() + underline.y(), 0, box->document()->characterCount() - 1),
              QTextCursor::KeepAnchor);
          QTextCharFormat underlined;
          underlined.setFontUnderline(true);
          part.mergeCharFormat(underlined);
        }
      }
      if (item.selStart != c.selStart()) {
        item.selStart = c.selStart();
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(
            std::clamp(c.selStart(), 0, static_cast<int>(box->document()->characterCount()) - 1));
        box->setTextCursor(cursor);
      }
      box->setMouseTracking(static_cast<bool>(c.onMouseMove));
      box->viewport()->setMouseTracking(static_cast<bool>(c.onMouseMove));
      // A scroll bar in a box of a line or two would hide the text it is there to show; such
      // a box still scrolls with the wheel and the keys.
      const bool roomy = geometry.height() >= 3 * QFontMetrics(box->font()).height() + 4;
      box->setVerticalScrollBarPolicy(roomy ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      // A box of a line or two needs every pixel; a larger one reads better with a margin.
      const qreal margin = std::round((roomy ? 4 : 1) * zoom_);
      if (box->document()->documentMargin() != margin)
        box->document()->setDocumentMargin(margin);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      if (line->hasFrame() == plain)
        line->setFrame(!plain);
      if (textChanged) {
        line->setText(singleLineText(c.caption()));
        item.selStart = -1;
      }
      if (item.selStart != c.selStart()) {
        item.selStart = c.selStart();
        line->setCursorPosition(std::clamp(c.selStart(), 0, static_cast<int>(line->text().size())));
      }
      line->setMouseTracking(static_cast<bool>(c.onMouseMove));
    }
    break;
  }
  case ui::Kind::Button: {
    auto* button = static_cast<ButtonWidget*>(w);
    if (textChanged)
      button->setText(text);
    if (coloursChanged)
      setColours(w, QPalette::Button, QPalette::ButtonText, c.backColour(), c.foreColour());
    button->setReady(c.ready());
    button->setStruck(c.strikethrough());
    break;
  }
  case ui::Kind::OptionButton: {
    auto* option = static_cast<OptionWidget*>(w);
    if (textChanged)
      option->setText(text);
    if (coloursChanged)
      setColours(w, QPalette::Window, QPalette::WindowText, c.backColour(), c.foreColour());
    // An answer's oval lies on its row, which shows whether it is chosen.
    const bool onRow = answers.options.contains(c.key());
    if (option->autoFillBackground() == onRow)
      option->setAutoFillBackground(!onRow);
    if (option->isChecked() != (c.value() != 0))
      option->setChecked(c.value() != 0);
    break;
  }
  case ui::Kind::PictureBox:
  case ui::Kind::Image: {
    auto* picture = static_cast<PictureWidget*>(w);
    if (coloursChanged && c.kind() == ui::Kind::PictureBox) {
      setColours(w, QPalette::Window, QPalette::WindowText, c.backColour(), c.foreColour());
    }
    picture->setPicture(c.picture());
    picture->setWord(singleLineText(c.caption()));
    picture->setBorder(c.kind() == ui::Kind::PictureBox && c.border() != 0);
    picture->setClickable(static_cast<bool>(c.onClick));
    break;
  }
  case ui::Kind::Shape:
    if (coloursChanged)
      setColours(w, QPalette::Window, QPalette::WindowText, c.backColour(), c.foreColour());
    break;
  case ui::Kind::ScrollBar: {
    auto* bar = static_cast<QScrollBar*>(w);
    const Qt::Orientation orientation = c.height() >= c.width() ? Qt::Vertical : Qt::Horizontal;
    if (bar->orientation() != orientation)
      bar->setOrientation(orientation);
    const int max = std::max(0, c.max());
    if (bar->maximum() != max || bar->minimum() != 0)
      bar->setRange(0, max);
    if (bar->value() != c.value())
      bar->setValue(c.value());
    break;
  }
  case ui::Kind::Timer:
    break;
  }
  if (c.kind() != ui::Kind::TextBox)
    w->setMouseTracking(static_cast<bool>(c.onMouseMove));
  // Shown last, so that a control appears with its final text and geometry.
  if (w->isHidden() == c.visible()) {
    w->setHidden(!c.visible());
    // A notice that comes into view is read once, without taking the focus.
    if (c.visible() && c.alert()) {
      QAccessibleEvent shown(w, QAccessible::Alert);
      QAccessible::updateAccessibility(&shown);
    }
  }
  item.fresh = false;
}

void FormWindow::syncAnswers(const Answers& answers, const std::set<std::string>& selected) {
  std::map<QWidget*, std::vector<QRect>> rows;
  for (const auto& [ovalKey, answer] : answers.options) {
    auto* oval = qobject_cast<OptionWidget*>(items_[ovalKey].widget.data());
    if (!oval)
      continue;
    QWidget* text = answer.textKey.empty() ? nullptr : items_[answer.textKey].widget.data();
    // The letter goes into an oval too narrow to show a caption of its own.
    const int captionRoom = oval->width() - oval->height() - 4;
    const bool captionShown =
        !oval->text().isEmpty() &&
        QFontMetrics(oval->font()).horizontalAdvance(spokenText(oval->text())) <= captionRoom;
    oval->setLetter(captionShown ? QChar() : QChar::fromLatin1(answer.letter));
    if (!text || text->parentWidget() != oval->parentWidget()) {
      oval->setOvalCentre(-1);
      continue;
    }
    // The oval stands level with the first line of its text.
    int firstLine = text->y() + QFontMetrics(text->font()).height() / 2;
    if (auto* box = qobject_cast<QPlainTextEdit*>(text))
      firstLine += box->viewport()->y() + static_cast<int>(box->document()->documentMargin());
    oval->setOvalCentre(firstLine - oval->y());
    if (!selected.contains(ovalKey))
      continue;
    // The row: from the oval to the end of the text's box, as high as its lines (a box may
    // be taller than its one line), a little padding round it that stays clear of the rows
    // above and below.
    const int padX = std::max(2, toPixels(45, zoom_));
    const int padY = std::max(1, toPixels(30, zoom_));
    int linesHeight = text->height();
    if (auto* label = qobject_cast<LabelWidget*>(text)) {
      linesHeight = label->textHeight();
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(text)) {
      const int margin = static_cast<int>(box->document()->documentMargin());
      linesHeight = box->viewport()->y() + 2 * margin +
                    LabelText(box->toPlainText(), box->font(),
                              box->viewport()->width() - 2 * margin, tabStopPixels(zoom_))
                        .height();
    }
    QRect row = oval->geometry().united(text->geometry());
    row.setTop(std::min(text->y(), oval->y() + oval->ovalRect().top()));
    row.setBottom(std::max(text->y() + std::min(linesHeight, text->height()) - 1,
                           oval->y() + oval->ovalRect().bottom()));
    rows[oval->parentWidget()].push_back(row.adjusted(-padX, -padY, padX, padY));
  }
  for (auto& [key, item] : items_) {
    if (auto* picture = qobject_cast<PictureWidget*>(item.widget.data()))
      picture->setHighlights(rows[picture], selectedRowColour());
  }
  if (rows[this] != highlights_) {
    highlights_ = rows[this];
    update();
  }
}

std::vector<QRect> FormWindow::highlights() const {
  std::vector<QRect> all = highlights_;
  for (const auto& [key, item] : items_) {
    if (auto* picture = qobject_cast<PictureWidget*>(item.widget.data())) {
      for (const QRect& r : picture->highlights())
        all.push_back(r.translated(picture->mapTo(this, QPoint(0, 0))));
    }
  }
  return all;
}

void FormWindow::setZoom(qreal zoom) {
  if (zoom == zoom_)
    return;
  zoom_ = zoom;
  setProperty(kZoomProperty, zoom);
  // Every widget takes its geometry, font and frame anew at the next sync.
  for (auto& [key, item] : items_)
    item.fresh = true;
  update();
}

void FormWindow::syncReach(const std::map<std::string, const ui::Control*>& controls,
                           bool restructured, const Answers& answers) {
  const QString title = windowTitle();
  std::vector<std::pair<QPoint, std::string>> stops;
  for (const std::string& key : order_) {
    QWidget* w = items_[key].widget;
    const ui::Control& c = *controls.at(key);
    const bool answerPart = answers.partOf.contains(key);
    if (c.kind() == ui::Kind::Label) {
      // A label the candidate clicks is a link, unless it is part of an answer or shows no
      // text (the strip between an oval and its text).
      const bool showsText = !spokenText(items_[key].text).isEmpty();
      static_cast<LabelWidget*>(w)->setLink(c.onClick && !answerPart && showsText);
    } else if (c.kind() == ui::Kind::TextBox) {
      // A text whose screen hands the focus on as soon as it gets it would trap the Tab key
      // there; the text of an answer is reached through its oval. A click still focuses both.
      const Qt::FocusPolicy policy = c.onGotFocus || answerPart ? Qt::ClickFocus : Qt::WheelFocus;
      if (w->focusPolicy() != policy)
        w->setFocusPolicy(policy);
    }
    const bool tiny = tooLowForALine(w->height(), w->font());
    const QString name = accessibleNameOf(c, answers, title, tiny);
    if (w->accessibleName() != name)
      w->setAccessibleName(name);
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
      stops.emplace_back(w->mapTo(this, QPoint(0, 0)), key);
  }

  // The Tab key follows the screen: rows from the top, each row from the left.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first.y() < b.first.y(); });
  for (auto row = stops.begin(); row != stops.end();) {
    auto end = row;
    while (end != stops.end() && end->first.y() - row->first.y() <= kRowSlack)
      ++end;
    std::stable_sort(row, end,
                     [](const auto& a, const auto& b) { return a.first.x() < b.first.x(); });
    row = end;
  }
  std::vector<std::string> order;
  order.reserve(stops.size());
  for (const auto& stop : stops)
    order.push_back(stop.second);
  if (!restructured && order == tabOrder_)
    return;
  tabOrder_ = std::move(order);
  for (std::size_t i = 1; i < tabOrder_.size(); ++i)
    QWidget::setTabOrder(items_[tabOrder_[i - 1]].widget, items_[tabOrder_[i]].widget);
}

void FormWindow::restack() {
  // A control created later lies over the ones created before it (the screens add the
  // decoration first and the picture buttons on it after). Only the widgets from the first one
  // out of place are raised: each raise costs Qt time in step with the widget's siblings, and
  // a screen may hold thousands of them (the summary's review links), mostly in place already.
  std::map<const QWidget*, std::vector<QWidget*>> wanted; // each parent's children, bottom up
  for (const std::string& key : order_) {
    if (QWidget* w = items_[key].widget)
      wanted[w->parentWidget()].push_back(w);
  }
  for (auto& [parent, children] : wanted) {
    const std::set<const QObject*> ours(children.begin(), children.end());
    std::size_t inPlace = 0;
    for (const QObject* child : parent->children()) {
      if (inPlace == children.size())
        break;
      if (child == children[inPlace])
        ++inPlace;
      else if (ours.contains(child))
        break; // a later control lies below this one
    }
    for (std::size_t i = inPlace; i < children.size(); ++i)
      children[i]->raise();
  }
}

bool FormWindow::insideControl(const QWidget* widget) const {
  if (!widget || owners_.contains(widget))
    return false;
  for (const QWidget* up = widget->parentWidget(); up && up != this; up = up->parentWidget()) {
    if (owners_.contains(up))
      return true;
  }
  return false;
}

void FormWindow::syncFocus(const ui::Form& form) {
  const ui::Control* focus = form.focus();
  const std::string want = focus ? focus->key() : std::string();
  QWidget* widget = widgetFor(want);
  modelFocusHeld_ = widget && widget->isVisibleTo(this) && widget->isEnabled() &&
                    widget->focusPolicy() != Qt::NoFocus;
  // A widget the window put inside a control (a chart's table) has no control of its own in
  // the model: it keeps the focus the keyboard gave it until the model moves the focus.
  const bool modelMoved = want != syncedFocus_;
  syncedFocus_ = want;
  if (!modelMoved && insideControl(focusWidget()))
    return;
  // A widget keeps the focus when it is hidden or disabled outside the active window; it is
  // cleared below like any other that cannot hold it.
  if (want == focusKey() && (modelFocusHeld_ || want.empty()))
    return;
  syncing_ = true;
  if (modelFocusHeld_) {
    widget->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* current = focusWidget()) {
    // The model's focus is on a control that cannot hold it here; no other control keeps it,
    // so that a later click on that control is a new GotFocus.
    current->clearFocus();
  }
  syncing_ = false;
}

void FormWindow::emitEvent(const std::string& key, ControlEvent event, int argument) {
  if (!sink_ || syncing_)
    return;
  auto it = items_.find(key);
  if (it == items_.end())
    return;
  // Copies: the sink may resync this window, which can discard the item.
  const std::string form = formName_;
  const std::string name = it->second.name;
  const int index = it->second.index;
  sink_->controlEvent(form, name, index, event, argument);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  auto owner = owners_.find(watched);
  if (owner == owners_.end())
    return QWidget::eventFilter(watched, event);
  const std::string key = owner->second;
  auto item = items_.find(key);
  if (item == items_.end())
    return false;
  const ui::Kind kind = item->second.kind;
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton)
      emitEvent(key, ControlEvent::MouseDown);
    return inert(kind);
  }
  case QEvent::MouseButtonRelease: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* target = static_cast<QWidget*>(watched);
    if (mouse->button() == Qt::LeftButton && clickedByRelease(kind) &&
        target->rect().contains(mouse->position().toPoint())) {
      emitEvent(key, ControlEvent::Click);
    }
    return inert(kind);
  }
  case QEvent::MouseButtonDblClick:
    return inert(kind);
  case QEvent::MouseMove:
    emitEvent(key, ControlEvent::MouseMove);
    return inert(kind);
  case QEvent::FocusIn: {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // When the window comes up (or back, after a message box) and no control of the screen
    // holds the focus, the window system gives it to the first control in Tab order; that
    // control has the focus then, as on the desktop the screens were designed for.
    const bool first = reason == Qt::ActiveWindowFocusReason && !modelFocusHeld_;
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason || first) {
      emitEvent(key, ControlEvent::GotFocus);
    }
    return false;
  }
  case QEvent::KeyPress: {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    auto* target = static_cast<QWidget*>(watched);
    if (const auto zoomKey = zoomKeyOf(*keyEvent)) {
      if (zoomHandler_)
        zoomHandler_(*zoomKey);
      return true;
    }
    if (activationKey(*keyEvent) && target->hasFocus() &&
        (kind == ui::Kind::Label || kind == ui::Kind::Image || kind == ui::Kind::PictureBox)) {
      emitEvent(key, ControlEvent::Click);
      return true;
    }
    if (kind == ui::Kind::Button && activationKey(*keyEvent) && keyEvent->key() != Qt::Key_Space &&
        target->hasFocus()) {
      static_cast<QAbstractButton*>(target)->click();
      return true;
    }
    const QString text = keyEvent->text();
    if (!text.isEmpty()) {
      bool exact = true;
      const std::string bytes = data::utf8ToCp1252(text.left(1).toStdString(), &exact);
      if (!bytes.empty() && exact) {
        emitEvent(key, ControlEvent::KeyPress, static_cast<unsigned char>(bytes[0]));
      }
    }
    return false;
  }
  default:
    return false;
  }
}

void FormWindow::paintEvent(QPaintEvent*) {
  QWidget* focused = QApplication::focusWidget();
  const bool ring = focused && focused != this && isAncestorOf(focused) && focused->isVisible();
  if (drawing_.empty() && highlights_.empty() && !ring)
    return;
  QPainter p(this);
  if (ring) {
    // Every control the keyboard is on gets a ring of its own, 2 pixels wide (more at a larger
    // zoom), just outside it and in the text colour, which stands well clear of the window's
    // grey whatever the control's own style draws.
    const int width = std::max(2, static_cast<int>(std::lround(2 * zoom_)));
    const QRect r(focused->mapTo(this, QPoint(0, 0)), focused->size());
    p.setPen(QPen(palette().color(QPalette::WindowText), width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(-width, -width, width - 1, width - 1));
  }
  for (const QRect& r : highlights_)
    p.fillRect(r, selectedRowColour());
  p.setRenderHint(QPainter::Antialiasing);
  // Lines a whole number of device pixels wide laid on device pixel rows and columns, so that
  // a figure stays crisp at any scale factor and zoom, 1.5 as well as 1 and 2.
  const qreal ratio = std::max<qreal>(1, p.deviceTransform().m11());
  const qreal deviceWidth = std::max<qreal>(1, std::round(ratio * zoom_));
  p.setPen(QPen(palette().color(QPalette::WindowText), deviceWidth / ratio));
  p.setBrush(Qt::NoBrush);
  const double scale = zoom_ / kTwipsPerPixel;
  p.translate(origin_);
  auto px = [&](int twips) {
    return (std::floor(static_cast<double>(twips) * scale * ratio) + deviceWidth / 2) / ratio;
  };
  for (const ui::Shape& s : drawing_) {
    switch (s.type) {
    case ui::Shape::Type::Line:
      p.drawLine(QPointF(px(s.x1), px(s.y1)), QPointF(px(s.x2), px(s.y2)));
      break;
    case ui::Shape::Type::Circle: {
      const double r = static_cast<double>(s.x2) * scale;
      p.drawEllipse(QPointF(px(s.x1), px(s.y1)), r, r);
      break;
    }
    }
  }
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  if (const auto zoomKey = zoomKeyOf(*event)) {
    if (zoomHandler_)
      zoomHandler_(*zoomKey);
    return;
  }
  const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
  if (!page || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    QWidget::keyPressEvent(event);
    return;
  }
  // The focus did not use the key: it scrolls the first text box the screen made that can
  // scroll (a passage or the directions, which the screens never let hold the focus).
  for (const std::string& key : order_) {
    auto* box = qobject_cast<QPlainTextEdit*>(items_[key].widget.data());
    if (!box || !box->isVisible() || box->verticalScrollBar()->maximum() <= 0)
      continue;
    box->verticalScrollBar()->triggerAction(event->key() == Qt::Key_PageUp
                                                ? QAbstractSlider::SliderPageStepSub
                                                : QAbstractSlider::SliderPageStepAdd);
    return;
  }
  QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (!sink_) {
    event->accept();
    return;
  }
  // The screen decides; the window goes away only when the model hides or unloads it.
  event->ignore();
  const std::string form = formName_;
  sink_->closeRequested(form);
}

} // namespace front
