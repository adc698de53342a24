/*
 * Implements Storage over one SQLite file. The constructor opens the file, sets WAL, full sync and
 * foreign keys, and migrate brings the schema to kSchemaVersion in one transaction. Every public
 * method takes mutex_, and each write runs in a BEGIN IMMEDIATE Transaction that rolls back unless
 * committed. Statements are prepared once through cached and kept in cache_, keyed by the SQL
 * pointer; each user resets its statement when done. The item tables grow per upload in C++, and
 * in bulk through kCountItems and kCountItemSeconds during migration and import.
 */
#include "server/sqlite_storage.h"

#include <array>
#include <memory>
#include <sqlite3.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {
namespace {

// Each step takes the schema from the version before it to the next; a file of version N
// runs the steps after N. Steps are only ever added, never changed.
constexpr std::array<const char*, kSchemaVersion> kMigrations = {
    R"sql(
CREATE TABLE uploads(
  id INTEGER PRIMARY KEY,
  received_at INTEGER NOT NULL,
  digest BLOB NOT NULL UNIQUE,
  tempval INTEGER NOT NULL,
  answers INTEGER NOT NULL,
  continues INTEGER REFERENCES uploads(id),
  new_from INTEGER NOT NULL);
CREATE TABLE answers(
  upload_id INTEGER NOT NULL REFERENCES uploads(id),
  position INTEGER NOT NULL,
  code TEXT NOT NULL,
  seconds INTEGER NOT NULL,
  level INTEGER NOT NULL,
  correct INTEGER NOT NULL,
  chosen INTEGER NOT NULL,
  PRIMARY KEY(upload_id, position)) WITHOUT ROWID;
CREATE TABLE scores(
  id INTEGER PRIMARY KEY,
  received_at INTEGER NOT NULL,
  line TEXT NOT NULL,
  sc INTEGER NOT NULL, rc INTEGER NOT NULL, cr INTEGER NOT NULL,
  ps INTEGER NOT NULL, ds INTEGER NOT NULL,
  verbal INTEGER NOT NULL, quant INTEGER NOT NULL, total INTEGER NOT NULL,
  login TEXT NOT NULL,
  chkval INTEGER NOT NULL);
CREATE INDEX scores_by_line ON scores(line, received_at);
CREATE TABLE score_counts(
  measure TEXT NOT NULL,
  value INTEGER NOT NULL,
  candidates INTEGER NOT NULL,
  PRIMARY KEY(measure, value)) WITHOUT ROWID;
)sql",
    // Item counts, filled from the answers stored so far: each answer once (those after an
    // upload's repeated beginning), in its upload's ability band (server/items.h).
    R"sql(
CREATE TABLE item_counts(
  code TEXT NOT NULL,
  level INTEGER NOT NULL,
  correct INTEGER NOT NULL,
  chosen INTEGER NOT NULL,
  band INTEGER NOT NULL,
  answers INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  PRIMARY KEY(code, level, correct, chosen, band)) WITHOUT ROWID;
CREATE TABLE item_seconds(
  code TEXT NOT NULL,
  seconds INTEGER NOT NULL,
  answers INTEGER NOT NULL,
  PRIMARY KEY(code, seconds)) WITHOUT ROWID;
)sql"};

/// Adds the answers of the uploads with an id above ?1 to the item counts; the same as
/// itemCountsOf and itemSecondsOf, in SQL.
constexpr const char* kCountItems = R"sql(
INSERT INTO item_counts(code, level, correct, chosen, band, answers, seconds)
SELECT a.code, a.level, a.correct, a.chosen, b.band, count(*), sum(a.seconds)
FROM answers a
JOIN uploads u ON u.id = a.upload_id
JOIN (SELECT upload_id,
             min(20, (4 * sum(CASE WHEN chosen = correct THEN level ELSE 0 END)) / count(*)) AS band
      FROM answers WHERE upload_id > ?1 GROUP BY upload_id) b ON b.upload_id = a.upload_id
WHERE a.upload_id > ?1 AND a.position > u.new_from
GROUP BY a.code, a.level, a.correct, a.chosen, b.band
ON CONFLICT(code, level, correct, chosen, band) DO UPDATE
  SET answers = answers + excluded.answers, seconds = seconds + excluded.seconds)sql";
