/*
 * Converts file and folder names between Qt text and filesystem paths by way of UTF-16, rather
 * than the system's narrow encoding.
 */
#include "front/qt/file_names.h"

namespace front {

namespace fs = std::filesystem;

fs::path pathOf(const QString& text) {
  return fs::path(text.toStdU16String());
}

QString textOf(const fs::path& name) {
  return QString::fromStdU16String(name.u16string());
}

} // namespace front
