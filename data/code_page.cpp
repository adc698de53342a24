/*
 * Converts texts between Windows-1252 bytes and UTF-8 through one table for bytes 0x80..0x9F,
 * while every other byte maps to the code point of the same value. The decoder reads UTF-8 by hand
 * and writes '?' for anything it cannot place, reporting that through ok.
 */
#include "data/code_page.h"

#include <array>
#include <cstddef>

namespace data {

namespace {
// Windows-1252 code points of bytes 0x80..0x9F (0 where the code page has none).
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Handles code points below 0x10000 only, which is all cp1252ToUtf8 produces; e.g. 0xE9 gives the
// two bytes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // A size guess: each byte from 0x80 up takes two or three UTF-8 bytes.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char b : bytes) {
    char32_t cp = b;
    if (b >= 0x80 && b <= 0x9F)
      cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
    appendUtf8(out, cp);
  }
  return out;
}

std::string utf8ToCp1252(std::string_view utf8, bool* ok) {
  std::string out;
  out.reserve(utf8.size());
  bool clean = true;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int extra = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      clean = false;
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text ends the conversion with a single '?'.
    if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
      clean = false;
      out += '?';
      break;
    }
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80)
        valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Skips the whole sequence even when a continuation byte was bad, so that sequence yields one
    // '?'.
    i += static_cast<std::size_t>(extra) + 1;
    if (!valid) {
      clean = false;
      out += '?';
      continue;
    }
    // Code points 0x80..0x9F fall through to the table search, find no match there and become '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    bool found = false;
    // Linear search of the 32 entries, where index k stands for byte 0x80 + k; zero entries never
    // match, since cp here is at least 0x80.
    for (std::size_t k = 0; k < kHigh.size(); ++k) {
      if (kHigh[k] == cp) {
        out += static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    if (!found) {
      clean = false;
      out += '?';
    }
  }
  // ok is optional; a null pointer leaves the flag unreported.
  if (ok)
    *ok = clean;
  return out;
}

} // namespace data