// Groups the new answers by code and exact seconds, so the time spread per code is kept in its own
// table. Like kCountItems, it skips each upload's first new_from positions.
constexpr const char* kCountItemSeconds = R"sql(
INSERT INTO item_seconds(code, seconds, answers)
SELECT a.code, a.seconds, count(*)
FROM answers a JOIN uploads u ON u.id = a.upload_id
WHERE a.upload_id > ?1 AND a.position > u.new_from
GROUP BY a.code, a.seconds
ON CONFLICT(code, seconds) DO UPDATE SET answers = answers + excluded.answers)sql";

} // namespace

/// A prepared statement, reset for the next use when it goes out of scope.
class SqliteStorage::Statement {
public:
  // A length of -1 lets SQLite read the SQL up to its terminating zero. A failed prepare throws
  // StorageError with the connection's message.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      fail("prepare");
  }
  // Finalizing releases the statement. Cached statements live until cache_ is cleared.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Statement& bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may go out of scope right after
    // binding.
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bindBlob(int index, std::string_view bytes) {
    check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  /// One step: true while a row is there to read.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
      return true;
    if (rc != SQLITE_DONE) {
      const std::string message = sqlite3_errmsg(db_);
      // Resets before throwing, so a cached statement that failed is ready for its next user
      // instead of being left mid-step.
      reset();
      throw StorageError("database step: " + message);
    }
    return false;
  }
  /// Runs a statement that returns no rows, then makes it ready for the next bindings.
  void run() {
    // Steps past any rows until SQLITE_DONE, then resets and clears the bindings. On the next use,
    // any parameter left unbound is NULL rather than the previous value.
    while (step()) {
    }
    reset();
  }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  // The view points into SQLite's row buffer and holds only until the next step or reset; callers
  // that keep the text copy it. A NULL column gives an empty view.
  std::string_view text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string_view();
  }

private:
  void check(int rc) {
    if (rc != SQLITE_OK)
      fail("bind");
  }
  [[noreturn]] void fail(const char* what) {
    throw StorageError(std::string("database ") + what + ": " + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

/// BEGIN IMMEDIATE: takes the write lock first, so two writers never deadlock on upgrading.
/// Rolls back unless committed.
class Transaction {
public:
  // Waits up to the connection's busy timeout for the write lock, and throws if it cannot get it.
  explicit Transaction(sqlite3* db) : db_(db) { exec("BEGIN IMMEDIATE"); }
  // Any exit without commit rolls back, including an exception from a bind or step; the ROLLBACK's
  // own result is ignored.
  ~Transaction() {
    if (!done_)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // done_ is set only after COMMIT succeeds, so a failed COMMIT still rolls back in the
  // destructor.
  void commit() {
    exec("COMMIT");
    done_ = true;
  }

private:
  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw StorageError(std::string("database ") + sql + ": " + text);
    }
  }
  sqlite3* db_;
  bool done_ = false;
};

} // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& file) {
  // NOMUTEX turns off SQLite's own locking of the connection; mutex_ serialises the methods
  // instead.
  const int rc =
      sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle that carries a message; without one, the code's
    // generic text is used. The handle is closed either way.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StorageError("cannot open the database " + file.string() + ": " + message);
  }
  try {
    // Another process (a second server on the same file) may hold the write lock briefly.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // An upload is acknowledged only once it is on the disk: NORMAL would let a power cut take
    // commits the candidate was already told were stored.
    exec("PRAGMA synchronous=FULL");
    // SQLite enforces the REFERENCES clauses, such as uploads.continues and answers.upload_id,
    // only when this is set on the connection.
    exec("PRAGMA foreign_keys=ON");
    migrate();
  } catch (const StorageError& e) {
    // Closes the handle so the failed object holds nothing, and puts the file name in front of the
    // message.
    sqlite3_close(db_);
    db_ = nullptr;
    throw StorageError(file.string() + ": " + e.what());
  }
}

SqliteStorage::~SqliteStorage() {
  // Statements are finalized first, because sqlite3_close refuses a connection that still has open
  // statements.
  cache_.clear();
  sqlite3_close(db_);
}

