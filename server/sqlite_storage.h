// Storage in one SQLite file: WAL journal (readers never wait for the writer), the schema
// created and brought up to date when the file is opened, bound parameters only.
#pragma once

#include "server/storage.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

struct sqlite3;

namespace server {

/// The schema version this build writes (PRAGMA user_version).
inline constexpr int kSchemaVersion = 2;

class SqliteStorage final : public Storage {
public:
  /// Opens (creating when missing) the database file and migrates it to kSchemaVersion.
  /// Throws StorageError when it cannot, or when the file was made by a newer version.
  explicit SqliteStorage(const std::filesystem::path& file);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  bool addUpload(const Upload& upload, std::int64_t receivedAt) override;
  bool addScore(const ScoreLine& line, std::int64_t receivedAt, std::int64_t notBefore) override;
  void importScores(const std::vector<ScoreLine>& lines, std::int64_t receivedAt) override;
  Distributions distributions() override;
  void importUploads(const std::vector<Upload>& uploads, std::int64_t receivedAt) override;
  ItemTotals itemTotals(std::int64_t minResponses) override;
  Totals totals() override;

private:
  class Statement;
  class ScoreInsert;
  /// Inserts the upload row and its answers; its id.
  std::int64_t insertUpload(const Upload& upload, const std::string& digest,
                            std::int64_t receivedAt, std::int64_t continues, std::int64_t newFrom);
  void exec(const char* sql);
  void migrate();
  /// The statement of `sql` (a string literal), prepared on first use and kept; its user
  /// resets it when done.
  Statement& cached(const char* sql);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unordered_map<const char*, std::unique_ptr<Statement>> cache_;
};

} // namespace server
