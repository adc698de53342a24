#include "server/postgres_storage.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

namespace server {
namespace {

using Json = nlohmann::json;

// Each step takes the schema from the version before it to the next; a database of version N
// runs the steps after N. Steps are only ever added, never changed.
constexpr std::array<const char*, kPostgresSchemaVersion> kMigrations = {
    R"sql(
CREATE TABLE uploads(
  id bigserial PRIMARY KEY,
  received_at bigint NOT NULL,
  digest bytea NOT NULL UNIQUE,
  tempval integer NOT NULL,
  answers integer NOT NULL,
  continues bigint REFERENCES uploads(id),
  new_from integer NOT NULL);
CREATE TABLE answers(
  upload_id bigint NOT NULL REFERENCES uploads(id),
  position integer NOT NULL,
  code text NOT NULL,
  seconds integer NOT NULL,
  level integer NOT NULL,
  correct integer NOT NULL,
  chosen integer NOT NULL,
  PRIMARY KEY(upload_id, position));
CREATE TABLE scores(
  id bigserial PRIMARY KEY,
  received_at bigint NOT NULL,
  line text NOT NULL,
  sc integer NOT NULL, rc integer NOT NULL, cr integer NOT NULL,
  ps integer NOT NULL, ds integer NOT NULL,
  verbal integer NOT NULL, quant integer NOT NULL, total integer NOT NULL,
  login text NOT NULL,
  chkval integer NOT NULL);
CREATE INDEX scores_by_line ON scores(line, received_at);
CREATE TABLE score_counts(
  measure text NOT NULL,
  value integer NOT NULL,
  candidates bigint NOT NULL,
  PRIMARY KEY(measure, value));
CREATE TABLE item_counts(
  code text NOT NULL,
  level integer NOT NULL,
  correct integer NOT NULL,
  chosen integer NOT NULL,
  band integer NOT NULL,
  answers bigint NOT NULL,
  seconds bigint NOT NULL,
  PRIMARY KEY(code, level, correct, chosen, band));
CREATE TABLE item_seconds(
  code text NOT NULL,
  seconds integer NOT NULL,
  answers bigint NOT NULL,
  PRIMARY KEY(code, seconds));
)sql"};

/// Taken while the schema is made or migrated, so two servers starting at once take turns.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7305100119)";

// The values of each measure of a score line, in the order of kMeasures; the names are
// measureKey's.
#define KORVAT_MEASURE_VALUES(s)                                                                   \
  "(VALUES ('total', " s ".total), ('verbal', " s ".verbal), ('quant', " s ".quant), "             \
  "('sc', " s ".sc), ('rc', " s ".rc), ('cr', " s ".cr), ('ps', " s ".ps), ('ds', " s ".ds)) "     \
  "AS m(measure, value)"

/// Stores the score line unless it was stored at $13 or later, and counts it; one row per
/// measure when it was stored, none when not. Run under the line's advisory lock, so two
/// servers given the same line at once store it once.
constexpr const char* kAddScore =
    "WITH added AS (INSERT INTO scores(received_at, line, sc, rc, cr, ps, ds, verbal, quant, "
    "total, login, chkval) SELECT $1::bigint, $2::text, $3::integer, $4::integer, $5::integer, "
    "$6::integer, $7::integer, $8::integer, $9::integer, $10::integer, $11::text, $12::integer "
    "WHERE NOT EXISTS (SELECT 1 FROM scores WHERE line = $2::text AND received_at >= $13::bigint) "
    "RETURNING *) "
    "INSERT INTO score_counts(measure, value, candidates) "
    "SELECT m.measure, m.value, 1 FROM added CROSS JOIN LATERAL " KORVAT_MEASURE_VALUES(
        "added") " ON CONFLICT(measure, value) DO UPDATE SET candidates = score_counts.candidates "
                 "+ 1 "
                 "RETURNING 1";

/// Counts the scores with an id above $1 (those just copied in).
constexpr const char* kCountScores =
    "INSERT INTO score_counts(measure, value, candidates) "
    "SELECT m.measure, m.value, count(*) FROM scores s CROSS JOIN LATERAL " KORVAT_MEASURE_VALUES(
        "s") " WHERE s.id > $1 GROUP BY m.measure, m.value "
             "ON CONFLICT(measure, value) DO UPDATE SET candidates = score_counts.candidates + "
             "excluded.candidates";

/// Adds the answers of the uploads with an id above $1 to the item counts; the same as
/// itemCountsOf and itemSecondsOf, in SQL.
constexpr const char* kCountItems = R"sql(
INSERT INTO item_counts(code, level, correct, chosen, band, answers, seconds)
SELECT a.code, a.level, a.correct, a.chosen, b.band, count(*), sum(a.seconds)
FROM answers a
JOIN uploads u ON u.id = a.upload_id
JOIN (SELECT upload_id,
             LEAST(20, (4 * sum(CASE WHEN chosen = correct THEN level ELSE 0 END)) / count(*)) AS band
      FROM answers WHERE upload_id > $1 GROUP BY upload_id) b ON b.upload_id = a.upload_id
WHERE a.upload_id > $1 AND a.position > u.new_from
GROUP BY a.code, a.level, a.correct, a.chosen, b.band
ON CONFLICT(code, level, correct, chosen, band) DO UPDATE
  SET answers = item_counts.answers + excluded.answers,
      seconds = item_counts.seconds + excluded.seconds)sql";
constexpr const char* kCountItemSeconds = R"sql(
INSERT INTO item_seconds(code, seconds, answers)
SELECT a.code, a.seconds, count(*)
FROM answers a JOIN uploads u ON u.id = a.upload_id
WHERE a.upload_id > $1 AND a.position > u.new_from
GROUP BY a.code, a.seconds
ON CONFLICT(code, seconds) DO UPDATE SET answers = item_seconds.answers + excluded.answers)sql";