SqliteStorage::Statement& SqliteStorage::cached(const char* sql) {
  // operator[] makes an empty slot on first use. The map is keyed by address, not text, so each
  // literal gets one statement.
  std::unique_ptr<Statement>& slot = cache_[sql];
  if (!slot)
    slot = std::make_unique<Statement>(db_, sql);
  return *slot;
}

void SqliteStorage::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw StorageError("database: " + text);
  }
}

void SqliteStorage::migrate() {
  // The version check, every step and the new user_version commit together, so a failed step
  // leaves the file at its old version.
  Transaction tx(db_);
  std::int64_t version = 0;
  {
    Statement st(db_, "PRAGMA user_version");
    if (st.step())
      version = st.integer(0);
  }
  if (version > kSchemaVersion) {
    throw StorageError("the database has schema version " + std::to_string(version) +
                       ", newer than this korvat-server knows (" + std::to_string(kSchemaVersion) +
                       ")");
  }
  // Runs the steps from the file's version onward: a new file (version 0) runs both, and a
  // version-1 file runs only the item tables.
  for (auto v = static_cast<std::size_t>(version); v < kMigrations.size(); ++v) {
    exec(kMigrations[v]);
    // After the step to version 2, the item tables are filled from every upload, since ?1 = 0 is
    // below any id. The band is four times the summed levels of answers whose chosen equals
    // correct, divided by the upload's answer count and capped at 20. For example, 10 answers with
    // such levels summing to 30 give 4·30/10 = 12.
    if (v + 1 == 2) {
      // The item counts start from every answer already stored.
      Statement(db_, kCountItems).bind(1, 0).run();
      Statement(db_, kCountItemSeconds).bind(1, 0).run();
    }
  }
  // PRAGMA takes no bound parameters; the number is our own constant.
  exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  tx.commit();
}

bool SqliteStorage::addUpload(const Upload& upload, std::int64_t receivedAt) {
  // The digests are computed before the lock, since they need no database.
  const std::vector<std::string> digests = uploadDigests(upload);
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  // After a later test of a series the program sends its whole response file again: the
  // answers of the tests before lead the upload, as an earlier upload. Noting which one, and
  // where the new answers start, lets statistics over answers count each answer once.
  std::int64_t continues = 0;
  std::int64_t newFrom = 0;
  Statement& earlier = cached("SELECT id FROM uploads WHERE digest = ?1");
  // Walks the digests from the last but one down to the first and stops at the first one stored;
  // with three digests it tries index 1, then 0. The last digest is this upload's own and is
  // inserted below.
  for (std::size_t k = digests.size() - 1; k-- > 0 && continues == 0;) {
    earlier.bindBlob(1, digests[k]);
    if (earlier.step()) {
      continues = earlier.integer(0);
      // new_from becomes k + 1. Only answers at a 1-based position above it count toward the item
      // tables.
      newFrom = static_cast<std::int64_t>(k + 1);
    }
    earlier.reset();
  }
  const std::int64_t id = insertUpload(upload, digests.back(), receivedAt, continues, newFrom);
  // A repeated upload writes nothing: the transaction rolls back and the caller reports it as
  // already stored.
  if (id == 0)
    return false;
  Statement& count = cached(
      "INSERT INTO item_counts(code, level, correct, chosen, band, answers, seconds) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(code, level, correct, chosen, band) "
      "DO UPDATE SET answers = answers + excluded.answers, seconds = seconds + excluded.seconds");
  // The item counts are written in the same transaction as the answers, so both commit or neither
  // does.
  for (const ItemCount& c : itemCountsOf(upload.answers, static_cast<std::size_t>(newFrom))) {
    count.bind(1, c.code)
        .bind(2, c.level)
        .bind(3, c.correct)
        .bind(4, c.chosen)
        .bind(5, c.band)
        .bind(6, c.answers)
        .bind(7, c.seconds)
        .run();
  }
  Statement& time = cached("INSERT INTO item_seconds(code, seconds, answers) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(code, seconds) DO UPDATE SET answers = answers + "
                           "excluded.answers");
  for (const ItemSeconds& t : itemSecondsOf(upload.answers, static_cast<std::size_t>(newFrom)))
    time.bind(1, t.code).bind(2, t.seconds).bind(3, t.answers).run();
  tx.commit();
  return true;
}

