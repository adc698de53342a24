/*
 * Reads and checks record files in one forward pass. A Parser holds a cursor and a 1-based line
 * number over the bytes; run takes one record at a time, readRecord frames a record so its line
 * can be kept, readFields splits and checks the fields, convert turns a field's bytes into a
 * value, and writtenAs tells whether those bytes are exactly what the formatter writes. canonical_
 * starts true and any deviation clears it for the rest of the file. The public functions choose a
 * mode: build records, only check, or also keep each canonical record's line in shared bytes.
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
// Parsing

namespace {

/// Walks a file's bytes record by record. Every record must sit on its own line (a quoted text
/// may hold line breaks); anything else is reported rather than read into the wrong field.
class Parser {
public:
  /// With `keep` false the parser only checks the bytes and builds no records.
  /// With `lines` the bytes are `*lines`, and each record read in canonical form keeps its line
  /// in them.
  Parser(const Layout& layout, std::string_view bytes, std::string_view fileName, bool keep = true,
         std::shared_ptr<std::string> lines = nullptr)
      : layout_(layout), s_(bytes), fileName_(fileName), keep_(keep), lines_(std::move(lines)) {}

  std::vector<Record> run() {
    std::vector<Record> records;
    if (keep_) {
      // A rough guess of about eight bytes a field plus the line end: 1000 bytes of a 4-field
      // layout reserve 1000 / 34 + 1 = 30 records.
      records.reserve(s_.size() / (static_cast<std::size_t>(layout_.fieldCount()) * 8 + 2) + 1);
    }
    int read = 0;
    while (pos_ < s_.size()) {
      if (restIsBlankLines()) {
        // Blank lines at the end are accepted, but the formatter writes none, so the file is not
        // canonical.
        canonical_ = false;
        break;
      }
      std::size_t lineEnd = pos_;
      while (lineEnd < s_.size() && isBlank(s_[lineEnd])) {
        ++lineEnd;
      }
      // A line that is empty or only blanks, with records still after it, is reported against the
      // record that would follow it.
      if (lineEnd < s_.size() && (s_[lineEnd] == '\n' || s_[lineEnd] == '\r')) {
        fail(read + 1, 0,
             "a blank line between records; blank lines are allowed only at the end of the "
             "file");
      }
      // In check mode the record is still read, with no values, and then discarded.
      Record record = readRecord(++read);
      if (keep_) {
        records.push_back(std::move(record));
      }
    }
    return records;
  }

  /// True when the bytes read are exactly what formatRecords writes for the records.
  bool canonical() const { return canonical_; }

private:
  [[noreturn]] void fail(int recordNo, int fieldNo, const std::string& why) const {
    // The message carries line_ as it stands when the problem is found.
    throw DataError(placeText(fileName_, layout_, recordNo, line_, fieldNo) + ": " + why);
  }

  /// True when only blanks and line ends remain (a lone CR among them is still an error).
  bool restIsBlankLines() const {
    for (std::size_t i = pos_; i < s_.size(); ++i) {
      char c = s_[i];
      if (c == '\r') {
        // A CR not followed by LF stops the scan, so run goes on and reports the line instead of
        // accepting it.
        if (i + 1 >= s_.size() || s_[i + 1] != '\n') {
          return false;
        }
      } else if (c != '\n' && !isBlank(c)) {
        return false;
      }
    }
    return true;
  }

  void skipBlanks() {
    while (pos_ < s_.size() && isBlank(s_[pos_])) {
      ++pos_;
    }
  }

  bool atLineEnd() const { return pos_ >= s_.size() || s_[pos_] == '\r' || s_[pos_] == '\n'; }

  /// Consumes the line end at pos_ (CR LF, or a lone LF from a file saved elsewhere).
  void takeLineEnd(int recordNo, int fieldNo) {
    // At the end of the bytes there is no line end to take and line_ is not advanced.
    if (pos_ >= s_.size()) {
      return;
    }
    if (s_[pos_] == '\r') {
      if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '\n') {
        fail(recordNo, fieldNo, "a carriage return without a line feed");
      }
      pos_ += 2;
    } else {
      pos_ += 1;
    }
    ++line_;
  }

  Record readRecord(int recordNo) {
    const std::size_t recordStart = pos_;
    // canonical_ is reset so this record is judged alone: its line is kept whenever it is
    // canonical, even after earlier records were not; the file's state is then combined again.
    const bool canonicalBefore = canonical_;
    canonical_ = true;
    Record record = readFields(recordNo);
    if (lines_ && canonical_) {
      // pos_ is already past the line end, so the kept line includes its CR LF.
      RecordCodec::keepLine(record, layout_, lines_, s_.substr(recordStart, pos_ - recordStart));
    }
    canonical_ = canonical_ && canonicalBefore;
    return record;
  }

  Record readFields(int recordNo) {
    Record record;
    auto& values = RecordCodec::values(record);
    const int count = layout_.fieldCount();
    if (keep_) {
      values.reserve(static_cast<std::size_t>(count));
    }
    for (int f = 1; f <= count; ++f) {
      const std::size_t fieldStart = pos_;
      skipBlanks();
      // Blanks before a field parse but make the file non-canonical.
      canonical_ = canonical_ && pos_ == fieldStart;
      bool quoted = false;
      std::string_view raw;
      if (pos_ < s_.size() && s_[pos_] == '"') {
        quoted = true;
        int startLine = line_;
        std::size_t start = ++pos_;
        // The first quote after the opening one closes the text; line breaks inside it belong to
        // the text.
        std::size_t close = s_.find('"', start);
        if (close == std::string_view::npos) {
          line_ = startLine;
          fail(recordNo, f, "the quoted text is never closed");
        }
        raw = s_.substr(start, close - start);
        // Counts the line feeds inside the text so later messages name the right line.
        for (auto nl = raw.find('\n'); nl != std::string_view::npos; nl = raw.find('\n', nl + 1)) {
          ++line_;
        }
        pos_ = close + 1;
        skipBlanks();
        canonical_ = canonical_ && pos_ == close + 1;
        // After a closing quote only blanks and then a comma or a line end may follow.
        if (!atLineEnd() && s_[pos_] != ',') {
          fail(recordNo, f, "stray text after the closing quote: " + quoteForMessage(restOfLine()));
        }
      } else {
        std::size_t start = pos_;
        // Unquoted bytes run to a comma or a line end; a quote among them is an error rather than
        // the start of a text.
        while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '\r' && s_[pos_] != '\n') {
          if (s_[pos_] == '"') {
            fail(recordNo, f, "a double quote inside unquoted text");
          }
          ++pos_;
        }
        raw = trimBlanks(s_.substr(start, pos_ - start));
        // Blanks around an unquoted value are trimmed, and their presence makes the file
        // non-canonical.
        canonical_ = canonical_ && raw.size() == pos_ - start;
      }
      if (layout_.fields[static_cast<std::size_t>(f - 1)].type == FieldType::Text) {
        // Any bytes make a text; only a kept one needs its copy.
        canonical_ = canonical_ && quoted;
        if (keep_) {
          values.emplace_back(std::string(raw));
        }
      } else {
        // convert throws for a value the field's type cannot hold.
        Value value = convert(recordNo, f, raw, quoted);
        canonical_ = canonical_ && writtenAs(value, f, raw, quoted);
        if (keep_) {
          values.push_back(std::move(value));
        }
      }

      // Checked here so a lone CR is reported against the field it follows.
      if (pos_ < s_.size() && s_[pos_] == '\r' && (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '\n')) {
        fail(recordNo, f, "a carriage return without a line feed");
      }
      if (f < count) {
        if (atLineEnd()) {
          fail(recordNo, f,
               "the record is cut short: the line ends after field " + std::to_string(f) +
                   " but the file's records have " + std::to_string(count) +
                   " fields (a record must be on one line)");
        }
        // Not at a line end means a comma, since both branches above stop only at a comma or a
        // line end.
        ++pos_; // the comma
      } else {
        // A comma after the last field means the line holds more fields than the layout.
        if (!atLineEnd()) {
          fail(recordNo, f,
               "stray text after the last field: " + quoteForMessage(restOfLine()) +
                   " (the file's records have " + std::to_string(count) + " fields)");
        }
        // Canonical lines end in CR LF; a lone LF, or a last record with no line end, is accepted
        // but not canonical.
        canonical_ = canonical_ && pos_ + 1 < s_.size() && s_[pos_] == '\r';
        takeLineEnd(recordNo, f);
      }
    }
    return record;
  }

  /// Whether the field's bytes `raw` are exactly how formatRecords writes `value`.
  bool writtenAs(const Value& value, int f, std::string_view raw, bool quoted) const {
    switch (layout_.fields[static_cast<std::size_t>(f - 1)].type) {
    case FieldType::Text:
      return quoted;
    case FieldType::Int16:
    case FieldType::Int32: {
      char buf[16];
      auto res = std::to_chars(buf, buf + sizeof buf, std::get<std::int32_t>(value));
      // Compares with the shortest decimal form, so 007 or -0 read fine but are not canonical.
      return raw == std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
    }
    case FieldType::Bool:
      // #true# or an empty field read fine, but only the upper-case words match the formatter.
      return raw == (std::get<std::int32_t>(value) != 0 ? "#TRUE#" : "#FALSE#");
    case FieldType::Date:
      return true; // read only as #yyyy-mm-dd# or empty, which is how it is written
    }
    return false;
  }

  std::string_view restOfLine() const {
    std::size_t end = pos_;
    while (end < s_.size() && s_[end] != '\r' && s_[end] != '\n') {
      ++end;
    }
    return s_.substr(pos_, end - pos_);
  }

  Value convert(int recordNo, int f, std::string_view raw, bool quoted) const {
    const FieldSpec& def = layout_.fields[static_cast<std::size_t>(f - 1)];
    auto wrongType = [&]() {
      fail(recordNo, f,
           std::string("expected ") + typeWord(def.type) + ", found " +
               (quoted ? "quoted text " : "") + quoteForMessage(raw));
    };
    switch (def.type) {
    case FieldType::Text:
      return std::string(raw);
    case FieldType::Int16:
    case FieldType::Int32: {
      if (quoted) {
        wrongType();
      }
      // An empty number field reads as 0.
      if (raw.empty()) {
        return std::int32_t{0};
      }
      std::int64_t v = 0;
      const char* first = raw.data();
      const char* last = raw.data() + raw.size();
      // Reading into 64 bits lets a value just past the field's range be reported as not fitting,
      // not as a wrong type: 40000 in an Int16 field fails with "does not fit".
      auto res = std::from_chars(first, last, v);
      // The range is checked only when every byte parsed; 12abc falls through to the type error,
      // while a digit run past 64 bits is out of range either way.
      if (res.ec == std::errc::result_out_of_range ||
          (res.ec == std::errc() && res.ptr == last &&
           (v < (def.type == FieldType::Int16 ? std::numeric_limits<std::int16_t>::min()
                                              : std::numeric_limits<std::int32_t>::min()) ||
            v > (def.type == FieldType::Int16 ? std::numeric_limits<std::int16_t>::max()
                                              : std::numeric_limits<std::int32_t>::max())))) {
        fail(recordNo, f,
             "the number " + quoteForMessage(raw) + " does not fit; expected " +
                 typeWord(def.type));
      }
      if (res.ec != std::errc() || res.ptr != last) {
        wrongType();
      }
      return static_cast<std::int32_t>(v);
    }
    case FieldType::Bool:
      if (quoted) {
        wrongType();
      }
      // equalsNoCase upper-cases only its first argument, so the words given here must be upper
      // case.
      if (raw.empty() || equalsNoCase(raw, "#FALSE#")) {
        return std::int32_t{kFalse};
      }
      if (equalsNoCase(raw, "#TRUE#")) {
        return std::int32_t{kTrue};
      }
      // wrongType always throws through fail; this break and the final return are never reached.
      wrongType();
      break;
    case FieldType::Date: {
      if (quoted) {
        wrongType();
      }
      if (raw.empty()) {
        return Date{};
      }
      // A non-digit gives -1, which isValidDate then rejects as a year, month or day.
      auto digits = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
          if (raw[i] < '0' || raw[i] > '9') {
            return -1;
          }
          v = v * 10 + (raw[i] - '0');
        }
        return v;
      };
      // Only the exact twelve-byte shape is a date; anything else is a type error, not a date
      // error.
      if (raw.size() != 12 || raw[0] != '#' || raw[5] != '-' || raw[8] != '-' || raw[11] != '#') {
        wrongType();
      }
      Date d{digits(1, 4), digits(6, 2), digits(9, 2)};
      // The shape can hold a month 13 or a day past the month's end, so validity is checked apart.
      if (!isValidDate(d)) {
        fail(recordNo, f, "not a valid date: " + quoteForMessage(raw));
      }
      return d;
    }
    }
    wrongType();
    return {};
  }

  const Layout& layout_;
  std::string_view s_;
  std::string_view fileName_;
  std::size_t pos_ = 0;
  // 1-based and advanced per line end, including those inside quoted texts.
  int line_ = 1;
  bool keep_;
  // Set only by parseKeepingLines; each kept line shares ownership of these bytes.
  std::shared_ptr<std::string> lines_;
  // Once cleared by one record it stays cleared for the whole file.
  bool canonical_ = true;
};

} // namespace

std::vector<Record> parseRecords(const Layout& layout, std::string_view bytes,
                                 std::string_view fileName) {
  return Parser(layout, bytes, fileName).run();
}

bool checkRecords(const Layout& layout, std::string_view bytes, std::string_view fileName) {
  Parser parser(layout, bytes, fileName, false);
  parser.run();
  return parser.canonical();
}

std::vector<Record> parseRecords(const Layout& layout, std::string_view bytes,
                                 std::string_view fileName, bool& canonical) {
  Parser parser(layout, bytes, fileName);
  std::vector<Record> records = parser.run();
  canonical = parser.canonical();
  return records;
}

std::vector<Record> parseKeepingLines(const Layout& layout, std::shared_ptr<std::string> bytes,
                                      std::string_view fileName, bool& canonical) {
  // The view is taken before the pointer moves into the parser; the bytes stay alive while any
  // record keeps a line in them.
  const std::string_view text = *bytes;
  Parser parser(layout, text, fileName, true, std::move(bytes));
  std::vector<Record> records = parser.run();
  canonical = parser.canonical();
  return records;
}

} // namespace data
