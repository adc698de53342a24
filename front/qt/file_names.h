// File and folder names between Qt's texts and the file system.
#pragma once

#include <QString>
#include <filesystem>

namespace front {

/// The file or folder name Qt's text stands for, every character kept on every system (the
/// system's narrow encoding of names may lack some: Windows's ANSI code pages do).
std::filesystem::path pathOf(const QString& text);
/// Qt's text for a file or folder name.
QString textOf(const std::filesystem::path& name);

} // namespace front
