/*
 * Pure functions over the fixed list of zoom steps: two pick the largest step at which a scaled
 * window fits an area, one turns a key event into a direction, one moves between steps, and one
 * checks a stored setting. Every fit is compared in integers with both sides multiplied by 100, so
 * no rounding decides a case.
 */
#include "front/qt/zoom.h"

#include <QKeyEvent>
#include <algorithm>
#include <charconv>

namespace front {

int zoomForScreen(const QSize& available) {
  int chosen = kSmallestZoom;
  for (const int step : kZoomSteps) {
    const bool fitsHeight = kLargestWindow.height() * step * 4 <= available.height() * 3 * 100;
    const bool fitsWidth = kLargestWindow.width() * step * 10 <= available.width() * 9 * 100;
    if (fitsHeight && fitsWidth)
      chosen = step;
  }
  return chosen;
}

int largestZoomThatFits(const QSize& available, const QSize& frame) {
  int chosen = kSmallestZoom;
  for (const int step : kZoomSteps) {
    const bool fitsWidth =
        kLargestOfAllWindows.width() * step + frame.width() * 100 <= available.width() * 100;
    const bool fitsHeight =
        kLargestOfAllWindows.height() * step + frame.height() * 100 <= available.height() * 100;
    if (fitsWidth && fitsHeight)
      chosen = step;
  }
  return chosen;
}

std::optional<ZoomKey> zoomKeyOf(const QKeyEvent& event) {
  // The Shift and keypad bits are masked out, so Ctrl+Shift+Plus and the keypad Plus still count;
  // any other modifier beside Ctrl refuses the key.
  const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (mods != Qt::ControlModifier)
    return std::nullopt;
  switch (event.key()) {
  case Qt::Key_Plus:
  case Qt::Key_Equal:
    return ZoomKey::In;
  case Qt::Key_Minus:
  case Qt::Key_Underscore:
    return ZoomKey::Out;
  case Qt::Key_0:
    return ZoomKey::Reset;
  default:
    return std::nullopt;
  }
}

int steppedZoom(int percent, ZoomKey key) {
  switch (key) {
  case ZoomKey::In:
    // In takes the first step above the value, so 130 goes to 150, and at 200 no step is above, so
    // it stays 200.
    for (const int step : kZoomSteps) {
      if (step > percent)
        return step;
    }
    return kLargestZoom;
  case ZoomKey::Out:
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
      if (*it < percent)
        return *it;
    }
    return kSmallestZoom;
  case ZoomKey::Reset:
    break;
  }
  // For Reset the value is only clamped into the range, so 250 gives 200 and 150 stays 150.
  return std::clamp(percent, kSmallestZoom, kLargestZoom);
}

std::optional<int> zoomSetting(std::string_view text) {
  // Every trailing percent sign is dropped, so "175%" reads as 175.
  while (!text.empty() && text.back() == '%')
    text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole remainder must be the number: "150 " stops at the space, and "" fails to parse.
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  if (std::find(kZoomSteps.begin(), kZoomSteps.end(), value) == kZoomSteps.end())
    return std::nullopt;
  return value;
}

} // namespace front
