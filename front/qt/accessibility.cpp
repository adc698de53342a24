#include "front/qt/accessibility.h"

#include "front/qt/control_widgets.h"
#include "front/qt/look.h"
#include "front/qt/pictures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRegularExpression>

namespace front {

namespace {

// The interface of a label, picture or shape of a screen. Everything is read from the widget
// when asked, so nothing has to be announced when the countdown moves on.
class ControlAccessible : public QAccessibleWidget {
public:
  explicit ControlAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

  QAccessible::Role role() const override {
    if (const auto* label = qobject_cast<const LabelWidget*>(widget()))
      return label->link() ? QAccessible::Link : QAccessible::StaticText;
    if (const auto* picture = qobject_cast<const PictureWidget*>(widget())) {
      if (picture->clickable())
        return QAccessible::Button;
      return picture->box() ? QAccessible::Pane : QAccessible::Graphic;
    }
    return QAccessible::Border;
  }

  QString text(QAccessible::Text t) const override {
    const auto* label = qobject_cast<const LabelWidget*>(widget());
    switch (t) {
    case QAccessible::Name: {
      const QString name = widget()->accessibleName();
      if (name.isEmpty() && label)
        return spokenText(label->text());
      return name;
    }
    case QAccessible::Description:
      // The time, and while the section's last minutes run, the warning the tip gives.
      if (label && label->countdown()) {
        const QString tip = label->toolTip();
        return tip.isEmpty() ? label->text() : label->text() + QStringLiteral(". ") + tip;
      }
      return QAccessibleWidget::text(t);
    default:
      return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (const auto* label = qobject_cast<const LabelWidget*>(widget()))
      s.linked = label->link();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (activator())
      names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      if (const std::function<void()> activate = activator()) {
        activate();
        return;
      }
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() && activator())
      return {QStringLiteral("Return"), QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

private:
  // A copy: the click may remove the control and its widget.
  std::function<void()> activator() const {
    if (const auto* label = qobject_cast<const LabelWidget*>(widget()))
      return label->link() && label->isEnabled() ? label->activate : nullptr;
    if (const auto* picture = qobject_cast<const PictureWidget*>(widget()))
      return picture->clickable() && picture->isEnabled() ? picture->activate : nullptr;
    return nullptr;
  }
};

// An answer oval. Qt reads an option button that is not exclusive by itself as a check box;
// the screens keep the exclusivity in the model, so the oval says what it is here.
class OptionAccessible : public QAccessibleWidget {
public:
  explicit OptionAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::RadioButton) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? spokenText(option()->text()) : name;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = option()->isChecked();
    return s;
  }

  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      if (option()->isEnabled())
        option()->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction())
      return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

private:
  OptionWidget* option() const { return static_cast<OptionWidget*>(widget()); }
};

QAccessibleInterface* controlInterfaces(const QString& className, QObject* object) {
  // Only the classes' own names: a plain QLabel (of a message box, say) keeps Qt's interface.
  if (!object || !object->isWidgetType())
    return nullptr;
  if (className == QLatin1String(LabelWidget::staticMetaObject.className()) ||
      className == QLatin1String(PictureWidget::staticMetaObject.className()) ||
      className == QLatin1String(ShapeWidget::staticMetaObject.className())) {
    return new ControlAccessible(static_cast<QWidget*>(object));
  }
  if (className == QLatin1String(OptionWidget::staticMetaObject.className()))
    return new OptionAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

QString firstLine(const QString& text) {
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString spoken = spokenText(line);
    if (!spoken.isEmpty())
      return spoken;
  }
  return {};
}

// The bytes of the first line of a text that holds more than blanks (a long passage need not
// be converted whole to find it).
std::string_view firstLineBytes(std::string_view bytes) {
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", from);
    if (end == std::string_view::npos)
      end = bytes.size();
    const std::string_view line = bytes.substr(from, end - from);
    if (line.find_first_not_of(" \t") != std::string_view::npos)
      return line;
    from = end + 1;
  }
  return {};
}

QString shortened(const QString& text) {
  constexpr qsizetype kLongest = 80;
  if (text.size() <= kLongest)
    return text;
  qsizetype cut = text.lastIndexOf(QLatin1Char(' '), kLongest);
  if (cut < kLongest / 2)
    cut = kLongest;
  return text.left(cut) + QChar(0x2026);
}

QString letterName(char letter) {
  return QStringLiteral("Answer ") + QLatin1Char(letter);
}

} // namespace

void installAccessibility() {
  // Installing the same factory twice is a no-op.
  QAccessible::installFactory(controlInterfaces);
}

void renewAccessible(QWidget* widget) {
  const bool ours = qobject_cast<LabelWidget*>(widget) || qobject_cast<PictureWidget*>(widget) ||
                    qobject_cast<ShapeWidget*>(widget) || qobject_cast<OptionWidget*>(widget);
  if (!ours)
    return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface && !dynamic_cast<ControlAccessible*>(iface) && !dynamic_cast<OptionAccessible*>(iface))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

QString spokenText(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
      ++i; // the marked letter (or the second & of "&&") is kept
    }
    out += caption[i];
  }
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  out.replace(blanks, QStringLiteral(" "));
  return out.trimmed();
}

QString accessibleNameOf(const ui::Control& c, const Answers& answers, const QString& screenTitle,
                         bool tiny) {
  const std::string key = c.key();
  if (!c.accessibleName().empty())
    return spokenText(displayText(c.accessibleName()));
  const QString caption = spokenText(singleLineText(c.caption()));
  switch (c.kind()) {
  case ui::Kind::OptionButton: {
    auto it = answers.options.find(key);
    if (it == answers.options.end())
      return caption;
    const QString text = spokenText(singleLineText(it->second.text));
    if (text.isEmpty())
      return letterName(it->second.letter);
    return letterName(it->second.letter) + QStringLiteral(": ") + text;
  }
  case ui::Kind::Label:
  case ui::Kind::TextBox: {
    if (c.role() == ui::Role::Countdown)
      return QString::fromLatin1(kCountdownAccessibleName);
    auto part = answers.partOf.find(key);
    if (part != answers.partOf.end()) {
      // A label that is the text of an answer reads as that text; a box or an empty click
      // strip beside the oval reads as the answer it belongs to.
      if (c.kind() == ui::Kind::Label && !caption.isEmpty())
        return caption;
      auto option = answers.options.find(part->second);
      if (option != answers.options.end())
        return letterName(option->second.letter);
    }
    if (c.kind() == ui::Kind::Label)
      return caption.isEmpty() ? spokenText(displayText(c.toolTip())) : caption;
    if (tiny)
      return spokenText(screenTitle);
    return shortened(firstLine(displayText(firstLineBytes(c.caption()))));
  }
  case ui::Kind::Button:
    return caption.isEmpty() ? spokenText(displayText(c.toolTip())) : caption;
  case ui::Kind::Image:
    return caption.isEmpty() ? pictureWord(c.picture()) : caption;
  case ui::Kind::PictureBox:
    return spokenText(displayText(c.toolTip()));
  case ui::Kind::ScrollBar:
    return c.toolTip().empty() ? QStringLiteral("Scroll") : spokenText(displayText(c.toolTip()));
  case ui::Kind::Shape:
  case ui::Kind::Timer:
    return {};
  }
  return {};
}

} // namespace front
