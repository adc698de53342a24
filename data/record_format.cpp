/*
 * Writes records in the one canonical form the parser accepts as canonical. formatInto checks each
 * value against its field spec and appends the field's text; recordLines takes each record's kept
 * line when it is kept for this very layout and otherwise has formatKept format the record and
 * keep the result as its own line. formatRecords joins those lines, so formatting the same records
 * again copies unchanged lines instead of formatting them. The views recordLines returns point
 * into the records' kept lines.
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
// Formatting

namespace {

// Appends to `out` and may throw with part of a record already appended. With record number 0 and
// an empty file name, the message starts with the layout's label and names no record.
void formatInto(std::string& out, const Layout& layout, const Record& record, int recordNo,
                std::string_view fileName) {
  const auto& values = RecordCodec::values(record);
  if (static_cast<int>(values.size()) != layout.fieldCount()) {
    // Field 0 makes placeText name no field, since the whole record is wrong.
    throw DataError(placeText(fileName, layout, recordNo, 0, 0) + ": the record has " +
                    std::to_string(values.size()) + " fields but the file's records have " +
                    std::to_string(layout.fieldCount()));
  }
  for (int i = 0; i < layout.fieldCount(); ++i) {
    const FieldSpec& def = layout.fields[static_cast<std::size_t>(i)];
    const Value& v = values[static_cast<std::size_t>(i)];
    auto fail = [&](const std::string& why) {
      throw DataError(placeText(fileName, layout, recordNo, 0, i + 1) + ": " + why);
    };
    // A comma goes before each field but the first, so there is never a trailing comma.
    if (i > 0) {
      out += ',';
    }
    switch (def.type) {
    case FieldType::Text: {
      const auto* s = std::get_if<std::string>(&v);
      if (s == nullptr) {
        fail("the value is not text");
      }
      // There is no escape for a quote: the parser ends a text at its first quote, so a quote
      // inside would split the field on reading.
      if (s->find('"') != std::string::npos) {
        fail("the text holds a double quote, which the file format cannot carry: " +
             quoteForMessage(*s));
      }
      out += '"';
      out += *s;
      out += '"';
      break;
    }
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Bool: {
      const auto* n = std::get_if<std::int32_t>(&v);
      if (n == nullptr) {
        fail("the value is not a number");
      }
      if (def.type == FieldType::Bool) {
        // Any non-zero value is written #TRUE#, which reads back as -1; so a 1 stored here does
        // not round-trip as 1.
        out += *n != 0 ? "#TRUE#" : "#FALSE#";
      } else if (def.type == FieldType::Int16 && (*n < std::numeric_limits<std::int16_t>::min() ||
                                                  *n > std::numeric_limits<std::int16_t>::max())) {
        // Only Int16 needs a range check, because every int32 value fits an Int32 field; 40000 in
        // an Int16 field fails here.
        fail(std::to_string(*n) + " does not fit; expected " + typeWord(def.type));
      } else {
        appendInt(out, *n);
      }
      break;
    }
    case FieldType::Date: {
      const auto* d = std::get_if<Date>(&v);
      if (d == nullptr) {
        fail("the value is not a date");
      }
      // The empty date is written as an empty field, which reads back as the empty date.
      if (isEmptyDate(*d)) {
        break;
      }
      // Rejects a month 13 or a day past the month's end before any digits are written.
      if (!isValidDate(*d)) {
        fail("not a valid date: " + std::to_string(d->year) + "-" + std::to_string(d->month) + "-" +
             std::to_string(d->day));
      }
      out += '#';
      // isValidDate keeps the year at 9999 or below, so four digits always suffice; zero padding
      // turns year 987 into 0987 and month 3 into 03.
      appendPadded(out, d->year, 4);
      out += '-';
      appendPadded(out, d->month, 2);
      out += '-';
      appendPadded(out, d->day, 2);
      out += '#';
      break;
    }
    }
  }
}

} // namespace

// Gives no line end and leaves the record's kept line untouched.
std::string formatRecord(const Layout& layout, const Record& record) {
  std::string out;
  formatInto(out, layout, record, 0, {});
  return out;
}

std::string formatRecords(const Layout& layout, const std::vector<Record>& records) {
  return formatRecords(layout, records, {});
}

std::string formatRecords(const Layout& layout, const std::vector<Record>& records,
                          std::string_view fileName) {
  // Sums the line sizes first so the result is allocated once before the lines are copied in.
  const std::vector<std::string_view> lines = recordLines(layout, records, fileName);
  std::size_t size = 0;
  for (std::string_view line : lines) {
    size += line.size();
  }
  std::string out;
  out.reserve(size);
  for (std::string_view line : lines) {
    out += line;
  }
  return out;
}

std::string_view RecordCodec::formatKept(const Record& r, const Layout& layout, int recordNo,
                                         std::string_view fileName) {
  // Until it is whole the record keeps no line.
  r.kept_.drop();
  // The line is built locally, so a DataError from formatInto leaves the record with no kept line
  // rather than a partial one.
  std::string line;
  formatInto(line, layout, r, recordNo, fileName);
  line += "\r\n";
  // kept_ is mutable, so a const record can keep its line; the returned view points into bytes the
  // record owns.
  r.kept_.keepOwn(layout, std::move(line));
  return r.kept_.text();
}

std::vector<std::string_view> recordLines(const Layout& layout, const std::vector<Record>& records,
                                          std::string_view fileName) {
  std::vector<std::string_view> lines;
  lines.reserve(records.size());
  int recordNo = 0;
  for (const Record& r : records) {
    ++recordNo;
    // The layout is matched by address, so a line kept for another layout object counts as none.
    const std::string_view* kept = RecordCodec::keptLine(r, layout);
    // recordNo counts from 1 for messages only.
    lines.emplace_back(kept ? *kept : RecordCodec::formatKept(r, layout, recordNo, fileName));
  }
  return lines;
}

} // namespace data
