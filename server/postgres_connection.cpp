#include "server/postgres_connection.h"

#include <charconv>
#include <libpq-fe.h>
#include <utility>

namespace server {
namespace {

/// Statements sent before their replies are read: a bounded number keeps both sides' socket
/// buffers from filling up, where each would wait for the other.
constexpr std::size_t kPipelineChunk = 200;

std::string stateOf(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

std::string trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

void ignoreNotice(void*, const char*) {}

} // namespace

bool PostgresError::transient() const {
  // Connection failures (class 08), the server shutting down or ending the session (57P..),
  // serialization failure, deadlock, and "" when libpq lost the connection without a reply.
  return state_.empty() || state_.starts_with("08") || state_.starts_with("57P") ||
         state_ == "40001" || state_ == "40P01";
}

Rows::Rows(pg_result* result) : result_(result) {}
Rows::~Rows() {
  PQclear(result_);
}
Rows::Rows(Rows&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
Rows& Rows::operator=(Rows&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}
int Rows::size() const {
  return result_ ? PQntuples(result_) : 0;
}
std::string_view Rows::text(int row, int column) const {
  return {PQgetvalue(result_, row, column),
          static_cast<std::size_t>(PQgetlength(result_, row, column))};
}
std::int64_t Rows::integer(int row, int column) const {
  const std::string_view t = text(row, column);
  std::int64_t value = 0;
  if (std::from_chars(t.data(), t.data() + t.size(), value).ec != std::errc())
    throw StorageError("database: '" + std::string(t) + "' is not a whole number");
  return value;
}
bool Rows::null(int row, int column) const {
  return PQgetisnull(result_, row, column) != 0;
}

std::string byteaParam(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\\x";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string copyField(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
  return out;
}

PostgresConnection::PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const std::string message = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
    PQfinish(conn_);
    conn_ = nullptr;
    throw PostgresError(
        "cannot connect to the database " + redactedDatabaseUrl(url) + ": " + message, "08001");
  }
  PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
}

PostgresConnection::~PostgresConnection() {
  PQfinish(conn_);
}

bool PostgresConnection::usable() const {
  return PQstatus(conn_) == CONNECTION_OK;
}

bool PostgresConnection::idle() const {
  return usable() && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

void PostgresConnection::reconnect() {
  prepared_.clear();
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK)
    fail("reconnect");
}

void PostgresConnection::fail(const std::string& what, PGresult* result) {
  std::string message = trimmed(result ? PQresultErrorMessage(result) : nullptr);
  if (message.empty())
    message = trimmed(PQerrorMessage(conn_));
  const std::string state = stateOf(result);
  PQclear(result);
  throw PostgresError("database " + what + ": " + message, state);
}

const std::string& PostgresConnection::prepared(const char* sql) {
  auto it = prepared_.find(sql);
  if (it != prepared_.end())
    return it->second;
  const std::string name = "k" + std::to_string(prepared_.size() + 1);
  PGresult* result = PQprepare(conn_, name.c_str(), sql, 0, nullptr);
  if (PQresultStatus(result) != PGRES_COMMAND_OK)
    fail("prepare", result);
  PQclear(result);
  return prepared_.emplace(sql, name).first->second;
}

namespace {

struct Values {
  explicit Values(const std::vector<Param>& params) {
    for (const Param& p : params)
      pointers.push_back(p ? p->c_str() : nullptr);
  }
  int count() const { return static_cast<int>(pointers.size()); }
  const char* const* data() const { return pointers.empty() ? nullptr : pointers.data(); }
  std::vector<const char*> pointers;
};

bool succeeded(const PGresult* result) {
  const ExecStatusType s = PQresultStatus(result);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

} // namespace

Rows PostgresConnection::run(const char* sql, const std::vector<Param>& params) {
  const Values values(params);
  PGresult* result = params.empty()
                         ? PQexecParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0)
                         : PQexecPrepared(conn_, prepared(sql).c_str(), values.count(),
                                          values.data(), nullptr, nullptr, 0);
  if (!succeeded(result))
    fail("statement", result);
  return Rows(result);
}

void PostgresConnection::script(const char* sql) {
  PGresult* result = PQexec(conn_, sql);
  if (!succeeded(result))
    fail("schema", result);
  PQclear(result);
}

void PostgresConnection::Pipeline::add(const char* sql, std::vector<Param> params) {
  statements_.emplace_back(sql, std::move(params));
}

void PostgresConnection::sendPrepared(const char* sql, const std::vector<Param>& params) {
  const Values values(params);
  const int ok = params.empty()
                     ? PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0)
                     : PQsendQueryPrepared(conn_, prepared_.at(sql).c_str(), values.count(),
                                           values.data(), nullptr, nullptr, 0);
  if (ok != 1)
    fail("send");
}

