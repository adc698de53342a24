/*
 * Checks conversion between Windows-1252 and UTF-8. Every byte the code page defines survives a
 * round trip with ok set, and a character the code page lacks, or malformed UTF-8, becomes one
 * question mark with ok cleared.
 */
#include "data/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteTheCodePageDefinesRoundTrips) {
  std::string all;
  // Byte 0 and the five skipped values are left out; every other byte must come back unchanged.
  for (int b = 1; b < 256; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
      continue;
    all += static_cast<char>(b);
  }
  bool ok = false;
  EXPECT_EQ(data::utf8ToCp1252(data::cp1252ToUtf8(all), &ok), all);
  EXPECT_TRUE(ok);
  EXPECT_EQ(data::cp1252ToUtf8("\x93quoted\x94 \x80"), "\u201Cquoted\u201D \u20AC");
}

TEST(CodePage, WhatTheCodePageLacksOrIsNotUtf8BecomesAQuestionMarkAndSaysSo) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp1252;
  };
  const Case cases[] = {
      {"pi is not in the code page", "\u03C0", "?"},
      {"a sequence cut short at the end", "ab\xC3", "ab?"},
      {"a lead byte without its continuation", "\xE2x", "?"},
      {"a stray continuation byte", "a\x80" "b", "a?b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ok starts true, so the expectation shows that the call itself clears it.
    bool ok = true;
    EXPECT_EQ(data::utf8ToCp1252(c.utf8, &ok), c.cp1252);
    EXPECT_FALSE(ok);
  }
}

} // namespace
