#include "program/app_folder.h"

#include "data/files.h"
#include "data/folder_lock.h"
#include "data/os_files.h"
#include "data/table.h"

#include <algorithm>

namespace program {

namespace fs = std::filesystem;

bool holdsStore(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(data::storePath(dir, data::FileId::qt1d), ec);
}

std::vector<std::string> missingStoreFiles(const fs::path& dir) {
  std::vector<std::string> missing;
  for (const data::FileId id : data::kAllFiles) {
    std::error_code ec;
    if (!fs::is_regular_file(data::storePath(dir, id), ec))
      missing.push_back(data::storeName(id));
  }
  return missing;
}

namespace {

/// The problem of a folder that holds some of the store files but not all.
std::string partialStore(const fs::path& dir, const std::vector<std::string>& missing) {
  std::string names;
  for (const std::string& name : missing)
    names += (names.empty() ? "" : ", ") + name;
  return "The folder " + data::os::utf8Name(dir) +
         " holds some of the test files but not all of them: " + names +
         (missing.size() == 1 ? " is" : " are") +
         " missing.\n\nPut the missing files back, or start afresh with --data-dir naming an "
         "empty folder: the sample question bank is copied into it.";
}

/// The first bundled bank holding a store; empty when none does.
fs::path firstBundle(const std::vector<fs::path>& bundles) {
  for (const fs::path& bundle : bundles) {
    if (holdsStore(bundle))
      return bundle;
  }
  return {};
}

std::string noBank(const std::vector<fs::path>& bundles) {
  std::string looked;
  for (const fs::path& bundle : bundles)
    looked += "\n  " + data::os::utf8Name(bundle);
  return "No question bank was found to start from. Looked in:" + looked +
         "\nStart korvat with --data-dir naming a folder that holds the store files.";
}

} // namespace

FolderChoice chooseAppFolder(const std::optional<fs::path>& option, const fs::path& exeDir,
                             const fs::path& userDir, const std::vector<fs::path>& bundles) {
  std::error_code ec;
  if (option) {
    const fs::file_status status = fs::status(*option, ec);
    if (fs::is_directory(status)) {
      const std::vector<std::string> missing = missingStoreFiles(*option);
      if (missing.empty())
        return {*option, {}, {}};
      // A folder without any store file is filled as the per-user folder is at its first start.
      if (missing.size() == data::kAllFiles.size()) {
        const fs::path bundle = firstBundle(bundles);
        return {*option, bundle, bundle.empty() ? noBank(bundles) : std::string()};
      }
      return {*option, {}, partialStore(*option, missing)};
    }
    if (fs::exists(status))
      return {*option,
              {},
              data::os::utf8Name(*option) + " is not a folder. Name a folder with --data-dir."};
    if (ec && ec != std::errc::no_such_file_or_directory)
      return {*option,
              {},
              "The folder " + data::os::utf8Name(*option) + " cannot be used: " + ec.message()};
    return {*option, {}, "The folder " + data::os::utf8Name(*option) + " does not exist."};
  }
  // The plan file is copied last when a folder is filled, so a folder holding it was filled
  // whole; files missing since were taken away.
  for (const fs::path& dir : {exeDir, userDir}) {
    if (dir.empty() || !holdsStore(dir))
      continue;
    const std::vector<std::string> missing = missingStoreFiles(dir);
    return {dir, {}, missing.empty() ? std::string() : partialStore(dir, missing)};
  }
  const fs::path bundle = firstBundle(bundles);
  return {userDir, bundle, bundle.empty() ? noBank(bundles) : std::string()};
}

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

} // namespace program
