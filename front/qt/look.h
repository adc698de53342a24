// front/qt/: the Qt 6 Widgets front end. It renders the control model of ui/ and feeds the
// candidate's events back into it; it decides nothing the screens decide.
//
// look.h             twips to pixels, colours, fonts and texts as Qt shows them
// zoom.h             the one factor every screen is drawn at, and its keys
// text_layout.h      how a label's text is laid out, for measuring and drawing alike
// pictures.h         the pictures of Image controls, drawn in code
// control_widgets.h  widgets for pictures, shapes and option buttons
// form_window.h      one top-level window per screen, its widgets synced from the model
// chart_view.h       a screen's charts (Qt Charts) and their tables, in their picture boxes
// renderer.h         every window of the program, the one-second tick, the event dispatch
// qt_platform.h      the ui::Platform on a desktop (message boxes, text measurement, clock)
// app_folder.h       which folder holds the candidate's files
// shot.cpp           the PNG renderer behind korvat-drive's `shot`
// main.cpp           the program `korvat`
#pragma once

#include "ui/control.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>
#include <string_view>

class QApplication;

namespace front {

/// Twips per logical pixel: the screens are laid out for 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

/// Twips to logical pixels at zoom `zoom` (1 is 100%), rounded to the nearest pixel.
int toPixels(int twips, qreal zoom = 1);
/// A rectangle in twips as logical pixels at zoom `zoom`; edges are rounded, so controls that
/// meet in twips meet on screen.
QRect toPixels(int left, int top, int width, int height, qreal zoom = 1);

/// The distance between tab stops in the texts of labels and boxes, in logical pixels.
qreal tabStopPixels(qreal zoom);

/// The colour a control model colour stands for: plain colours as they are, system colours
/// from the palette.
QColor colourOf(ui::Colour colour, const QPalette& palette);

/// `families` without those this computer lacks, in their order; all of them when it has none
/// of them (Qt's own fallback chooses then). A family that is not installed would cost Qt a
/// search of its fallbacks for every font that names it first, a good part of a start.
QStringList availableFamilies(const QStringList& families);

/// The font of a control at zoom `zoom`: its face (or the default face), size, bold,
/// underline and strikethrough. Sizes are set in pixels so that text keeps its proportion to
/// the twips layout whatever the desktop's font resolution.
QFont fontOf(const ui::Control& control, qreal zoom = 1);

/// The colours of the chosen answer's row: a fill that stands out from the window by at least
/// 3:1 and text on it readable at 4.5:1 or more (WCAG 2 AA).
QColor selectedRowColour();
QColor selectedRowTextColour();
/// The ring round a button the screen marks as the next to press (light yellow): it stands out
/// from the window and from the button by at least 3:1.
QColor readyRingColour();
/// The contrast ratio of two colours as WCAG 2 defines it, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

/// Text as the screens hold it (Windows-1252 bytes, CR LF line ends) for a multi-line widget.
QString displayText(std::string_view bytes);
/// The same text for a single-line widget: line breaks become blanks.
QString singleLineText(std::string_view bytes);

/// The style and palette the program is drawn with: Fusion with its light standard palette,
/// which honours the colours the screens set on buttons (a light yellow Next, a grey Confirm)
/// and keeps dark text on them readable whatever the desktop theme; scroll bars with a dark
/// thumb, and as wide as the zoom of their window asks.
void applyLook(QApplication& application);

/// The name of the window property that holds its zoom (a qreal), for the style.
inline constexpr const char* kZoomProperty = "korvatZoom";

} // namespace front
