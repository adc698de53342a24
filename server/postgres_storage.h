// Storage in a PostgreSQL database, shared by any number of korvat-server processes: the
// schema created and brought up to date when the first connection opens (one process at a time,
// under an advisory lock), bound parameters only, a pool of connections. Nothing is kept in
// the process between requests, so every process on the database gives the same pages.
#pragma once

#include "server/postgres_connection.h"
#include "server/storage.h"

#include <string>

namespace server {

/// The schema version this build writes (table korvat_schema).
inline constexpr int kPostgresSchemaVersion = 1;

class PostgresStorage final : public Storage {
public:
  /// Connects to `url` (postgresql://...) with up to `connections` connections and migrates
  /// the schema. Throws StorageError when it cannot, or when the database was made by a newer
  /// version.
  PostgresStorage(const std::string& url, int connections);

  bool addUpload(const Upload& upload, std::int64_t receivedAt) override;
  bool addScore(const ScoreLine& line, std::int64_t receivedAt, std::int64_t notBefore) override;
  void importScores(const std::vector<ScoreLine>& lines, std::int64_t receivedAt) override;
  Distributions distributions() override;
  void importUploads(const std::vector<Upload>& uploads, std::int64_t receivedAt) override;
  ItemTotals itemTotals(std::int64_t minResponses) override;
  Totals totals() override;

private:
  void migrate(PostgresConnection& c);

  PostgresPool pool_;
};

} // namespace server
