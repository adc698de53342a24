// Checked arithmetic for the 16-bit counters, levels and marks the screens keep: an overflow is
// an error, never a wrap-around. It needs nothing of the session, so rules that only count
// include this alone.
#pragma once

#include <cstdint>

namespace app {

/// a + b as a 16-bit value; throws std::overflow_error when it does not fit.
std::int16_t add16(std::int32_t a, std::int32_t b);
/// `value` as a 16-bit value; throws std::overflow_error when it does not fit.
std::int16_t to16(std::int64_t value);
/// A score to whole marks, halves to the even neighbour; throws std::overflow_error past the
/// 32-bit range.
std::int32_t roundHalfEven(double score);

} // namespace app
