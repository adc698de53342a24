// What assistive technology (a screen reader, say) is told about the controls of a screen:
// a name and a role for each, derived from the control model as it is shown. The answer ovals,
// which show no text, are named by their letter and the text beside them; captions are read
// without their accelerator marks; the countdown of a section is read when asked, never
// announced on its own.
#pragma once

#include "front/qt/answers.h"
#include "ui/control.h"

#include <QString>

class QWidget;

namespace front {

/// The accessible name of the countdown; its time is the description, read on demand.
inline constexpr const char* kCountdownAccessibleName = "Time left";

/// Makes assistive technology use this front end's interfaces for its own control widgets
/// (labels, pictures, shapes). Safe to call more than once.
void installAccessibility();

/// Drops the interface assistive technology may have been given for `widget` while it was
/// being built (a plain one, before its own class existed), so that the next query gets the
/// widget's own.
void renewAccessible(QWidget* widget);

/// A caption as it is read out: accelerator marks removed ("E&xit" reads "Exit", "&&" reads
/// "&"), line breaks and runs of blanks as one blank, no blanks at the ends.
QString spokenText(const QString& caption);

/// The accessible name of control `c` on a screen whose answers are `answers`: the name the
/// screen gives it where it gives one; otherwise an answer oval
/// "Answer C: 12"; a button, option or link its caption read out; an Image its word; the text
/// of an answer "Answer C"; the countdown "Time left"; another text box its first line, or
/// `screenTitle` when `tiny` (a box too small to show a line, there only to hold the focus).
/// Empty for decoration (a shape, an empty label, a picture box without a tool tip).
QString accessibleNameOf(const ui::Control& c, const Answers& answers, const QString& screenTitle,
                         bool tiny);

} // namespace front
