// Built without the Qt front end: shot has nothing to render with.
#include "drive/driver.h"

namespace drive {

bool renderShot(const ui::Form&, const std::filesystem::path&, double, std::string* error) {
  if (error)
    *error = "this build has no Qt front end (configure with KORVAT_BUILD_QT=ON)";
  return false;
}

bool renderChart(const ui::Chart&, const std::filesystem::path&, std::string& error) {
  error = "this build has no Qt front end to draw charts with";
  return false;
}

} // namespace drive
