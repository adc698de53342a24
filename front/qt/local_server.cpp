#include "front/qt/local_server.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace front {

LocalServer::LocalServer(std::filesystem::path program, std::filesystem::path appDir,
                         std::string host, int port)
    : program_(std::move(program)), appDir_(std::move(appDir)), host_(std::move(host)),
      port_(port) {}

bool LocalServer::answers() const {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1)
    return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  // A loopback connection is accepted or refused at once.
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool LocalServer::ensureRunning() {
  if (answers())
    return true;
  if (program_.empty()) {
    std::fprintf(stderr, "korvat: korvat-server was not found, so nothing answers on %s:%d\n",
                 host_.c_str(), port_);
    return false;
  }
  QProcess server;
  server.setProgram(QString::fromStdString(program_.string()));
  server.setArguments({"--listen", QString::fromStdString(host_ + ":" + std::to_string(port_)),
                       "--db", QString::fromStdString((appDir_ / "results.sqlite").string())});
  server.setStandardOutputFile(QProcess::nullDevice());
  // The server's request log, appended over its runs.
  server.setStandardErrorFile(QString::fromStdString((appDir_ / "results-server.log").string()),
                              QIODevice::Append);
  server.setWorkingDirectory(QString::fromStdString(appDir_.string()));
  // Detached: the comparison page may still be loading, or be reloaded, after korvat ends.
  if (!server.startDetached()) {
    std::fprintf(stderr, "korvat: %s could not be started\n", program_.c_str());
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    if (answers())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "korvat: korvat-server did not answer on %s:%d; see %s\n", host_.c_str(),
               port_, (appDir_ / "results-server.log").c_str());
  return false;
}

std::filesystem::path findServerProgram(const std::filesystem::path& exeDir) {
  const std::filesystem::path beside = exeDir / "korvat-server";
  std::error_code ec;
  if (std::filesystem::is_regular_file(beside, ec))
    return beside;
  const QString onPath = QStandardPaths::findExecutable("korvat-server");
  return onPath.isEmpty() ? std::filesystem::path() : std::filesystem::path(onPath.toStdString());
}

} // namespace front
