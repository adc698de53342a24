// The twelve data files: their names in the application directory and their layouts.
#pragma once

#include "data/record.h"

#include <array>
#include <filesystem>
#include <string>

namespace data {

enum class FileId { qt1d, qpsd, qdsmd, t1, vrmd, vsmd, vcmd, cdd, uspd, tdd, tsgd, lin };

/// The eleven store/working pairs in the fixed order of copying and committing.
inline constexpr std::array<FileId, 11> kCopyOrder = {
    FileId::qt1d, FileId::qdsmd, FileId::qpsd, FileId::uspd, FileId::tdd, FileId::tsgd,
    FileId::t1,   FileId::vrmd,  FileId::vsmd, FileId::cdd,  FileId::vcmd};

/// All twelve files: the eleven pairs in kCopyOrder, then the login file.
inline constexpr std::array<FileId, 12> kAllFiles = {
    FileId::qt1d, FileId::qdsmd, FileId::qpsd, FileId::uspd, FileId::tdd,  FileId::tsgd,
    FileId::t1,   FileId::vrmd,  FileId::vsmd, FileId::cdd,  FileId::vcmd, FileId::lin};

const Layout& layoutOf(FileId id);
/// Short name, e.g. "qpsd".
const char* shortName(FileId id);
/// Working file name, e.g. "qpsd.enc"; for lin (no working copy) the store name "dlin.dll".
std::string workingName(FileId id);
/// Store file name, e.g. "dqpsmast.dll".
std::string storeName(FileId id);

std::filesystem::path workingPath(const std::filesystem::path& appDir, FileId id);
std::filesystem::path storePath(const std::filesystem::path& appDir, FileId id);

} // namespace data