std::int64_t SqliteStorage::insertUpload(const Upload& upload, const std::string& digest,
                                         std::int64_t receivedAt, std::int64_t continues,
                                         std::int64_t newFrom) {
  // ON CONFLICT(digest) DO NOTHING makes a repeat a no-op, which sqlite3_changes then reports as
  // 0.
  Statement& insert = cached("INSERT INTO uploads(received_at, digest, tempval, answers, "
                             "continues, new_from) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                             "ON CONFLICT(digest) DO NOTHING");
  insert.bind(1, receivedAt)
      .bindBlob(2, digest)
      .bind(3, upload.tempval)
      .bind(4, static_cast<std::int64_t>(upload.answers.size()))
      .bind(6, newFrom);
  // Parameter 5 stays unbound when there is no earlier upload, which stores NULL, because run
  // cleared the previous bindings.
  if (continues != 0)
    insert.bind(5, continues);
  insert.run();
  if (sqlite3_changes(db_) == 0)
    return 0;
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  Statement& answer = cached("INSERT INTO answers(upload_id, position, code, seconds, level, "
                             "correct, chosen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  // Positions start at 1, to match the test position > new_from.
  std::int64_t position = 0;
  for (const Answer& a : upload.answers) {
    answer.bind(1, id)
        .bind(2, ++position)
        .bind(3, a.code)
        .bind(4, a.seconds)
        .bind(5, a.level)
        .bind(6, a.correct)
        .bind(7, a.chosen)
        .run();
  }
  return id;
}

void SqliteStorage::importUploads(const std::vector<Upload>& uploads, std::int64_t receivedAt) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  // The largest id before the import; the bulk count afterwards covers only the rows above it.
  std::int64_t before = 0;
  {
    Statement last(db_, "SELECT coalesce(max(id), 0) FROM uploads");
    if (last.step())
      before = last.integer(0);
  }
  for (const Upload& u : uploads) {
    // Imported uploads have no continuation and new_from 0, so every answer counts. One upload
    // already stored aborts the import and rolls all of it back.
    if (insertUpload(u, uploadDigests(u).back(), receivedAt, 0, 0) == 0)
      throw StorageError("an imported upload is stored already");
  }
  Statement(db_, kCountItems).bind(1, before).run();
  Statement(db_, kCountItemSeconds).bind(1, before).run();
  tx.commit();
}

ItemTotals SqliteStorage::itemTotals(std::int64_t minResponses) {
  std::lock_guard lock(mutex_);
  // One read transaction, so the three reads see the same answers.
  exec("BEGIN");
  ItemTotals out;
  try {
    Statement& counts = cached(
        "SELECT code, level, correct, chosen, band, answers, seconds FROM item_counts "
        "WHERE code IN (SELECT code FROM item_counts GROUP BY code HAVING sum(answers) >= ?1)");
    counts.bind(1, minResponses);
    while (counts.step()) {
      out.counts.push_back(
          {std::string(counts.text(0)), static_cast<std::int32_t>(counts.integer(1)),
           static_cast<std::int32_t>(counts.integer(2)),
           static_cast<std::int32_t>(counts.integer(3)),
           static_cast<std::int32_t>(counts.integer(4)), counts.integer(5), counts.integer(6)});
    }
    // Each cached statement is reset before the next query and before COMMIT, so none stays
    // active.
    counts.reset();
    Statement& seconds = cached(
        "SELECT code, seconds, answers FROM item_seconds "
        "WHERE code IN (SELECT code FROM item_counts GROUP BY code HAVING sum(answers) >= ?1)");
    seconds.bind(1, minResponses);
    while (seconds.step()) {
      out.seconds.push_back({std::string(seconds.text(0)),
                             static_cast<std::int32_t>(seconds.integer(1)), seconds.integer(2)});
    }
    seconds.reset();
    // The band totals cover every code, not only the listed ones. Bands outside 0 to kAbilityBands
    // - 1 are skipped.
    Statement& bands = cached("SELECT band, sum(answers) FROM item_counts GROUP BY band");
    while (bands.step()) {
      const std::int64_t band = bands.integer(0);
      if (band >= 0 && band < kAbilityBands)
        out.answersByBand[static_cast<std::size_t>(band)] = bands.integer(1);
    }
    bands.reset();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  exec("COMMIT");
  return out;
}

/// The two statements that store a score line: the line itself and its counts.
class SqliteStorage::ScoreInsert {
public:
  // Both statements come from the cache and are held by reference, so a ScoreInsert must not
  // outlive its SqliteStorage.
  explicit ScoreInsert(SqliteStorage& s)
      : insert(s.cached("INSERT INTO scores(received_at, line, sc, rc, cr, ps, ds, verbal, "
                        "quant, total, login, chkval) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")),
        count(s.cached("INSERT INTO score_counts(measure, value, candidates) VALUES(?1, ?2, 1) "
                       "ON CONFLICT(measure, value) DO UPDATE SET candidates = candidates + 1")) {}
  void run(const ScoreLine& line, std::int64_t receivedAt);

private:
  Statement& insert;
  Statement& count;
};

void SqliteStorage::ScoreInsert::run(const ScoreLine& line, std::int64_t receivedAt) {
  insert.bind(1, receivedAt)
      .bind(2, line.key())
      .bind(3, line.sc)
      .bind(4, line.rc)
      .bind(5, line.cr)
      .bind(6, line.ps)
      .bind(7, line.ds)
      .bind(8, line.verbal)
      .bind(9, line.quant)
      .bind(10, line.total)
      .bind(11, line.login)
      .bind(12, line.chkval)
      .run();
  // Counts each measure's value in score_counts, starting at 1 for a new (measure, value) pair, so
  // distributions need not scan scores.
  for (const Measure m : kMeasures)
    count.bind(1, measureKey(m)).bind(2, valueOf(line, m)).run();
}

bool SqliteStorage::addScore(const ScoreLine& line, std::int64_t receivedAt,
                             std::int64_t notBefore) {
  const std::string key = line.key();
  std::lock_guard lock(mutex_);
  // Looks for the same line key at or after notBefore. Older copies don't count, so a line can be
  // stored again once the window has passed.
  auto seen = [&] {
    Statement& st = cached("SELECT 1 FROM scores WHERE line = ?1 AND received_at >= ?2 LIMIT 1");
    st.bind(1, key).bind(2, notBefore);
    const bool found = st.step();
    st.reset();
    return found;
  };
  // A repeat is found without taking the write lock; a new line is looked for again under
  // it, since another server process may have stored it in between.
  if (seen())
    return false;
  Transaction tx(db_);
  if (seen())
    return false;
  ScoreInsert(*this).run(line, receivedAt);
  tx.commit();
  return true;
}

// Lines are stored with no repeat check, all in one transaction.
void SqliteStorage::importScores(const std::vector<ScoreLine>& lines, std::int64_t receivedAt) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  ScoreInsert insert(*this);
  for (const ScoreLine& line : lines)
    insert.run(line, receivedAt);
  tx.commit();
}

Distributions SqliteStorage::distributions() {
  std::lock_guard lock(mutex_);
  Distributions out;
  Statement& st = cached("SELECT measure, value, candidates FROM score_counts");
  while (st.step()) {
    Measure m{};
    // Rows whose measure key measureFromKey does not recognise are skipped.
    if (measureFromKey(st.text(0), m))
      out[m].add(static_cast<std::int32_t>(st.integer(1)), st.integer(2));
  }
  st.reset();
  return out;
}

Totals SqliteStorage::totals() {
  std::lock_guard lock(mutex_);
  Totals t;
  // newAnswers sums answers - new_from: an upload of 40 answers with new_from 25 adds 15.
  Statement st(db_, "SELECT (SELECT count(*) FROM uploads), (SELECT count(*) FROM answers), "
                    "(SELECT count(*) FROM scores), "
                    "(SELECT coalesce(sum(answers - new_from), 0) FROM uploads)");
  if (st.step()) {
    t.uploads = st.integer(0);
    t.answers = st.integer(1);
    t.scores = st.integer(2);
    t.newAnswers = st.integer(3);
  }
  return t;
}

} // namespace server
