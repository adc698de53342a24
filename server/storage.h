// Where the server keeps what it receives: the answer uploads and the score lines, and beside
// the score lines a count per value of each measure, kept up to date as each line is stored,
// so a comparison reads a few hundred counts however many scores are stored. Beside the
// answers, likewise, counts per question for the item statistics (server/items.h).
//
// One small interface with two implementations: a SQLite file (sqlite_storage.h) and a
// PostgreSQL database (postgres_storage.h), which several server processes can share. Every
// implementation is safe to call from several threads at once, and keeps nothing in memory
// that another process on the same database would need.
#pragma once

#include "server/items.h"
#include "server/query.h"
#include "server/statistics.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

/// A storage failure (the database cannot be opened, read or written).
class StorageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// How much is stored, for the log and for checks.
struct Totals {
  std::int64_t uploads = 0;
  std::int64_t answers = 0;
  std::int64_t scores = 0;
  /// Answers that do not repeat an earlier upload (see addUpload).
  std::int64_t newAnswers = 0;
  bool operator==(const Totals&) const = default;
};

class Storage {
public:
  virtual ~Storage() = default;

  /// Stores the upload and its answers with the time it arrived (seconds since the epoch),
  /// unless the same upload (same tempval and testdata) is stored already. True when it was
  /// stored now. When its leading answers are exactly an upload stored before (the program
  /// sends every answer of the series, so the upload after test 2 begins with test 1's), the
  /// upload notes that one and the number of those answers, so each answer is counted once.
  virtual bool addUpload(const Upload& upload, std::int64_t receivedAt) = 0;

  /// Stores the score line and counts it in the distributions, in one transaction, unless
  /// the same line was stored at `notBefore` or later. True when it was stored now.
  virtual bool addScore(const ScoreLine& line, std::int64_t receivedAt, std::int64_t notBefore) = 0;

  /// Stores many score lines in one transaction, without the duplicate check (for seeding a
  /// database and for measurements).
  virtual void importScores(const std::vector<ScoreLine>& lines, std::int64_t receivedAt) = 0;

  /// The distributions of every stored score line.
  virtual Distributions distributions() = 0;

  /// Stores many uploads at once, each as a new one (no duplicate or repeat check), with the
  /// database's bulk path (for seeding a database and for measurements).
  virtual void importUploads(const std::vector<Upload>& uploads, std::int64_t receivedAt) = 0;

  /// The item counts of the codes answered at least `minResponses` times (each answer
  /// counted once, see addUpload), and the answers per ability band over every code.
  virtual ItemTotals itemTotals(std::int64_t minResponses) = 0;

  virtual Totals totals() = 0;
};

/// The SHA-256 digests of an upload's leading 1, 2, ... n answers (the last one is the whole
/// upload's): the digest of (tempval, testdata) as sent, cut after every fifth comma. Two
/// uploads are the same when their last digests are.
std::vector<std::string> uploadDigests(const Upload& upload);

/// The storage `db` names: a PostgreSQL database for a postgresql:// or postgres:// address
/// (with up to `connections` connections), else a SQLite file. Throws StorageError.
std::unique_ptr<Storage> openStorage(const std::string& db, int connections);

/// True when `db` names a PostgreSQL database rather than a file.
bool isPostgresAddress(const std::string& db);

} // namespace server
