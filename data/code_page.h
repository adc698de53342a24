// data/: the code page of the program's texts. The data files hold their texts as Windows-1252
// bytes, and the program keeps them so (every file round-trips unchanged); these convert where
// a text is shown, printed or taken from outside.
#pragma once

#include <string>
#include <string_view>

namespace data {

/// Windows-1252 bytes to UTF-8, for showing and printing texts.
std::string cp1252ToUtf8(std::string_view bytes);
/// UTF-8 to Windows-1252; characters the code page lacks become '?'. Returns false in `ok`
/// when any character was replaced.
std::string utf8ToCp1252(std::string_view utf8, bool* ok = nullptr);

} // namespace data
