#include "front/qt/local_server.h"

#include "data/os_files.h"
#include "front/qt/app_folder.h"
#include "front/qt/extras.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <thread>

namespace front {

LocalServer::LocalServer(std::filesystem::path program, std::filesystem::path appDir,
                         std::string host, int port)
    : program_(std::move(program)), appDir_(std::move(appDir)), host_(std::move(host)),
      port_(port) {}

bool LocalServer::answers() const {
  // A loopback connection is accepted or refused at once; the wait only bounds a stray case.
  const Extras* network = extras();
  return network && network->accepts(QString::fromStdString(host_), port_, 1000);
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
  server.setProgram(textOf(program_));
  server.setArguments({"--listen", QString::fromStdString(host_ + ":" + std::to_string(port_)),
                       "--db", textOf(appDir_ / "results.sqlite")});
  server.setStandardOutputFile(QProcess::nullDevice());
  // The server's request log, appended over its runs.
  server.setStandardErrorFile(textOf(appDir_ / "results-server.log"), QIODevice::Append);
  server.setWorkingDirectory(textOf(appDir_));
  // Detached: the comparison page may still be loading, or be reloaded, after korvat ends.
  if (!server.startDetached()) {
    std::fprintf(stderr, "korvat: %s could not be started\n", data::os::utf8Name(program_).c_str());
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    if (answers())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "korvat: korvat-server did not answer on %s:%d; see %s\n", host_.c_str(),
               port_, data::os::utf8Name(appDir_ / "results-server.log").c_str());
  return false;
}

std::filesystem::path findServerProgram(const std::filesystem::path& exeDir) {
  // Qt adds the system's ending for programs (.exe on Windows).
  QString found = QStandardPaths::findExecutable("korvat-server", {textOf(exeDir)});
  if (found.isEmpty())
    found = QStandardPaths::findExecutable("korvat-server");
  return found.isEmpty() ? std::filesystem::path() : pathOf(found);
}

} // namespace front
