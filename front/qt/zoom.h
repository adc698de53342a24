// The zoom: one factor by which the front end draws every screen, geometry and text alike. The
// screens keep their geometry in twips; at zoom z a twip is z / 15 of a logical pixel. It is
// chosen at start from the size of the screen, changed by the candidate in steps (Ctrl+Plus,
// Ctrl+Minus, Ctrl+0 for the start size) and kept in the settings file.
#pragma once

#include <QSize>
#include <array>
#include <optional>
#include <string_view>

class QKeyEvent;

namespace front {

/// The zoom steps in percent, smallest first.
inline constexpr std::array<int, 5> kZoomSteps = {100, 125, 150, 175, 200};
inline constexpr int kSmallestZoom = kZoomSteps.front();
inline constexpr int kLargestZoom = kZoomSteps.back();

/// The largest window of the program at 100%, in logical pixels (the screens were laid out for
/// a desktop of 800 x 600).
inline constexpr QSize kLargestWindow{768, 494};

/// The largest window of all at 100%, the progress view's, in logical pixels.
inline constexpr QSize kLargestOfAllWindows{800, 600};

/// The largest zoom step at which every window, `frame` (its title bar and borders) included,
/// fits within `available` logical pixels; the smallest step when none does.
int largestZoomThatFits(const QSize& available, const QSize& frame);

/// The zoom for a screen whose free area (without panels) is `available` logical pixels: the
/// largest step at which the largest window takes at most three quarters of the height and nine
/// tenths of the width, so a 1920 x 1080 screen shows the text at 150% (8 pt becomes 12 pt).
int zoomForScreen(const QSize& available);

/// What a key asks of the zoom.
enum class ZoomKey { In, Out, Reset };
/// The zoom key `event` is (Ctrl with Plus or Equal, Minus, 0, also on the keypad), if any.
std::optional<ZoomKey> zoomKeyOf(const QKeyEvent& event);

/// The zoom one step from `percent` in the direction of `key` (In or Out), kept within the
/// steps; a value between steps goes to the next step that way.
int steppedZoom(int percent, ZoomKey key);

/// A percentage from the settings file: one of the steps, or nothing.
std::optional<int> zoomSetting(std::string_view text);

} // namespace front
