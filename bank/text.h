// bank/: the bank authors' tool. Question banks are written as YAML (bank/source/FORMAT.md) and
// built into the store files the program reads; the tool also exports a store back to YAML,
// checks either form and sits whole test series through the real screens.
//
// This file: the texts. Sources are UTF-8 with LF line breaks; the store holds Windows-1252
// bytes with CR LF line breaks, exactly what the screens show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bank {

/// A character of a source text that cannot go into the store.
struct TextProblem {
  int lineOffset; ///< 0 for the text's first line, 1 for the next, ...
  std::string message;
};

/// Turns a source text into store bytes: UTF-8 to Windows-1252 and every line break to CR LF.
/// Characters the code page lacks, straight double quotes and malformed UTF-8 are reported in
/// `problems` (and left out of the result).
std::string toStoreText(std::string_view utf8, std::vector<TextProblem>& problems);

/// Turns store bytes back into a source text: Windows-1252 to UTF-8 and CR LF to LF. A lone CR
/// or LF is kept as it is.
std::string toSourceText(std::string_view cp1252);

} // namespace bank
