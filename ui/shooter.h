// Pictures of screens and charts: an interface the headless driver draws its `shot` command
// through, so the core and the driver need no widgets. The Qt front end implements it
// (front/qt/shot.h).
#pragma once

#include <filesystem>
#include <string>

namespace ui {

class Form;
struct Chart;

class Shooter {
public:
  virtual ~Shooter() = default;

  /// Renders `form` as the candidate would see it into the PNG file `png`, at `scale` device
  /// pixels per logical pixel. Returns false with a reason in `error` when it cannot.
  virtual bool shoot(const Form& form, const std::filesystem::path& png, double scale,
                     std::string* error) = 0;

  /// Draws `chart` into the PNG file `png` as the progress view exports it. Returns false with
  /// a reason in `error` when it cannot.
  virtual bool drawChart(const Chart& chart, const std::filesystem::path& png,
                         std::string& error) = 0;
};

} // namespace ui
