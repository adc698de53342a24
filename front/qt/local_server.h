// The results server on this computer, which must be the candidate's own: when korvat is
// about to open an address on the built-in results server, it looks for a server that proves
// it holds this application folder's secret (results-server.secret, readable by the candidate
// alone), on the port that folder's server last used and then on the usual one, and starts
// one when none does, on the usual port or, when something else listens there, on a free one.
// Another listener (another user's server, or anything else) never gets a request but the
// owner check, which carries only a fresh random number.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace front {

class LocalServer {
public:
  /// `program` is korvat-server; `appDir` holds its database (results.sqlite), its log, its
  /// secret and the port it listens on; `port` is the usual one.
  LocalServer(std::filesystem::path program, std::filesystem::path appDir, std::string host,
              int port);

  /// The address of the candidate's own server, "http://HOST:PORT", started when none of
  /// theirs answers; empty when there is none (the reason goes to standard error).
  std::string ensureRunning();

  /// Whether the server on `port` proves it holds this folder's secret.
  bool isOwn(int port);

  /// Something accepts connections on `port`.
  bool answers(int port) const;

  /// The usual port.
  int usualPort() const { return port_; }

private:
  /// The folder's secret, made the first time; empty (and said why) when it cannot be.
  const std::string& secret();
  std::optional<int> portInFile() const;
  bool start(int port);

  std::filesystem::path program_;
  std::filesystem::path appDir_;
  std::string host_;
  int port_;
  std::string secret_; ///< empty until read or made
};

/// korvat-server beside the korvat program `exeDir`, or on the PATH; empty when neither.
std::filesystem::path findServerProgram(const std::filesystem::path& exeDir);

/// `address` with its beginning `from` (a server's "scheme://host:port") changed to `to`.
std::string rebase(const std::string& address, const std::string& from, const std::string& to);

} // namespace front
