// In-memory tables: slot 0 unused, records from slot 1 in file order, and the next free slot.
#pragma once

#include "data/files.h"
#include "data/record.h"
#include "data/writer.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace data {

/// A whole file held in memory. Slots run from 1 to next() - 1; the table grows past 500
/// records instead of cutting anything off.
class Table {
public:
  explicit Table(const Layout& layout);
  /// Copies and moves carry the records, never the lifetime (see lifetime()).
  Table(const Table& other);
  Table(Table&& other) noexcept;
  Table& operator=(const Table& other);
  Table& operator=(Table&& other) noexcept;
  ~Table() = default;

  const Layout& layout() const { return *layout_; }
  /// Next free slot: records held + 1 (1 for an empty table).
  int next() const { return static_cast<int>(records_.size()) + 1; }
  int size() const { return static_cast<int>(records_.size()); }
  bool empty() const { return records_.empty(); }

  Record& operator[](int slot);             ///< slot in 1 .. next() - 1
  const Record& operator[](int slot) const; ///< slot in 1 .. next() - 1
  /// Appends at slot next().
  void add(Record record);
  void clear() { records_.clear(); }

  const std::vector<Record>& records() const { return records_; }
  std::vector<Record>& records() { return records_; }

  /// Expires when this table object goes, so a save put off to the end of an event
  /// (AppDir::saveLater) is dropped with a table that went before it.
  std::weak_ptr<const void> lifetime() const;

private:
  const Layout* layout_;
  std::vector<Record> records_;
  mutable std::shared_ptr<const void> lifetime_;
};

/// Reads a whole file. Throws DataError naming the file when it is missing, unreadable or
/// malformed. A cleared working file (one empty line) loads as an empty table.
Table loadTable(const std::filesystem::path& file, const Layout& layout);
Table loadTable(const std::filesystem::path& appDir, FileId id); ///< the working file of `id`

/// Writes a whole table atomically (temporary file, flush, rename, folder flush) through
/// `writer`.
void saveTable(const std::filesystem::path& file, const Table& table,
               Writer& writer = systemWriter());
void saveTable(const std::filesystem::path& appDir, FileId id, const Table& table);

} // namespace data
