/*
 * Maps each FileId to its short name, working-copy name, store name and record layout through one
 * table, built on first use, and answers name, path and layout queries from it. infoOf indexes
 * that table by the id's enum value and checks that the entry found carries that id, so the
 * table's order must follow FileId.
 */
#include "data/files.h"

#include "data/schema.h"

#include <stdexcept>

namespace data {

namespace {

struct FileInfo {
  FileId id;
  const char* shortName;
  const char* workingName; // nullptr: no working copy
  const char* storeName;
  Layout layout;
};

/// A file of schema S, its layout made from the schema's fields.
template <class S> FileInfo fileOf(const char* shortName, const char* working, const char* store) {
  // The layout takes the short name as its label and copies the schema's field list.
  return {S::kFile, shortName, working, store, {shortName, {S::kFields.begin(), S::kFields.end()}}};
}

const std::array<FileInfo, 12>& fileTable() {
  static const std::array<FileInfo, 12> kFiles = {{
      fileOf<Qt1d>("qt1d", "qt1d.enc", "dqtemp1.dll"),
      fileOf<Qpsd>("qpsd", "qpsd.enc", "dqpsmast.dll"),
      fileOf<Qdsmd>("qdsmd", "qdsmd.enc", "dqdsmast.dll"),
      fileOf<T1>("t1", "t1.enc", "dtemp1.dll"),
      fileOf<Vrmd>("vrmd", "vrmd.enc", "dvrmast.dll"),
      fileOf<Vsmd>("vsmd", "vsmd.enc", "dvsmast.dll"),
      fileOf<Vcmd>("vcmd", "vcmd.enc", "dvcmast.dll"),
      fileOf<Cdd>("cdd", "cdd.enc", "dcomdet.dll"),
      fileOf<Uspd>("uspd", "uspd.enc", "duserprof.dll"),
      fileOf<Tdd>("tdd", "tdd.enc", "dtesdet.dll"),
      fileOf<Tsgd>("tsgd", "tsgd.enc", "dtesgiv.dll"),
      fileOf<Lin>("lin", nullptr, "dlin.dll"),
  }};
  return kFiles;
}

const FileInfo& infoOf(FileId id) {
  const auto& files = fileTable();
  auto index = static_cast<std::size_t>(id);
  // Throws invalid_argument for an id past the table or an entry out of enum order.
  if (index >= files.size() || files[index].id != id) {
    throw std::invalid_argument("unknown data file id");
  }
  return files[index];
}

} // namespace

namespace detail {

// Throws logic_error naming both files when a table of one file is taken for another.
void wrongTable(const Layout& held, FileId wanted) {
  throw std::logic_error(std::string("a table of ") + held.fileLabel + " was taken for one of " +
                         shortName(wanted));
}

} // namespace detail

const Layout& layoutOf(FileId id) {
  return infoOf(id).layout;
}

const char* shortName(FileId id) {
  return infoOf(id).shortName;
}

std::string workingName(FileId id) {
  const FileInfo& info = infoOf(id);
  // Falls back to the store name where there is no working copy, as for lin.
  return info.workingName != nullptr ? info.workingName : info.storeName;
}

std::string storeName(FileId id) {
  return infoOf(id).storeName;
}

std::filesystem::path workingPath(const std::filesystem::path& appDir, FileId id) {
  return appDir / workingName(id);
}

std::filesystem::path storePath(const std::filesystem::path& appDir, FileId id) {
  return appDir / storeName(id);
}

} // namespace data
