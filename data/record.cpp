#include "data/record.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

namespace data {

namespace {

const char* typeWord(FieldType type) {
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

Value emptyValue(FieldType type) {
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

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && isBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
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

bool isLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool isValidDate(const Date& d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) {
    return false;
  }
  int last = kDays[d.month - 1] + (d.month == 2 && isLeapYear(d.year) ? 1 : 0);
  return d.day <= last;
}

bool isEmptyDate(const Date& d) {
  return d.year == 0 && d.month == 0 && d.day == 0;
}

/// Shows a field's bytes in a message, shortened so a long passage does not flood it.
std::string quoteForMessage(std::string_view s) {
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
std::string placeText(std::string_view fileName, const Layout& layout, int recordNo, int lineNo,
                      int fieldNo) {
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

void appendInt(std::string& out, std::int32_t v) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void appendPadded(std::string& out, int v, int width) {
  char buf[8];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  for (int n = static_cast<int>(res.ptr - buf); n < width; ++n) {
    out += '0';
  }
  out.append(buf, res.ptr);
}

} // namespace

/// Reads and writes the private values of records; the only code that builds them field by field.
class RecordCodec {
public:
  static std::vector<Value>& values(Record& r) { return r.values_; }
  static const std::vector<Value>& values(const Record& r) { return r.values_; }
  /// The line, CR LF included, kept for `layout`; nullptr when the record changed since.
  static const std::string_view* keptLine(const Record& r, const Layout& layout) {
    return r.lineLayout_ == &layout ? &r.line_ : nullptr;
  }
  /// Keeps `line` (CR LF included), read in canonical form from the bytes `owner` holds, as
  /// the record's line for `layout`.
  static void keepLine(Record& r, const Layout& layout, const std::shared_ptr<std::string>& owner,
                       std::string_view line) {
    r.lineOwner_ = owner;
    r.line_ = line;
    r.lineLayout_ = &layout;
  }
  /// Formats the record into its kept line (throws DataError as formatInto does).
  static std::string_view formatKept(const Record& r, const Layout& layout, int recordNo,
                                     std::string_view fileName);
};

// ---------------------------------------------------------------------------------------------
// Record

Record::Record(const Layout& layout) {
  values_.reserve(layout.fields.size());
  for (const FieldSpec& f : layout.fields) {
    values_.push_back(emptyValue(f.type));
  }
}

const Value& Record::value(int field) const {
  if (field < 1 || field > fieldCount()) {
    throw std::out_of_range("record field " + std::to_string(field) + " out of range 1.." +
                            std::to_string(fieldCount()));
  }
  return values_[static_cast<std::size_t>(field - 1)];
}

namespace {

template <class T> const T& getAs(const Value& v, int field, const char* what) {
  if (const T* p = std::get_if<T>(&v)) {
    return *p;
  }
  throw std::logic_error("record field " + std::to_string(field) + " is not " + what);
}

} // namespace

const std::string& Record::text(int field) const {
  return getAs<std::string>(value(field), field, "text");
}

std::int16_t Record::i16(int field) const {
  std::int32_t v = getAs<std::int32_t>(value(field), field, "a number");
  if (v < std::numeric_limits<std::int16_t>::min() ||
      v > std::numeric_limits<std::int16_t>::max()) {
    throw std::overflow_error("record field " + std::to_string(field) + " holds " +
                              std::to_string(v) + ", which does not fit 16 bits");
  }
  return static_cast<std::int16_t>(v);
}

std::int32_t Record::i32(int field) const {
  return getAs<std::int32_t>(value(field), field, "a number");
}

bool Record::truth(int field) const {
  return getAs<std::int32_t>(value(field), field, "a truth value") != 0;
}

Date Record::date(int field) const {
  return getAs<Date>(value(field), field, "a date");
}

namespace {

/// Sets a field; false when it already held `v` (the record has not changed).
template <class T> bool setAs(std::vector<Value>& values, int field, T v, const char* what) {
  if (field < 1 || field > static_cast<int>(values.size())) {
    throw std::out_of_range("record field " + std::to_string(field) + " out of range 1.." +
                            std::to_string(values.size()));
  }
  Value& slot = values[static_cast<std::size_t>(field - 1)];
  T* held = std::get_if<T>(&slot);
  if (held == nullptr) {
    throw std::logic_error("record field " + std::to_string(field) + " is not " + what);
  }
  if (*held == v) {
    return false;
  }
  *held = std::move(v);
  return true;
}

} // namespace

Record& Record::operator=(const Record& other) {
  if (this != &other) {
    values_ = other.values_;
    lineOwner_.reset();
    line_ = {};
    lineLayout_ = nullptr;
  }
  return *this;
}

Record::Record(Record&& other) noexcept
    : values_(std::move(other.values_)), lineOwner_(std::move(other.lineOwner_)),
      line_(std::exchange(other.line_, {})),
      lineLayout_(std::exchange(other.lineLayout_, nullptr)) {}

Record& Record::operator=(Record&& other) noexcept {
  if (this != &other) {
    values_ = std::move(other.values_);
    lineOwner_ = std::move(other.lineOwner_);
    line_ = std::exchange(other.line_, {});
    lineLayout_ = std::exchange(other.lineLayout_, nullptr);
  }
  return *this;
}

void Record::setText(int field, std::string value) {
  if (setAs<std::string>(values_, field, std::move(value), "text")) {
    lineLayout_ = nullptr;
  }
}
void Record::setI16(int field, std::int16_t value) {
  if (setAs<std::int32_t>(values_, field, value, "a number")) {
    numberChanged(field);
  }
}
void Record::setI32(int field, std::int32_t value) {
  if (setAs<std::int32_t>(values_, field, value, "a number")) {
    numberChanged(field);
  }
}
void Record::setTruth(int field, bool value) {
  if (setAs<std::int32_t>(values_, field, value ? kTrue : kFalse, "a truth value")) {
    numberChanged(field);
  }
}

void Record::numberChanged(int field) {
  // A shuffle or an answer changes one short field of records whose texts run to hundreds of
  // bytes: the field is rewritten in place of formatting the whole line again. Anything out of
  // the ordinary drops the line, and the next save formats the record in full (and reports
  // what is wrong with it).
  const Layout* layout = lineLayout_;
  lineLayout_ = nullptr;
  if (layout == nullptr || values_.size() != layout->fields.size()) {
    return;
  }
  const FieldType type = layout->fields[static_cast<std::size_t>(field - 1)].type;
  const auto* n = std::get_if<std::int32_t>(&values_[static_cast<std::size_t>(field - 1)]);
  if (n == nullptr) {
    return;
  }
  char buf[16];
  std::string_view text;
  switch (type) {
  case FieldType::Bool:
    text = *n != 0 ? "#TRUE#" : "#FALSE#";
    break;
  case FieldType::Int16:
    if (*n < std::numeric_limits<std::int16_t>::min() ||
        *n > std::numeric_limits<std::int16_t>::max()) {
      return;
    }
    [[fallthrough]];
  case FieldType::Int32: {
    const auto res = std::to_chars(buf, buf + sizeof buf, *n);
    text = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
    break;
  }
  case FieldType::Text:
  case FieldType::Date:
    return;
  }
  // In a kept line every text is quoted and holds no quote, and no other field holds a comma.
  std::size_t pos = 0;
  for (int f = 1; f < field; ++f) {
    if (pos < line_.size() && line_[pos] == '"') {
      pos = line_.find('"', pos + 1);
      if (pos == std::string::npos) {
        return;
      }
      ++pos;
    } else {
      pos = line_.find(',', pos);
    }
    if (pos >= line_.size() || line_[pos] != ',') {
      return;
    }
    ++pos;
  }
  std::size_t end = field == layout->fieldCount() ? line_.size() - 2 : line_.find(',', pos);
  if (end == std::string::npos || end < pos || line_.size() < 2) {
    return;
  }
  if (end - pos == text.size()) {
    // Where the line lies, which is this record's alone.
    const auto at = static_cast<std::size_t>(line_.data() - lineOwner_->data()) + pos;
    std::copy(text.begin(), text.end(), lineOwner_->begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    std::string line;
    line.reserve(line_.size() - (end - pos) + text.size());
    line.append(line_.substr(0, pos)).append(text).append(line_.substr(end));
    lineOwner_ = std::make_shared<std::string>(std::move(line));
    line_ = *lineOwner_;
  }
  lineLayout_ = layout;
}
void Record::setDate(int field, Date value) {
  if (setAs<Date>(values_, field, value, "a date")) {
    lineLayout_ = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Formatting

namespace {

void formatInto(std::string& out, const Layout& layout, const Record& record, int recordNo,
                std::string_view fileName) {
  const auto& values = RecordCodec::values(record);
  if (static_cast<int>(values.size()) != layout.fieldCount()) {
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
    if (i > 0) {
      out += ',';
    }
    switch (def.type) {
    case FieldType::Text: {
      const auto* s = std::get_if<std::string>(&v);
      if (s == nullptr) {
        fail("the value is not text");
      }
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
        out += *n != 0 ? "#TRUE#" : "#FALSE#";
      } else if (def.type == FieldType::Int16 && (*n < std::numeric_limits<std::int16_t>::min() ||
                                                  *n > std::numeric_limits<std::int16_t>::max())) {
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
      if (!isValidDate(*d)) {
        fail("not a valid date: " + std::to_string(d->year) + "-" + std::to_string(d->month) + "-" +
             std::to_string(d->day));
      }
      out += '#';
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
  r.lineLayout_ = nullptr;
  std::string line;
  formatInto(line, layout, r, recordNo, fileName);
  line += "\r\n";
  r.lineOwner_ = std::make_shared<std::string>(std::move(line));
  r.line_ = *r.lineOwner_;
  r.lineLayout_ = &layout;
  return r.line_;
}

std::vector<std::string_view> recordLines(const Layout& layout, const std::vector<Record>& records,
                                          std::string_view fileName) {
  std::vector<std::string_view> lines;
  lines.reserve(records.size());
  int recordNo = 0;
  for (const Record& r : records) {
    ++recordNo;
    const std::string_view* kept = RecordCodec::keptLine(r, layout);
    lines.emplace_back(kept ? *kept : RecordCodec::formatKept(r, layout, recordNo, fileName));
  }
  return lines;
}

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
      records.reserve(s_.size() / (static_cast<std::size_t>(layout_.fieldCount()) * 8 + 2) + 1);
    }
    int read = 0;
    while (pos_ < s_.size()) {
      if (restIsBlankLines()) {
        canonical_ = false;
        break;
      }
      std::size_t lineEnd = pos_;
      while (lineEnd < s_.size() && isBlank(s_[lineEnd])) {
        ++lineEnd;
      }
      if (lineEnd < s_.size() && (s_[lineEnd] == '\n' || s_[lineEnd] == '\r')) {
        fail(read + 1, 0,
             "a blank line between records; blank lines are allowed only at the end of the "
             "file");
      }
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
    throw DataError(placeText(fileName_, layout_, recordNo, line_, fieldNo) + ": " + why);
  }

  /// True when only blanks and line ends remain (a lone CR among them is still an error).
  bool restIsBlankLines() const {
    for (std::size_t i = pos_; i < s_.size(); ++i) {
      char c = s_[i];
      if (c == '\r') {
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
    const bool canonicalBefore = canonical_;
    canonical_ = true;
    Record record = readFields(recordNo);
    if (lines_ && canonical_) {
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
      canonical_ = canonical_ && pos_ == fieldStart;
      bool quoted = false;
      std::string_view raw;
      if (pos_ < s_.size() && s_[pos_] == '"') {
        quoted = true;
        int startLine = line_;
        std::size_t start = ++pos_;
        std::size_t close = s_.find('"', start);
        if (close == std::string_view::npos) {
          line_ = startLine;
          fail(recordNo, f, "the quoted text is never closed");
        }
        raw = s_.substr(start, close - start);
        for (auto nl = raw.find('\n'); nl != std::string_view::npos; nl = raw.find('\n', nl + 1)) {
          ++line_;
        }
        pos_ = close + 1;
        skipBlanks();
        canonical_ = canonical_ && pos_ == close + 1;
        if (!atLineEnd() && s_[pos_] != ',') {
          fail(recordNo, f, "stray text after the closing quote: " + quoteForMessage(restOfLine()));
        }
      } else {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '\r' && s_[pos_] != '\n') {
          if (s_[pos_] == '"') {
            fail(recordNo, f, "a double quote inside unquoted text");
          }
          ++pos_;
        }
        raw = trimBlanks(s_.substr(start, pos_ - start));
        canonical_ = canonical_ && raw.size() == pos_ - start;
      }
      if (layout_.fields[static_cast<std::size_t>(f - 1)].type == FieldType::Text) {
        // Any bytes make a text; only a kept one needs its copy.
        canonical_ = canonical_ && quoted;
        if (keep_) {
          values.emplace_back(std::string(raw));
        }
      } else {
        Value value = convert(recordNo, f, raw, quoted);
        canonical_ = canonical_ && writtenAs(value, f, raw, quoted);
        if (keep_) {
          values.push_back(std::move(value));
        }
      }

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
        ++pos_; // the comma
      } else {
        if (!atLineEnd()) {
          fail(recordNo, f,
               "stray text after the last field: " + quoteForMessage(restOfLine()) +
                   " (the file's records have " + std::to_string(count) + " fields)");
        }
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
      return raw == std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
    }
    case FieldType::Bool:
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
      if (raw.empty()) {
        return std::int32_t{0};
      }
      std::int64_t v = 0;
      const char* first = raw.data();
      const char* last = raw.data() + raw.size();
      auto res = std::from_chars(first, last, v);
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
      if (raw.empty() || equalsNoCase(raw, "#FALSE#")) {
        return std::int32_t{kFalse};
      }
      if (equalsNoCase(raw, "#TRUE#")) {
        return std::int32_t{kTrue};
      }
      wrongType();
      break;
    case FieldType::Date: {
      if (quoted) {
        wrongType();
      }
      if (raw.empty()) {
        return Date{};
      }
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
      if (raw.size() != 12 || raw[0] != '#' || raw[5] != '-' || raw[8] != '-' || raw[11] != '#') {
        wrongType();
      }
      Date d{digits(1, 4), digits(6, 2), digits(9, 2)};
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
  int line_ = 1;
  bool keep_;
  std::shared_ptr<std::string> lines_;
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
  const std::string_view text = *bytes;
  Parser parser(layout, text, fileName, true, std::move(bytes));
  std::vector<Record> records = parser.run();
  canonical = parser.canonical();
  return records;
}

std::string fingerprint(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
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
