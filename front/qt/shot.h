// Pictures of screens for korvat-drive's `shot`: the screen's window, built by the same code as
// on the desktop, drawn offscreen.
#pragma once

#include "ui/shooter.h"

namespace front {

/// Renders screens offscreen. The first shot makes a Qt application on the offscreen platform
/// when the process has none; it lives as long as the process.
class QtShooter : public ui::Shooter {
public:
  bool shoot(const ui::Form& form, const std::filesystem::path& png, double scale,
             std::string* error) override;
  bool drawChart(const ui::Chart& chart, const std::filesystem::path& png,
                 std::string& error) override;
};

} // namespace front
