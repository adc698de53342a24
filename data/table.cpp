/*
 * Implements Table's storage and its whole-file load and save helpers. Records sit in a vector
 * where slot n is element n - 1. loadTable parses a file's bytes through its layout, and saveTable
 * hands the layout's record lines to a Writer. Copies and moves take the layout and records but
 * not the lifetime token, so a new table starts without one.
 */
#include "data/table.h"

#include <cassert>
#include <stdexcept>

namespace data {

Table::Table(const Layout& layout) : layout_(&layout) {}

// A copy is another table: it does not share the original's lifetime.
Table::Table(const Table& other) : layout_(other.layout_), records_(other.records_) {}
Table::Table(Table&& other) noexcept
    : layout_(other.layout_), records_(std::move(other.records_)) {}

Table& Table::operator=(const Table& other) {
  if (this != &other) {
    layout_ = other.layout_;
    records_ = other.records_;
  }
  return *this;
}

Table& Table::operator=(Table&& other) noexcept {
  layout_ = other.layout_;
  records_ = std::move(other.records_);
  return *this;
}

// Made on first request and kept for this object's life. Callers hold only weak pointers, which
// expire when the table is destroyed. Being mutable lets a const table create it.
std::weak_ptr<const void> Table::lifetime() const {
  if (!lifetime_)
    lifetime_ = std::make_shared<char>();
  return lifetime_;
}

// Slot 1 maps to element 0. With 3 records, next() is 4, so slots 1..3 pass and slot 4 throws,
// naming the file label and the range 1..3. The assert stops debug builds first, and the throw
// covers builds without asserts.
Record& Table::operator[](int slot) {
  assert(slot >= 1 && slot < next() && "table slot out of range");
  if (slot < 1 || slot >= next()) {
    throw std::out_of_range(std::string(layout_->fileLabel) + ": slot " + std::to_string(slot) +
                            " out of range 1.." + std::to_string(next() - 1));
  }
  return records_[static_cast<std::size_t>(slot - 1)];
}

const Record& Table::operator[](int slot) const {
  return const_cast<Table&>(*this)[slot]; // NOLINT: same checks for both
}

void Table::add(Record record) {
  records_.push_back(std::move(record));
}

// Only the file's name, not its folder, goes to the parser for its messages.
Table loadTable(const std::filesystem::path& file, const Layout& layout) {
  std::string bytes = readFile(file);
  Table table(layout);
  table.records() = parseRecords(layout, bytes, file.filename().string());
  return table;
}

// Reads the working copy of `id`, not its store file.
Table loadTable(const std::filesystem::path& appDir, FileId id) {
  return loadTable(workingPath(appDir, id), layoutOf(id));
}

void saveTable(const std::filesystem::path& file, const Table& table, Writer& writer) {
  // The records' kept lines go to the file as they are, never joined into one copy.
  writer.writeFile(file, recordLines(table.layout(), table.records(), file.filename().string()));
}

// Goes through the default writer.
void saveTable(const std::filesystem::path& appDir, FileId id, const Table& table) {
  saveTable(workingPath(appDir, id), table);
}

} // namespace data
