// data/: the record text format, the twelve file layouts, tables, the store and the lock that
// keeps one program per application folder.
//
// Everything the program knows lives in small text files of comma-separated records in the
// application directory. This layer reads and writes them whole; the screens above it only
// ever see `Table`s of `Record`s, addressed by 1-based slot and by the named fields of each
// file's schema (schema.h), which also gives the layouts their field numbers. Text is kept as
// the bytes of the file (8-bit, Windows-1252) so every file round-trips unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace data {

/// A day without time of day, written as #yyyy-mm-dd#.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const Date&) const = default;
};

/// Truth values as the files and the screens hold them.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

enum class FieldType { Text, Int16, Int32, Bool, Date };

/// One field of a layout: its type and a short English name used in messages.
struct FieldSpec {
  FieldType type;
  const char* name;
};

/// The ordered fields of one file's records.
struct Layout {
  const char* fileLabel; ///< short name used in messages, e.g. "qpsd"
  std::vector<FieldSpec> fields;
  int fieldCount() const { return static_cast<int>(fields.size()); }
};

/// Any failure to read, check or write a data file. The message names the file and, where it
/// applies, the record, the line and the field, in words a candidate or bank author can act on.
class DataError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Integers (16- and 32-bit and truth values) are held as int32; text as bytes; dates as Date.
using Value = std::variant<std::string, std::int32_t, Date>;

/// The line a record was last read or written as (CR LF included), for one layout, so a save
/// formats only the records that changed since. Lines of records read together stay in the
/// file's bytes they were read from, where unchanged neighbours lie side by side and a save
/// writes them as one piece; a number rewritten at its own length is rewritten there. That is
/// sound because the bytes of a line belong to one record: a kept line can be moved to another
/// record, never copied.
class KeptLine {
public:
  KeptLine() = default;
  KeptLine(const KeptLine&) = delete;
  KeptLine& operator=(const KeptLine&) = delete;
  KeptLine(KeptLine&& other) noexcept;
  KeptLine& operator=(KeptLine&& other) noexcept;
  ~KeptLine() = default;

  /// The line kept for `layout`; nullptr when none is (the record changed since).
  const std::string_view* lineFor(const Layout& layout) const {
    return layout_ == &layout ? &line_ : nullptr;
  }
  /// The layout the line is kept for; nullptr when none is kept.
  const Layout* layout() const { return layout_; }
  /// Keeps `line`, which lies in the bytes `owner` holds, as the line for `layout`.
  void keep(const Layout& layout, std::shared_ptr<std::string> owner, std::string_view line);
  /// Keeps `line` as the line for `layout`, in bytes of its own.
  void keepOwn(const Layout& layout, std::string line);
  /// Forgets the line: the record changed.
  void drop() { layout_ = nullptr; }
  /// The line, which a change left as it is or brought in step by replace, is kept for
  /// `layout` again.
  void keepFor(const Layout& layout) { layout_ = &layout; }
  /// Replaces the bytes from `start` to `end` of the line by `text`: where they lie when the
  /// length stays, else in a new line of its own. The line stays kept for its layout.
  void replace(std::size_t start, std::size_t end, std::string_view text);
  /// The line itself, whether or not kept for a layout.
  std::string_view text() const { return line_; }

private:
  std::shared_ptr<std::string> owner_;
  std::string_view line_;
  const Layout* layout_ = nullptr;
};

/// One record of a layout. Field numbers are 1-based, as in the file layouts. The accessors
/// throw std::out_of_range for a field number outside 1..fieldCount() and std::logic_error for
/// a field held as another kind (text, number, date); i16 throws std::overflow_error for a
/// value that does not fit 16 bits. An empty date (all parts 0) is written as an empty field.
class Record {
public:
  Record() = default;
  /// A copy has the fields only: the line kept for a record is its own to rewrite in place.
  Record(const Record& other) : values_(other.values_) {}
  Record& operator=(const Record& other);
  Record(Record&& other) noexcept = default;
  Record& operator=(Record&& other) noexcept = default;
  ~Record() = default;
  /// A record of `layout` with every field empty, 0 or False.
  explicit Record(const Layout& layout);

  int fieldCount() const { return static_cast<int>(values_.size()); }

  const std::string& text(int field) const;
  std::int16_t i16(int field) const;
  std::int32_t i32(int field) const;
  bool truth(int field) const; ///< True when the field holds -1 (any non-zero value)
  Date date(int field) const;

  void setText(int field, std::string value);
  void setI16(int field, std::int16_t value);
  void setI32(int field, std::int32_t value);
  void setTruth(int field, bool value); ///< stores -1 or 0
  void setDate(int field, Date value);

  const Value& value(int field) const;
  /// Records are equal when their fields are; the kept line plays no part.
  bool operator==(const Record& other) const { return values_ == other.values_; }

private:
  friend class RecordCodec;
  /// Brings the kept line in step with the number field `field` just changed, or drops it.
  void numberChanged(int field);
  std::vector<Value> values_;
  // Any change to a field drops the line, or rewrites a number in it.
  mutable KeptLine kept_;
};

/// The bytes of a field as a message quotes them: every control character (a NUL, a line break)
/// written as \xNN, since a message is passed on as a C string and shown as text.
std::string printableBytes(std::string_view bytes);

/// Fingerprint of bytes (64-bit FNV-1a in 16 hex digits): tells a file changed or damaged since
/// it was written, not one made to match.
std::string fingerprint(std::string_view bytes);

/// Formats one record in canonical form (no line ending). Throws DataError when a text holds a
/// double quote, which the format cannot carry.
std::string formatRecord(const Layout& layout, const Record& record);

/// Parses a whole file's bytes into records of `layout`. Throws DataError naming `fileName`,
/// the record number, the line and the field on any malformed input. Trailing blank lines at
/// the very end are allowed; a blank line anywhere else is an error.
std::vector<Record> parseRecords(const Layout& layout, std::string_view bytes,
                                 std::string_view fileName);
/// As above; `canonical` tells whether `bytes` are exactly what formatRecords writes for the
/// records, so a copy can write them as they are instead of formatting every record again.
std::vector<Record> parseRecords(const Layout& layout, std::string_view bytes,
                                 std::string_view fileName, bool& canonical);
/// As above; each record read in canonical form also keeps its line, so the first save of
/// records that are to be saved again formats only those that changed.
std::vector<Record> parseKeepingLines(const Layout& layout, std::shared_ptr<std::string> bytes,
                                      std::string_view fileName, bool& canonical);
/// Checks a whole file's bytes exactly as parseRecords reads them (throwing the same
/// DataError) without keeping any record; returns whether they are canonical as above.
bool checkRecords(const Layout& layout, std::string_view bytes, std::string_view fileName);

/// Formats records, each followed by CR LF. A record keeps its formatted line, so formatting
/// the same records again costs only the copy for those that did not change in between.
std::string formatRecords(const Layout& layout, const std::vector<Record>& records);
/// Formats records, each followed by CR LF; a DataError names `fileName` and the record number.
std::string formatRecords(const Layout& layout, const std::vector<Record>& records,
                          std::string_view fileName);
/// The lines formatRecords would join, CR LF included, one per record: the records that
/// changed since they were last formatted are formatted, the others give their kept lines.
/// The views stay valid until a record changes or goes; a DataError names `fileName`.
std::vector<std::string_view> recordLines(const Layout& layout, const std::vector<Record>& records,
                                          std::string_view fileName);

} // namespace data
