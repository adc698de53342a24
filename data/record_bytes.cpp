/*
 * Describes bytes for messages and for change checks: fingerprint folds every byte into one 64-bit
 * hash and writes it as exactly 16 lowercase hex digits, and printableBytes copies bytes for a
 * DataError message with each control byte escaped.
 */
#include "data/record.h"
#include "data/record_parts.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

namespace data {

using namespace record_parts;

// ---------------------------------------------------------------------------------------------
// Describing bytes

std::string fingerprint(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit backwards, four bits per step, so leading zeros stay in place and
  // the result always has 16 digits.
  for (int i = 15; i >= 0; --i, h >>= 4) {
    out[static_cast<std::size_t>(i)] = kHex[h & 0xF];
  }
  return out;
}

std::string printableBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and 0x7F are escaped, in uppercase hex (a line feed becomes \x0A);
    // bytes from 0x80 up are kept as they are, so Windows-1252 text still reads as text.
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace data
