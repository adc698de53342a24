/*
 * Finds a field's 1-based number by scanning the layout's fields in order, and throws a
 * logic_error naming the file and the field when none matches.
 */
#include "results/named_fields.h"

#include <stdexcept>

namespace results {

int fieldNumber(const data::Layout& layout, std::string_view name) {
  for (int i = 0; i < layout.fieldCount(); ++i) {
    if (name == layout.fields[static_cast<std::size_t>(i)].name)
      return i + 1;
  }
  throw std::logic_error("the layout of " + std::string(layout.fileLabel) + " has no field \"" +
                         std::string(name) + "\"");
}

} // namespace results
