/*
 * Provides shared platform defaults and helpers: the default button of a message box, a Yes/No
 * question that defaults to No, a repeatable pseudo-random sequence built on xorshift, and a fixed
 * text metric that measures wrapped text without a display.
 */
#include "ui/platform.h"

#include <array>
#include <cstdint>
#include <utility>

namespace ui {

namespace {
std::uint32_t xorshift(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
double toUnit(std::uint32_t x) {
  // Keeps the top 24 bits and divides by 2^24, giving a value in [0, 1).
  return static_cast<double>(x >> 8) / 16777216.0;
}
} // namespace

Answer defaultButton(const MessageBox& box) {
  switch (box.buttons) {
  case Buttons::OK:
    return Answer::OK;
  case Buttons::YesNo:
    return box.defaultNo ? Answer::No : Answer::Yes;
  }
  return Answer::OK;
}

bool Platform::saveChartPicture(const Chart&, const std::filesystem::path&, std::string& error) {
  error = "this front end draws no pictures";
  return false;
}

MessageBox cautiousQuestion(std::string text, Icon icon, std::string title) {
  return {std::move(text), Buttons::YesNo, icon, std::move(title), true};
}

double FixedRandom::next() {
  state_ = xorshift(state_);
  last_ = toUnit(state_);
  return last_;
}

double FixedRandom::last() {
  // While last_ is negative, this returns the value the next call to next() will give, without
  // advancing the state.
  return last_ < 0 ? toUnit(xorshift(state_)) : last_;
}

int fixedTextHeight(std::string_view text, int width) {
  constexpr int kCharWidth = 120;
  constexpr int kLineHeight = 240;
  // Fixed metrics are 120 twips per character and 240 per line: a width of 1000 fits 8 characters,
  // and a width of 120 or less fits 1.
  const std::size_t perLine = static_cast<std::size_t>(width > kCharWidth ? width / kCharWidth : 1);
  int lines = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view para = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!para.empty() && para.back() == '\r')
      para.remove_suffix(1);
    // Greedy wrap at blanks; a word longer than a line is broken.
    int paraLines = 1;
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < para.size()) {
      std::size_t wordEnd = para.find(' ', i);
      if (wordEnd == std::string_view::npos)
        wordEnd = para.size();
      std::size_t word = wordEnd - i;
      std::size_t needed = used == 0 ? word : used + 1 + word;
      if (needed <= perLine) {
        used = needed;
      } else if (used == 0) {
        // A word too long for an empty line spills over: 20 characters at 8 per line take two
        // extra lines and leave 4 used.
        paraLines += static_cast<int>((word - 1) / perLine);
        used = word % perLine == 0 ? perLine : word % perLine;
      } else {
        ++paraLines;
        paraLines += word > perLine ? static_cast<int>((word - 1) / perLine) : 0;
        used = word > perLine ? (word % perLine == 0 ? perLine : word % perLine) : word;
      }
      i = wordEnd + 1;
    }
    lines += paraLines;
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  return lines * kLineHeight;
}

} // namespace ui
