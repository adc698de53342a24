/*
 * Picks the folder the program works in and seeds it with store files. An explicit option wins
 * when it names an existing directory and otherwise comes back with an error text. Without one,
 * the executable's folder and then the user folder are taken when they hold the plan store.
 * Failing both, the user folder is chosen together with the first bank holding that store, for
 * fillFromBank to copy from; with no such bank, the error lists every bank looked in.
 */
#include "front/qt/app_folder.h"

#include "data/files.h"
#include "data/folder_lock.h"
#include "data/os_files.h"
#include "data/table.h"

#include <algorithm>

namespace front {

namespace fs = std::filesystem;

fs::path pathOf(const QString& text) {
  return fs::path(text.toStdU16String());
}

QString textOf(const fs::path& name) {
  return QString::fromStdU16String(name.u16string());
}

bool holdsStore(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(data::storePath(dir, data::FileId::qt1d), ec);
}

FolderChoice chooseAppFolder(const std::optional<fs::path>& option, const fs::path& exeDir,
                             const fs::path& userDir, const std::vector<fs::path>& bundles) {
  std::error_code ec;
  if (option) {
    const fs::file_status status = fs::status(*option, ec);
    if (fs::is_directory(status))
      return {*option, {}, {}};
    if (fs::exists(status))
      return {*option,
              {},
              data::os::utf8Name(*option) + " is not a folder. Name a folder with --data-dir."};
    // A failure other than "no such file" (a permission error, say) is reported with the system's
    // reason; a path that is simply missing falls through to the last message.
    if (ec && ec != std::errc::no_such_file_or_directory)
      return {*option,
              {},
              "The folder " + data::os::utf8Name(*option) + " cannot be used: " + ec.message()};
    return {*option, {}, "The folder " + data::os::utf8Name(*option) + " does not exist."};
  }
  if (!exeDir.empty() && holdsStore(exeDir))
    return {exeDir, {}, {}};
  if (holdsStore(userDir))
    return {userDir, {}, {}};
  for (const fs::path& bundle : bundles) {
    if (holdsStore(bundle))
      return {userDir, bundle, {}};
  }
  std::string looked;
  for (const fs::path& bundle : bundles)
    looked += "\n  " + data::os::utf8Name(bundle);
  return {userDir,
          {},
          "No question bank was found to start from. Looked in:" + looked +
              "\nStart korvat with --data-dir naming a folder that holds the store files."};
}

// Returns how many files were copied. A file already in `dir` is never overwritten, so running
// again after everything was copied returns 0, and lock files in the bank are skipped.
int fillFromBank(const fs::path& bank, const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(bank)) {
    if (entry.is_regular_file() && !data::isLockFile(entry.path()))
      files.push_back(entry.path());
  }
  // The plan file marks a filled folder, so it comes last: a start interrupted half-way fills
  // the rest next time.
  const std::string marker = data::storeName(data::FileId::qt1d);
  std::stable_partition(files.begin(), files.end(),
                        [&](const fs::path& f) { return f.filename() != marker; });
  int copied = 0;
  for (const fs::path& file : files) {
    const fs::path target = dir / file.filename();
    std::error_code ec;
    if (fs::exists(target, ec))
      continue;
    data::writeFileAtomic(target, data::readFile(file));
    ++copied;
  }
  return copied;
}

} // namespace front
