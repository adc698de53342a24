// Fields of a record read by the names their file's layout gives them (data/files.cpp), so
// that the code above the tables never spells a field number. One small class, so that typed
// layouts can take its place in one step.
#pragma once

#include "data/record.h"
#include "data/table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace results {

/// The 1-based number of the field called `name` in `layout`; throws std::logic_error when
/// the layout has no field of that name.
int fieldNumber(const data::Layout& layout, std::string_view name);

/// One record of a table, its fields looked up by name.
class NamedRecord {
public:
  NamedRecord(const data::Table& table, int slot) : rec_(table[slot]), layout_(table.layout()) {}

  const std::string& text(std::string_view name) const {
    return rec_.text(fieldNumber(layout_, name));
  }
  std::int32_t i32(std::string_view name) const { return rec_.i32(fieldNumber(layout_, name)); }
  std::int16_t i16(std::string_view name) const { return rec_.i16(fieldNumber(layout_, name)); }

private:
  const data::Record& rec_;
  const data::Layout& layout_;
};

} // namespace results
