/*
 * Helpers that tests use to set up and inspect an application folder on disk. They provide a
 * temporary folder that removes itself, write and read the store and working files in the data
 * layer's copy order, grow each working file by one record, and catch a data error's message.
 */
#include "tests/support/files.h"

#include "data/table.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace support {

namespace fs = std::filesystem;
using data::FileId;

TempDir::TempDir() {
  // A random name made afresh, apart from the folders of other test programs running at the
  // same time: create_directory says whether this call made it.
  std::random_device random;
  // Up to 100 tries, each with two random numbers in the name. create_directory returns false when
  // the name is already taken, so a clash just tries again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = fs::temp_directory_path() /
            ("korvat-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    if (fs::create_directory(path_))
      return;
  }
  // All 100 names were taken, so no folder can be promised and the test program stops.
  std::abort();
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when the folder is already gone or
  // cannot be removed.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void writeStore(const fs::path& appDir, const data::StoreTables& store) {
  for (FileId id : data::kCopyOrder)
    data::saveTable(data::storePath(appDir, id), store.of(id));
}

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A default-constructed end iterator reads to the end of the file, and a stream that failed to
  // open gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Snapshot snapshot(const fs::path& dir) {
  Snapshot files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = data::readFile(entry.path());
  return files;
}

Snapshot storeFiles(const fs::path& appDir) {
  Snapshot files;
  for (FileId id : data::kCopyOrder)
    files[data::storeName(id)] = data::readFile(data::storePath(appDir, id));
  return files;
}

Snapshot workingFiles(const fs::path& appDir) {
  Snapshot files;
  for (FileId id : data::kCopyOrder)
    files[data::workingName(id)] = data::readFile(data::workingPath(appDir, id));
  return files;
}

void changeWorkingFiles(const fs::path& appDir) {
  for (FileId id : data::kCopyOrder) {
    data::Table t = data::loadTable(appDir, id);
    // An empty table gets a blank record of its layout, so every file grows by one record either
    // way.
    data::Record r = t.empty() ? data::Record(t.layout()) : t[1];
    t.add(r);
    data::saveTable(appDir, id, t);
  }
}

std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const data::DataError& e) {
    return e.what();
  }
  return "(no error)";
}

} // namespace support
