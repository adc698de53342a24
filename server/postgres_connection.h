// A thin layer over libpq, PostgreSQL's own client library: a connection that runs statements
// with bound parameters (text format), sends many at once in pipeline mode, streams rows with
// COPY, and a fixed-size pool of such connections shared by the server's worker threads.
#pragma once

#include "server/storage.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

/// A failure PostgreSQL reported, with its SQLSTATE code ("40P01" for a deadlock, ...).
class PostgresError : public StorageError {
public:
  PostgresError(const std::string& message, std::string state)
      : StorageError(message), state_(std::move(state)) {}
  const std::string& state() const { return state_; }
  /// A failure that the same work, run again, may not meet (a deadlock, a serialization
  /// failure, a lost connection).
  bool transient() const;

private:
  std::string state_;
};

/// A bound parameter: a value in PostgreSQL's text format, or SQL NULL.
using Param = std::optional<std::string>;

/// The rows a statement returned.
class Rows {
public:
  Rows() = default;
  explicit Rows(pg_result* result);
  ~Rows();
  Rows(Rows&& other) noexcept;
  Rows& operator=(Rows&& other) noexcept;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  int size() const;
  std::string_view text(int row, int column) const;
  std::int64_t integer(int row, int column) const;
  bool null(int row, int column) const;

private:
  pg_result* result_ = nullptr;
};

/// `bytes` as a bytea parameter ("\x" and hexadecimal digits).
std::string byteaParam(std::string_view bytes);
/// `text` escaped for a text field of COPY's text format (backslash, tab, newline, return).
std::string copyField(std::string_view text);

class PostgresConnection {
public:
  /// Connects to `url` (postgresql://...); throws StorageError when it cannot.
  explicit PostgresConnection(const std::string& url);
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  /// Runs one statement; `sql` is a string literal whose prepared form is kept per connection.
  Rows run(const char* sql, const std::vector<Param>& params = {});
  /// Runs statements without parameters (schema changes), possibly several separated by ';'.
  void script(const char* sql);

  /// Sends each statement `send` adds without waiting for the one before (pipeline mode),
  /// then reads every reply; throws the first failure.
  class Pipeline {
  public:
    void add(const char* sql, std::vector<Param> params = {});

  private:
    friend class PostgresConnection;
    std::vector<std::pair<const char*, std::vector<Param>>> statements_;
  };
  std::vector<Rows> pipeline(const std::function<void(Pipeline&)>& send);

  /// COPY `copySql` (a "COPY ... FROM STDIN" statement) with `data` in COPY's text format.
  void copy(const char* copySql, std::string_view data);

  /// The connection works (false after the server went away).
  bool usable() const;
  /// Usable and outside any transaction: fit to hand to the next user.
  bool idle() const;
  /// Connects again after a lost connection.
  void reconnect();

private:
  /// The name of `sql`'s prepared statement, preparing it first when new.
  const std::string& prepared(const char* sql);
  [[noreturn]] void fail(const std::string& what, pg_result* result = nullptr);
  void sendPrepared(const char* sql, const std::vector<Param>& params);

  pg_conn* conn_ = nullptr;
  std::unordered_map<const char*, std::string> prepared_;
};

/// Up to `size` connections to one database, each used by one thread at a time.
class PostgresPool {
public:
  /// Opens the first connection at once (so a wrong address is reported at start).
  PostgresPool(std::string url, int size);

  /// Runs `work` on a free connection (waiting for one when all are busy). A transient
  /// failure (lost connection, deadlock) runs it again, up to three times in all.
  template <class Work> auto with(Work&& work) {
    for (int attempt = 1;; ++attempt) {
      Lease lease(*this);
      try {
        return work(*lease.connection);
      } catch (const PostgresError& e) {
        if ((!e.transient() && lease.connection->usable()) || attempt == 3)
          throw;
        lease.repair();
      }
    }
  }

private:
  struct Lease {
    explicit Lease(PostgresPool& pool);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    void repair();
    PostgresPool& pool;
    std::unique_ptr<PostgresConnection> connection;
  };

  std::string url_;
  int size_;
  int open_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PostgresConnection>> idle_;
};

/// `url` with any password replaced by "***", fit for logs and messages.
std::string redactedDatabaseUrl(const std::string& url);

} // namespace server
