/*
 * Holds a record's field values, one per field of its layout, numbered from 1, behind getters and
 * setters that check the field number and the held type. A record may also keep the text line it
 * was read from, as a view into a shared string. Changing a text or a date drops that line.
 * Changing a number rewrites just that field inside the line, so the line can still serve at the
 * next save.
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
// Record

Record::Record(const Layout& layout) {
  // Each field starts as the empty value of its layout type, so the typed getters find the
  // alternative they expect before any field is set.
  values_.reserve(layout.fields.size());
  for (const FieldSpec& f : layout.fields) {
    values_.push_back(emptyValue(f.type));
  }
}

const Value& Record::value(int field) const {
  // Field 0 and numbers past the count throw rather than index the vector.
  if (field < 1 || field > fieldCount()) {
    throw std::out_of_range("record field " + std::to_string(field) + " out of range 1.." +
                            std::to_string(fieldCount()));
  }
  return values_[static_cast<std::size_t>(field - 1)];
}

namespace {

// Returns the held alternative by reference; a field holding another type throws, naming the field
// and the expected kind.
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
  // Numbers are held as 32 bits, so a 16-bit read checks the range: 40000 throws instead of
  // wrapping.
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
  // An equal value reports no change, so the caller leaves the kept line alone.
  if (*held == v) {
    return false;
  }
  *held = std::move(v);
  return true;
}

} // namespace

// The moved-from line is left with an empty view and no layout.
KeptLine::KeptLine(KeptLine&& other) noexcept
    : owner_(std::move(other.owner_)), line_(std::exchange(other.line_, {})),
      layout_(std::exchange(other.layout_, nullptr)) {}

KeptLine& KeptLine::operator=(KeptLine&& other) noexcept {
  if (this != &other) {
    owner_ = std::move(other.owner_);
    line_ = std::exchange(other.line_, {});
    layout_ = std::exchange(other.layout_, nullptr);
  }
  return *this;
}

// The view must lie inside *owner; sharing the owner keeps those bytes alive as long as the view.
void KeptLine::keep(const Layout& layout, std::shared_ptr<std::string> owner,
                    std::string_view line) {
  owner_ = std::move(owner);
  line_ = line;
  layout_ = &layout;
}

void KeptLine::keepOwn(const Layout& layout, std::string line) {
  owner_ = std::make_shared<std::string>(std::move(line));
  line_ = *owner_;
  layout_ = &layout;
}

void KeptLine::replace(std::size_t start, std::size_t end, std::string_view text) {
  // With equal lengths the bytes are overwritten in place, at start plus the line's offset inside
  // its owner.
  if (end - start == text.size()) {
    // Where the line lies, which is this record's alone.
    const auto at = static_cast<std::size_t>(line_.data() - owner_->data()) + start;
    std::copy(text.begin(), text.end(), owner_->begin() + static_cast<std::ptrdiff_t>(at));
    return;
  }
  std::string line;
  // A 10-character line with 2 characters replaced by 3 comes out as 11.
  line.reserve(line_.size() - (end - start) + text.size());
  line.append(line_.substr(0, start)).append(text).append(line_.substr(end));
  owner_ = std::make_shared<std::string>(std::move(line));
  line_ = *owner_;
}

Record& Record::operator=(const Record& other) {
  if (this != &other) {
    values_ = other.values_;
    // The kept line is not copied, so the copy is formatted in full at its next save.
    kept_ = KeptLine{};
  }
  return *this;
}

void Record::setText(int field, std::string value) {
  if (setAs<std::string>(values_, field, std::move(value), "text")) {
    kept_.drop();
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
  const Layout* layout = kept_.layout();
  // The layout is read before the line is dropped. Every early return leaves the line dropped;
  // keepFor at the end takes the rewritten line back.
  kept_.drop();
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
    // An out-of-range value keeps the line dropped, so the full format meets it at the save.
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
  const std::string_view line = kept_.text();
  std::size_t pos = 0;
  // Skips the earlier fields. In "x",12,7 for field 2, the quote at 0 closes at 2, the comma at 3
  // is passed, and pos becomes 4.
  for (int f = 1; f < field; ++f) {
    if (pos < line.size() && line[pos] == '"') {
      pos = line.find('"', pos + 1);
      if (pos == std::string::npos) {
        return;
      }
      ++pos;
    } else {
      pos = line.find(',', pos);
    }
    if (pos >= line.size() || line[pos] != ',') {
      return;
    }
    ++pos;
  }
  // The last field ends two characters before the line's end, any other at its next comma; for
  // field 2 above, end is 6.
  std::size_t end = field == layout->fieldCount() ? line.size() - 2 : line.find(',', pos);
  if (end == std::string::npos || end < pos || line.size() < 2) {
    return;
  }
  kept_.replace(pos, end, text);
  kept_.keepFor(*layout);
}
void Record::setDate(int field, Date value) {
  if (setAs<Date>(values_, field, value, "a date")) {
    kept_.drop();
  }
}

} // namespace data