std::vector<Rows> PostgresConnection::pipeline(const std::function<void(Pipeline&)>& send) {
  Pipeline p;
  send(p);
  for (const auto& [sql, params] : p.statements_) {
    if (!params.empty())
      prepared(sql);
  }
  std::vector<Rows> out;
  if (PQenterPipelineMode(conn_) != 1)
    fail("pipeline");
  std::optional<PostgresError> failure;
  for (std::size_t from = 0; from < p.statements_.size(); from += kPipelineChunk) {
    const std::size_t to = std::min(p.statements_.size(), from + kPipelineChunk);
    try {
      for (std::size_t i = from; i < to; ++i)
        sendPrepared(p.statements_[i].first, p.statements_[i].second);
      if (PQpipelineSync(conn_) != 1)
        fail("pipeline sync");
    } catch (const PostgresError& e) {
      PQexitPipelineMode(conn_);
      throw;
    }
    // One reply (and a null) per statement, then the sync's own.
    for (std::size_t i = from; i < to; ++i) {
      PGresult* result = PQgetResult(conn_);
      if (!result) {
        failure.emplace("database pipeline: " + trimmed(PQerrorMessage(conn_)), "");
        break;
      }
      if (!succeeded(result) && !failure) {
        failure.emplace("database statement: " + trimmed(PQresultErrorMessage(result)),
                        stateOf(result));
      }
      out.emplace_back(result);
      while (PGresult* extra = PQgetResult(conn_))
        PQclear(extra);
    }
    while (PGresult* result = PQgetResult(conn_)) {
      const bool sync = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
      PQclear(result);
      if (sync)
        break;
    }
    if (failure || !usable())
      break;
  }
  PQexitPipelineMode(conn_);
  if (failure)
    throw *failure;
  if (!usable())
    fail("pipeline");
  return out;
}

void PostgresConnection::copy(const char* copySql, std::string_view data) {
  PGresult* start = PQexec(conn_, copySql);
  if (PQresultStatus(start) != PGRES_COPY_IN)
    fail("copy", start);
  PQclear(start);
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, data.size() - at);
    if (PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) != 1)
      fail("copy");
  }
  if (PQputCopyEnd(conn_, nullptr) != 1)
    fail("copy");
  PGresult* result = PQgetResult(conn_);
  if (PQresultStatus(result) != PGRES_COMMAND_OK)
    fail("copy", result);
  PQclear(result);
  while (PGresult* extra = PQgetResult(conn_))
    PQclear(extra);
}

PostgresPool::PostgresPool(std::string url, int size) : url_(std::move(url)), size_(size) {
  if (size_ < 1)
    throw StorageError("the pool needs at least one connection");
  idle_.push_back(std::make_unique<PostgresConnection>(url_));
  open_ = 1;
}

PostgresPool::Lease::Lease(PostgresPool& p) : pool(p) {
  std::unique_lock lock(pool.mutex_);
  pool.freed_.wait(lock, [&] { return !pool.idle_.empty() || pool.open_ < pool.size_; });
  if (!pool.idle_.empty()) {
    connection = std::move(pool.idle_.back());
    pool.idle_.pop_back();
    return;
  }
  ++pool.open_;
  lock.unlock();
  try {
    connection = std::make_unique<PostgresConnection>(pool.url_);
  } catch (...) {
    lock.lock();
    --pool.open_;
    pool.freed_.notify_one();
    throw;
  }
}

PostgresPool::Lease::~Lease() {
  std::lock_guard lock(pool.mutex_);
  // A connection left inside a transaction (its user failed half-way) is closed rather than
  // handed on.
  if (connection && connection->idle()) {
    pool.idle_.push_back(std::move(connection));
  } else {
    --pool.open_;
  }
  pool.freed_.notify_one();
}

void PostgresPool::Lease::repair() {
  if (!connection->usable())
    connection->reconnect();
}

std::string redactedDatabaseUrl(const std::string& url) {
  std::string out = url;
  // postgresql://user:password@host/...
  const std::size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t at = out.find('@', start);
    const std::size_t slash = out.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const std::size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at)
        out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ...?password=... among the parameters
  for (std::size_t at = out.find("password="); at != std::string::npos;
       at = out.find("password=", at + 1)) {
    if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&' && out[at - 1] != ' ')
      continue;
    const std::size_t from = at + 9;
    const std::size_t end = out.find_first_of("& ", from);
    out.replace(from, (end == std::string::npos ? out.size() : end) - from, "***");
  }
  return out;
}

} // namespace server
