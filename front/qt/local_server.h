// The results server on this computer: when korvat is about to open an address on the
// built-in results server (127.0.0.1:8642) and nothing answers there, it starts korvat-server
// with the database in the candidate's application folder, and waits for it to answer.
#pragma once

#include <filesystem>
#include <string>

namespace front {

class LocalServer {
public:
  /// `program` is korvat-server; `appDir` holds its database (results.sqlite) and log.
  LocalServer(std::filesystem::path program, std::filesystem::path appDir, std::string host,
              int port);

  /// Starts the server unless something answers already; returns whether something answers
  /// afterwards (a problem goes to standard error: the browser shows its own page then).
  bool ensureRunning();

  /// Something accepts connections on the address.
  bool answers() const;

private:
  std::filesystem::path program_;
  std::filesystem::path appDir_;
  std::string host_;
  int port_;
};

/// korvat-server beside the korvat program `exeDir`, or on the PATH; empty when neither.
std::filesystem::path findServerProgram(const std::filesystem::path& exeDir);

} // namespace front
