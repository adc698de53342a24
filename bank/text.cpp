/*
 * Converts question texts between UTF-8 with LF breaks and store bytes in Windows-1252 with CR LF
 * breaks. toStoreText walks one UTF-8 sequence at a time, hands each to the code-page helper and
 * records a TextProblem for each character it drops. toSourceText removes the CR of each CR LF
 * pair before converting the whole text back.
 */
#include "bank/text.h"

#include "data/code_page.h"

#include <cstdio>

namespace bank {

namespace {

/// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  // The length is read from the lead byte's high bits: 0xC3 & 0xE0 is 0xC0, so 0xC3 starts a
  // two-byte sequence. Continuation bytes (10xxxxxx) and bytes from 0xF8 up give 0.
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0;
}

std::string codePointName(std::string_view sequence) {
  char32_t cp = 0;
  const auto lead = static_cast<unsigned char>(sequence[0]);
  const std::size_t n = sequence.size();
  // Keeps the lead byte's payload bits and appends six bits per continuation byte: C3 A9 gives (3
  // << 6) | 0x29 = 0xE9, printed as U+00E9.
  cp = n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < n; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

} // namespace

std::string toStoreText(std::string_view utf8, std::vector<TextProblem>& problems) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 32);
  int line = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead == '\n') {
      // When the source already has CR LF, its CR is in the output by now, so the CR is added only
      // when missing and breaks never double.
      if (out.empty() || out.back() != '\r')
        out += '\r';
      out += '\n';
      ++line;
      ++i;
      continue;
    }
    if (lead == '"') {
      problems.push_back({line, "a straight double quote (\") cannot be stored in a bank; use "
                                "single quotes or \xE2\x80\x9C \xE2\x80\x9D"});
      ++i;
      continue;
    }
    std::size_t n = sequenceLength(lead);
    // A sequence that runs past the end of the text, or has a byte outside 10xxxxxx, is malformed.
    // Only its lead byte is skipped, so decoding resumes at the next byte.
    bool wellFormed = n != 0 && i + n <= utf8.size();
    for (std::size_t k = 1; wellFormed && k < n; ++k)
      wellFormed = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!wellFormed) {
      problems.push_back({line, "the text is not valid UTF-8 (save the file as UTF-8)"});
      ++i;
      continue;
    }
    const std::string_view sequence = utf8.substr(i, n);
    bool ok = true;
    std::string byte = data::utf8ToCp1252(sequence, &ok);
    if (!ok || byte.size() != 1) {
      problems.push_back({line, "the character \xE2\x80\x9C" + std::string(sequence) +
                                    "\xE2\x80\x9D (" + codePointName(sequence) +
                                    ") is not in the Windows-1252 code page of the bank"});
    } else {
      out += byte;
    }
    i += n;
  }
  return out;
}

std::string toSourceText(std::string_view cp1252) {
  std::string lf;
  lf.reserve(cp1252.size());
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    if (cp1252[i] == '\r' && i + 1 < cp1252.size() && cp1252[i + 1] == '\n')
      continue;
    lf += cp1252[i];
  }
  return data::cp1252ToUtf8(lf);
}

} // namespace bank
