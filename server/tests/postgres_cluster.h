// A throwaway PostgreSQL server for tests and measurements: initdb in a new temporary folder,
// pg_ctl start on a free loopback port (no Unix socket, password login only), stopped and
// removed again at the end. PostgreSQL refuses to run as root, so as root the server runs as
// the user "postgres" (which Debian's package makes), else "nobody", in a folder that user owns.
//
// A small guard process stops the server and removes the folder when the process that started
// it ends without doing so itself (a crash, a kill, a test runner's time-out).
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace servertest {

struct ClusterOptions {
  /// Turns off flushing to disk: fast, and fit only for data that may be lost (tests).
  bool durable = false;
  /// Extra "-c NAME=VALUE" settings.
  std::vector<std::string> settings;
};

class PostgresCluster {
public:
  /// Starts a new server; throws std::runtime_error, saying what is missing, when it cannot
  /// (for instance when PostgreSQL 15 is not installed).
  explicit PostgresCluster(const ClusterOptions& options = {});
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  /// The server of this process, started on first use and stopped when the process ends.
  static PostgresCluster& shared();

  /// Makes a new empty database and returns its address (postgresql://...).
  std::string createDatabase();
  /// The address of database `name` on this server.
  std::string url(const std::string& name) const;
  int port() const { return port_; }

  /// Stops the server and removes its folder (also done when it goes out of scope).
  void stop();

private:
  /// Runs a PostgreSQL program as the server's user; throws with its output when it fails.
  void runAsOwner(const std::vector<std::string>& argv);

  std::filesystem::path dir_;
  std::filesystem::path bin_;
  std::string user_; ///< empty: the current user
  std::string password_;
  int port_ = 0;
  int databases_ = 0;
  int guardPipe_ = -1;
  pid_t guard_ = -1;
  bool running_ = false;
};

} // namespace servertest