// An upload's rows go as one JSON parameter per table, so storing 78 answers is three
// statements rather than 230. Counts are added in key order, so two uploads stored at once
// take their row locks in the same order and never wait on each other in a ring.
constexpr const char* kInsertAnswers =
    "INSERT INTO answers(upload_id, position, code, seconds, level, correct, chosen) "
    "SELECT $1::bigint, x.position, x.code, x.seconds, x.level, x.correct, x.chosen "
    "FROM json_to_recordset($2::json) AS x(position integer, code text, seconds integer, "
    "level integer, correct integer, chosen integer)";
constexpr const char* kCountUploadItems =
    "INSERT INTO item_counts(code, level, correct, chosen, band, answers, seconds) "
    "SELECT x.code, x.level, x.correct, x.chosen, x.band, x.answers, x.seconds "
    "FROM json_to_recordset($1::json) AS x(code text, level integer, correct integer, "
    "chosen integer, band integer, answers bigint, seconds bigint) "
    "ORDER BY x.code, x.level, x.correct, x.chosen, x.band "
    "ON CONFLICT(code, level, correct, chosen, band) DO UPDATE "
    "SET answers = item_counts.answers + excluded.answers, "
    "seconds = item_counts.seconds + excluded.seconds";
constexpr const char* kCountItemTimes =
    "INSERT INTO item_seconds(code, seconds, answers) "
    "SELECT x.code, x.seconds, x.answers FROM json_to_recordset($1::json) "
    "AS x(code text, seconds integer, answers bigint) ORDER BY x.code, x.seconds "
    "ON CONFLICT(code, seconds) DO UPDATE SET answers = item_seconds.answers + excluded.answers";

/// `rows` as a JSON parameter; a text that is not UTF-8 (which PostgreSQL would refuse too)
/// is a storage error.
std::string jsonParam(const Json& rows) {
  try {
    return rows.dump();
  } catch (const Json::exception& e) {
    throw StorageError(std::string("database: a text is not UTF-8: ") + e.what());
  }
}

std::string hex(std::string_view bytes) {
  return byteaParam(bytes).substr(2);
}

Param num(std::int64_t value) {
  return std::to_string(value);
}

