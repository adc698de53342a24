#include "front/qt/local_server.h"

#include "data/os_files.h"
#include "data/writer.h"
#include "front/qt/extras.h"
#include "front/qt/file_names.h"

#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace front {
namespace {

constexpr const char* kSecretFile = "results-server.secret";
constexpr const char* kPortFile = "results-server.port";
constexpr const char* kOwnerPath = "/.korvat/owner?nonce=";

std::string randomHex(std::size_t bytes) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(random()) & 0xFFu;
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool sameProof(const QByteArray& given, const QByteArray& expected) {
  if (given.size() != expected.size())
    return false;
  unsigned difference = 0;
  for (qsizetype i = 0; i < given.size(); ++i)
    difference |= static_cast<unsigned>(given[i] ^ expected[i]);
  return difference == 0;
}

} // namespace

LocalServer::LocalServer(std::filesystem::path program, std::filesystem::path appDir,
                         std::string host, int port)
    : program_(std::move(program)), appDir_(std::move(appDir)), host_(std::move(host)),
      port_(port) {}

bool LocalServer::answers(int port) const {
  // A loopback connection is accepted or refused at once; the wait only bounds a stray case.
  const Extras* network = extras();
  return network && network->accepts(QString::fromStdString(host_), port, 1000);
}

const std::string& LocalServer::secret() {
  // Read (or made) once: the owner check asks for it again and again while a server starts.
  if (!secret_.empty())
    return secret_;
  const std::filesystem::path file = appDir_ / kSecretFile;
  try {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      std::string text = data::readFile(file);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
      if (text.size() >= 32)
        return secret_ = text;
    }
    // Written whole, for the candidate alone, like every file of the folder.
    const std::string made = randomHex(32);
    data::writeFileAtomic(file, made + "\n");
    return secret_ = made;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvat: the results server's secret could not be kept in %s: %s\n",
                 data::os::utf8Name(file).c_str(), e.what());
    return secret_;
  }
}

std::optional<int> LocalServer::portInFile() const {
  try {
    const std::string text = data::readFile(appDir_ / kPortFile);
    const int port = std::stoi(text);
    if (port > 0 && port < 65536)
      return port;
  } catch (const std::exception&) {
    // No server of this folder has said where it listens.
  }
  return std::nullopt;
}

bool LocalServer::isOwn(int port) {
  const Extras* network = extras();
  const std::string& key = secret();
  if (!network || key.empty())
    return false;
  // A fresh number each time, so an answer overheard once proves nothing later.
  const QByteArray nonce = QByteArray::fromStdString(randomHex(32));
  const QByteArray proof =
      network->get(QString::fromStdString(host_), port, QByteArray(kOwnerPath) + nonce, 2000);
  const QByteArray expected =
      QMessageAuthenticationCode::hash("korvat-owner " + nonce, QByteArray::fromStdString(key),
                                       QCryptographicHash::Sha256)
          .toHex();
  return sameProof(proof.trimmed(), expected);
}

bool LocalServer::start(int port) {
  std::error_code ec;
  std::filesystem::remove(appDir_ / kPortFile, ec);
  QProcess server;
  server.setProgram(textOf(program_));
  server.setArguments({"--listen", QString::fromStdString(host_ + ":" + std::to_string(port)),
                       "--db", textOf(appDir_ / "results.sqlite"), "--owner-secret",
                       textOf(appDir_ / kSecretFile), "--port-file", textOf(appDir_ / kPortFile)});
  server.setStandardOutputFile(QProcess::nullDevice());
  // The server's request log, appended over its runs.
  server.setStandardErrorFile(textOf(appDir_ / "results-server.log"), QIODevice::Append);
  server.setWorkingDirectory(textOf(appDir_));
  // Detached: the comparison page may still be loading, or be reloaded, after korvat ends.
  if (!server.startDetached()) {
    std::fprintf(stderr, "korvat: %s could not be started\n", data::os::utf8Name(program_).c_str());
    return false;
  }
  return true;
}

std::string LocalServer::ensureRunning() {
  const auto base = [&](int port) { return "http://" + host_ + ":" + std::to_string(port); };
  if (secret().empty())
    return {};
  // The port this folder's server said it listens on, then the usual one.
  const std::optional<int> last = portInFile();
  if (last && isOwn(*last))
    return base(*last);
  if (last != port_ && isOwn(port_))
    return base(port_);
  if (program_.empty()) {
    std::fprintf(stderr, "korvat: korvat-server was not found, so the results server cannot be "
                         "started\n");
    return {};
  }
  // The usual port while nothing listens there; when something does that is not ours, or the
  // start there fails, a port the system picks.
  std::vector<int> tries;
  if (!answers(port_))
    tries.push_back(port_);
  tries.push_back(0);
  for (const int port : tries) {
    if (!start(port))
      return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (const std::optional<int> bound = portInFile(); bound && isOwn(*bound))
        return base(*bound);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::fprintf(stderr, "korvat: the results server did not start; see %s\n",
               data::os::utf8Name(appDir_ / "results-server.log").c_str());
  return {};
}

std::filesystem::path findServerProgram(const std::filesystem::path& exeDir) {
  // Qt adds the system's ending for programs (.exe on Windows).
  QString found = QStandardPaths::findExecutable("korvat-server", {textOf(exeDir)});
  if (found.isEmpty())
    found = QStandardPaths::findExecutable("korvat-server");
  return found.isEmpty() ? std::filesystem::path() : pathOf(found);
}

std::string rebase(const std::string& address, const std::string& from, const std::string& to) {
  if (address.rfind(from, 0) != 0)
    return address;
  return to + address.substr(from.size());
}

} // namespace front
