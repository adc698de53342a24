// Pictures of screens: an interface the headless driver draws its `shot` command through, so
// the core and the driver need no widgets. The Qt front end implements it (front/qt/shot.h).
#pragma once

#include <filesystem>
#include <string>

namespace ui {

class Form;

class Shooter {
public:
  virtual ~Shooter() = default;

  /// Renders `form` as the candidate would see it into the PNG file `png`, at `scale` device
  /// pixels per logical pixel. Returns false with a reason in `error` when it cannot.
  virtual bool shoot(const Form& form, const std::filesystem::path& png, double scale,
                     std::string* error) = 0;
};

} // namespace ui