/// Leaves the transaction after a failure, when the connection still works; a connection
/// left in one is not handed on anyway (PostgresPool).
void rollback(PostgresConnection& c) {
  try {
    if (c.usable())
      c.run("ROLLBACK");
  } catch (const StorageError&) {
  }
}

/// Runs `work` between BEGIN and COMMIT, rolling back when it throws.
template <class Work> auto transaction(PostgresConnection& c, Work&& work) {
  c.run("BEGIN");
  try {
    auto result = work();
    c.run("COMMIT");
    return result;
  } catch (...) {
    rollback(c);
    throw;
  }
}

} // namespace

PostgresStorage::PostgresStorage(const std::string& url, int connections)
    : pool_(url, connections) {
  try {
    pool_.with([&](PostgresConnection& c) {
      migrate(c);
      return 0;
    });
  } catch (const StorageError& e) {
    throw StorageError(redactedDatabaseUrl(url) + ": " + e.what());
  }
}

void PostgresStorage::migrate(PostgresConnection& c) {
  transaction(c, [&] {
    c.run(kSchemaLock);
    c.script("CREATE TABLE IF NOT EXISTS korvat_schema(version integer NOT NULL)");
    const Rows rows = c.run("SELECT coalesce(max(version), 0) FROM korvat_schema");
    const std::int64_t version = rows.integer(0, 0);
    if (version > kPostgresSchemaVersion) {
      throw StorageError("the database has schema version " + std::to_string(version) +
                         ", newer than this korvat-server knows (" +
                         std::to_string(kPostgresSchemaVersion) + ")");
    }
    for (auto v = static_cast<std::size_t>(version); v < kMigrations.size(); ++v)
      c.script(kMigrations[v]);
    c.run("DELETE FROM korvat_schema");
    c.run("INSERT INTO korvat_schema(version) VALUES($1)", {num(kPostgresSchemaVersion)});
    return 0;
  });
}

bool PostgresStorage::addUpload(const Upload& upload, std::int64_t receivedAt) {
  const std::vector<std::string> digests = uploadDigests(upload);
  return pool_.with([&](PostgresConnection& c) {
    // The longest earlier upload this one begins with (see Storage::addUpload), found in one
    // query: the digests of every shorter beginning go as one parameter of hexadecimal texts.
    std::int64_t continues = 0;
    std::int64_t newFrom = 0;
    if (digests.size() > 1) {
      std::string list;
      for (std::size_t k = 0; k + 1 < digests.size(); ++k)
        list += (k ? "," : "") + hex(digests[k]);
      const Rows found = c.run("SELECT id, encode(digest, 'hex') FROM uploads WHERE digest IN "
                               "(SELECT decode(d, 'hex') FROM unnest(string_to_array($1, ',')) d)",
                               {list});
      for (int r = 0; r < found.size(); ++r) {
        for (std::size_t k = digests.size() - 1; k-- > 0;) {
          if (static_cast<std::int64_t>(k + 1) > newFrom && found.text(r, 1) == hex(digests[k])) {
            continues = found.integer(r, 0);
            newFrom = static_cast<std::int64_t>(k + 1);
          }
        }
      }
    }
    try {
      std::vector<Rows> head = c.pipeline([&](PostgresConnection::Pipeline& p) {
        p.add("BEGIN");
        p.add("INSERT INTO uploads(received_at, digest, tempval, answers, continues, new_from) "
              "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT(digest) DO NOTHING RETURNING id",
              {num(receivedAt), byteaParam(digests.back()), num(upload.tempval),
               num(static_cast<std::int64_t>(upload.answers.size())),
               continues ? num(continues) : Param(), num(newFrom)});
      });
      if (head[1].size() == 0) {
        c.run("ROLLBACK");
        return false;
      }
      const std::string id(head[1].text(0, 0));
      Json answers = Json::array();
      std::int64_t position = 0;
      for (const Answer& a : upload.answers) {
        answers.push_back({{"position", ++position},
                           {"code", a.code},
                           {"seconds", a.seconds},
                           {"level", a.level},
                           {"correct", a.correct},
                           {"chosen", a.chosen}});
      }
      Json counts = Json::array();
      for (const ItemCount& n : itemCountsOf(upload.answers, static_cast<std::size_t>(newFrom))) {
        counts.push_back({{"code", n.code},
                          {"level", n.level},
                          {"correct", n.correct},
                          {"chosen", n.chosen},
                          {"band", n.band},
                          {"answers", n.answers},
                          {"seconds", n.seconds}});
      }
      Json times = Json::array();
      for (const ItemSeconds& t : itemSecondsOf(upload.answers, static_cast<std::size_t>(newFrom)))
        times.push_back({{"code", t.code}, {"seconds", t.seconds}, {"answers", t.answers}});
      c.pipeline([&](PostgresConnection::Pipeline& p) {
        p.add(kInsertAnswers, {id, jsonParam(answers)});
        p.add(kCountUploadItems, {jsonParam(counts)});
        p.add(kCountItemTimes, {jsonParam(times)});
        p.add("COMMIT");
      });
      return true;
    } catch (...) {
      rollback(c);
      throw;
    }
  });
}

