// Test support: korvat-server run as its own process on an ephemeral loopback port, and
// small helpers around it (GET requests, a program's output).
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace servertest {

/// korvat-server listening on 127.0.0.1 at a port the system chose; stopped with SIGTERM
/// when it goes out of scope.
class ServerProcess {
public:
  ServerProcess(const std::filesystem::path& db, const std::vector<std::string>& options = {});
  /// On a database given by address (postgresql://...), its log in `logFile`.
  ServerProcess(const std::string& db, const std::filesystem::path& logFile,
                const std::vector<std::string>& options = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  /// The process, while it runs.
  pid_t pid() const { return pid_; }
  /// "http://127.0.0.1:PORT"
  std::string base() const;
  /// Still running (not exited)?
  bool running();
  /// Sends SIGTERM and returns the exit status (-1 when killed by a signal).
  int stop();
  /// What the server wrote to its standard error so far (its request log).
  std::string log() const;

private:
  void start(const std::string& db, const std::vector<std::string>& options);
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = 0;
  std::filesystem::path logFile_;
};

struct Response {
  int status = 0; ///< 0 when no answer came
  std::string body;
  std::string header(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> headers;
};

/// GET `target` (path and query, sent exactly as given) from 127.0.0.1:`port`, with `headers`.
Response get(int port, const std::string& target,
             const std::vector<std::pair<std::string, std::string>>& headers = {});

/// A file holding `token` on its first line, readable by its owner alone, as the server's
/// --items-token and --owner-secret ask.
void writeSecretFile(const std::filesystem::path& file, const std::string& token);

/// Runs a program and returns its standard output; `status` gets its exit status. With
/// `quiet` its standard error goes nowhere (a browser's chatter about the desktop it lacks).
std::string run(const std::vector<std::string>& argv, int* status = nullptr, bool quiet = false);

} // namespace servertest
