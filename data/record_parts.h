// data/: what the record code's parts share (the value type in record.cpp, the formatter in
// record_format.cpp, the parser and checker in record_parse.cpp, and record_bytes.cpp): the
// words and places of its messages, field helpers, and the one class that builds records field
// by field. Not for use outside those files.
#pragma once

#include "data/record.h"

#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data::record_parts {

inline const char* typeWord(FieldType type) {
  switch (type) {
  case FieldType::Text:
    return "text";
  case FieldType::Int16:
    return "a whole number from -32768 to 32767";
  case FieldType::Int32:
    return "a whole number from -2147483648 to 2147483647";
  case FieldType::Bool:
    return "#TRUE# or #FALSE#";
  case FieldType::Date:
    return "a date written #yyyy-mm-dd#";
  }
  return "a value";
}

inline Value emptyValue(FieldType type) {
  switch (type) {
  case FieldType::Text:
    return std::string();
  case FieldType::Int16:
  case FieldType::Int32:
  case FieldType::Bool:
    return std::int32_t{0};
  case FieldType::Date:
    return Date{};
  }
  return std::string();
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

inline std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && isBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z') {
      x = static_cast<char>(x - 'a' + 'A');
    }
    if (x != b[i]) {
      return false;
    }
  }
  return true;
}

inline bool isLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

inline bool isValidDate(const Date& d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) {
    return false;
  }
  int last = kDays[d.month - 1] + (d.month == 2 && isLeapYear(d.year) ? 1 : 0);
  return d.day <= last;
}

inline bool isEmptyDate(const Date& d) {
  return d.year == 0 && d.month == 0 && d.day == 0;
}

/// Shows a field's bytes in a message, shortened so a long passage does not flood it.
inline std::string quoteForMessage(std::string_view s) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  out.append(printableBytes(s.substr(0, kMax)));
  if (s.size() > kMax) {
    out += "...";
  }
  out += '"';
  return out;
}

/// Where a problem was found, as the start of a message.
inline std::string placeText(std::string_view fileName, const Layout& layout, int recordNo,
                             int lineNo, int fieldNo) {
  std::string s(fileName.empty() ? std::string_view(layout.fileLabel) : fileName);
  if (recordNo > 0) {
    s += ", record " + std::to_string(recordNo);
  }
  if (lineNo > 0) {
    s += ", line " + std::to_string(lineNo);
  }
  if (fieldNo > 0 && fieldNo <= layout.fieldCount()) {
    s += ", field " + std::to_string(fieldNo) + " (" + layout.fields[fieldNo - 1].name + ")";
  }
  return s;
}

inline void appendInt(std::string& out, std::int32_t v) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

inline void appendPadded(std::string& out, int v, int width) {
  char buf[8];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  for (int n = static_cast<int>(res.ptr - buf); n < width; ++n) {
    out += '0';
  }
  out.append(buf, res.ptr);
}

} // namespace data::record_parts

namespace data {

/// Reads and writes the private values of records; the only code that builds them field by field.
class RecordCodec {
public:
  static std::vector<Value>& values(Record& r) { return r.values_; }
  static const std::vector<Value>& values(const Record& r) { return r.values_; }
  /// The line, CR LF included, kept for `layout`; nullptr when the record changed since.
  static const std::string_view* keptLine(const Record& r, const Layout& layout) {
    return r.kept_.lineFor(layout);
  }
  /// Keeps `line` (CR LF included), read in canonical form from the bytes `owner` holds, as
  /// the record's line for `layout`.
  static void keepLine(Record& r, const Layout& layout, const std::shared_ptr<std::string>& owner,
                       std::string_view line) {
    r.kept_.keep(layout, owner, line);
  }
  /// Formats the record into its kept line (throws DataError as formatInto does).
  static std::string_view formatKept(const Record& r, const Layout& layout, int recordNo,
                                     std::string_view fileName);
};

} // namespace data