bool PostgresStorage::addScore(const ScoreLine& line, std::int64_t receivedAt,
                               std::int64_t notBefore) {
  const std::string key = line.key();
  return pool_.with([&](PostgresConnection& c) {
    try {
      std::vector<Rows> out = c.pipeline([&](PostgresConnection::Pipeline& p) {
        p.add("BEGIN");
        p.add("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {key});
        p.add(kAddScore, {num(receivedAt), key, num(line.sc), num(line.rc), num(line.cr),
                          num(line.ps), num(line.ds), num(line.verbal), num(line.quant),
                          num(line.total), line.login, num(line.chkval), num(notBefore)});
        p.add("COMMIT");
      });
      return out[2].size() > 0;
    } catch (...) {
      rollback(c);
      throw;
    }
  });
}

void PostgresStorage::importScores(const std::vector<ScoreLine>& lines, std::int64_t receivedAt) {
  std::string data;
  for (const ScoreLine& l : lines) {
    data += std::to_string(receivedAt) + "\t" + copyField(l.key());
    for (const std::int32_t v : {l.sc, l.rc, l.cr, l.ps, l.ds, l.verbal, l.quant, l.total})
      data += "\t" + std::to_string(v);
    data += "\t" + copyField(l.login) + "\t" + std::to_string(l.chkval) + "\n";
  }
  pool_.with([&](PostgresConnection& c) {
    return transaction(c, [&] {
      // No other writer of scores meanwhile, so "above the last id" is exactly these lines.
      c.run("LOCK TABLE scores IN SHARE ROW EXCLUSIVE MODE");
      const std::string before(c.run("SELECT coalesce(max(id), 0) FROM scores").text(0, 0));
      c.copy("COPY scores(received_at, line, sc, rc, cr, ps, ds, verbal, quant, total, login, "
             "chkval) FROM STDIN",
             data);
      c.run(kCountScores, {before});
      return 0;
    });
  });
}

Distributions PostgresStorage::distributions() {
  return pool_.with([&](PostgresConnection& c) {
    const Rows rows = c.run("SELECT measure, value, candidates FROM score_counts");
    Distributions out;
    for (int r = 0; r < rows.size(); ++r) {
      Measure m{};
      if (measureFromKey(rows.text(r, 0), m))
        out[m].add(static_cast<std::int32_t>(rows.integer(r, 1)), rows.integer(r, 2));
    }
    return out;
  });
}

void PostgresStorage::importUploads(const std::vector<Upload>& uploads, std::int64_t receivedAt) {
  pool_.with([&](PostgresConnection& c) {
    return transaction(c, [&] {
      c.run("LOCK TABLE uploads IN SHARE ROW EXCLUSIVE MODE");
      const std::int64_t before = c.run("SELECT coalesce(max(id), 0) FROM uploads").integer(0, 0);
      const Rows ids = c.run("SELECT nextval('uploads_id_seq') FROM generate_series(1, $1)",
                             {num(static_cast<std::int64_t>(uploads.size()))});
      std::string head;
      std::string rows;
      for (std::size_t i = 0; i < uploads.size(); ++i) {
        const Upload& u = uploads[i];
        const std::string id(ids.text(static_cast<int>(i), 0));
        head += id + "\t" + std::to_string(receivedAt) + "\t\\" +
                byteaParam(uploadDigests(u).back()) + "\t" + std::to_string(u.tempval) + "\t" +
                std::to_string(u.answers.size()) + "\t\\N\t0\n";
        int position = 0;
        for (const Answer& a : u.answers) {
          rows += id + "\t" + std::to_string(++position) + "\t" + copyField(a.code) + "\t" +
                  std::to_string(a.seconds) + "\t" + std::to_string(a.level) + "\t" +
                  std::to_string(a.correct) + "\t" + std::to_string(a.chosen) + "\n";
        }
      }
      c.copy("COPY uploads(id, received_at, digest, tempval, answers, continues, new_from) "
             "FROM STDIN",
             head);
      c.copy("COPY answers(upload_id, position, code, seconds, level, correct, chosen) FROM STDIN",
             rows);
      c.run(kCountItems, {num(before)});
      c.run(kCountItemSeconds, {num(before)});
      return 0;
    });
  });
}

ItemTotals PostgresStorage::itemTotals(std::int64_t minResponses) {
  return pool_.with([&](PostgresConnection& c) {
    std::vector<Rows> rows;
    try {
      // One snapshot for the three reads.
      rows = c.pipeline([&](PostgresConnection::Pipeline& p) {
        p.add("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        p.add("SELECT code, level, correct, chosen, band, answers, seconds FROM item_counts "
              "WHERE code IN (SELECT code FROM item_counts GROUP BY code "
              "HAVING sum(answers) >= $1)",
              {num(minResponses)});
        p.add("SELECT code, seconds, answers FROM item_seconds WHERE code IN "
              "(SELECT code FROM item_counts GROUP BY code HAVING sum(answers) >= $1)",
              {num(minResponses)});
        p.add("SELECT band, sum(answers) FROM item_counts GROUP BY band");
        p.add("COMMIT");
      });
    } catch (...) {
      rollback(c);
      throw;
    }
    ItemTotals out;
    const Rows& counts = rows[1];
    for (int r = 0; r < counts.size(); ++r) {
      out.counts.push_back({std::string(counts.text(r, 0)),
                            static_cast<std::int32_t>(counts.integer(r, 1)),
                            static_cast<std::int32_t>(counts.integer(r, 2)),
                            static_cast<std::int32_t>(counts.integer(r, 3)),
                            static_cast<std::int32_t>(counts.integer(r, 4)), counts.integer(r, 5),
                            counts.integer(r, 6)});
    }
    const Rows& seconds = rows[2];
    for (int r = 0; r < seconds.size(); ++r) {
      out.seconds.push_back({std::string(seconds.text(r, 0)),
                             static_cast<std::int32_t>(seconds.integer(r, 1)),
                             seconds.integer(r, 2)});
    }
    const Rows& bands = rows[3];
    for (int r = 0; r < bands.size(); ++r) {
      const std::int64_t band = bands.integer(r, 0);
      if (band >= 0 && band < kAbilityBands)
        out.answersByBand[static_cast<std::size_t>(band)] = bands.integer(r, 1);
    }
    return out;
  });
}

Totals PostgresStorage::totals() {
  return pool_.with([&](PostgresConnection& c) {
    const Rows rows =
        c.run("SELECT (SELECT count(*) FROM uploads), (SELECT count(*) FROM answers), "
              "(SELECT count(*) FROM scores), "
              "(SELECT coalesce(sum(answers - new_from), 0) FROM uploads)");
    return Totals{rows.integer(0, 0), rows.integer(0, 1), rows.integer(0, 2), rows.integer(0, 3)};
  });
}

} // namespace server
