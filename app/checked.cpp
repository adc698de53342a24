/*
 * Narrows wide integers to 16 bits and rounds scores to 32-bit whole marks, throwing
 * std::overflow_error instead of wrapping. add16 widens both operands to 64 bits first, so the sum
 * itself cannot overflow before to16 checks it.
 */
#include "app/checked.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace app {

std::int16_t to16(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw std::overflow_error("a counter went past the 16-bit range (" + std::to_string(value) +
                              ")");
  }
  // Example: 40000 throws, while -32768 passes unchanged.
  return static_cast<std::int16_t>(value);
}

std::int16_t add16(std::int32_t a, std::int32_t b) {
  return to16(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b));
}

std::int32_t roundHalfEven(double score) {
  double r = std::nearbyint(score); // the default rounding mode is to nearest, ties to even
  if (r < std::numeric_limits<std::int32_t>::min() ||
      r > std::numeric_limits<std::int32_t>::max()) {
    throw std::overflow_error("a score went past the 32-bit range");
  }
  return static_cast<std::int32_t>(r);
}

} // namespace app
