// Test support for the files of an application folder: a temporary folder, a store written
// into one, the bytes of its files, and the message a data error carries.
#pragma once

#include "data/store.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace support {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

/// Writes the tables as the eleven store files of `appDir`.
void writeStore(const std::filesystem::path& appDir, const data::StoreTables& store);

/// The bytes of a file, read whole past the data layer (so nothing it has pending is written
/// first); empty when the file cannot be opened.
std::string fileBytes(const std::filesystem::path& file);

/// File names with their bytes.
using Snapshot = std::map<std::string, std::string>;

/// Every file of the folder with its bytes (data::readFile, so anything but a file fails).
Snapshot snapshot(const std::filesystem::path& dir);
/// The eleven store files of `appDir` with their bytes.
Snapshot storeFiles(const std::filesystem::path& appDir);
/// The eleven working files of `appDir` with their bytes.
Snapshot workingFiles(const std::filesystem::path& appDir);

/// Changes every working file of `appDir` as a test sat there would: each gets a record more
/// (a copy of its first, or an empty record), so an old and a new store differ in every file.
void changeWorkingFiles(const std::filesystem::path& appDir);

/// What the data::DataError that `f` throws says, or "(no error)".
std::string messageOf(const std::function<void()>& f);

} // namespace support
