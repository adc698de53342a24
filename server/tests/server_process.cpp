#include "server/tests/server_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <httplib.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace servertest {
namespace {

std::vector<char*> argvOf(const std::vector<std::string>& args) {
  std::vector<char*> out;
  for (const std::string& a : args)
    out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

} // namespace

ServerProcess::ServerProcess(const fs::path& db, const std::vector<std::string>& options) {
  logFile_ = db.parent_path() / (db.filename().string() + ".log");
  start(db.string(), options);
}

ServerProcess::ServerProcess(const std::string& db, const fs::path& logFile,
                             const std::vector<std::string>& options) {
  logFile_ = logFile;
  start(db, options);
}

void ServerProcess::start(const std::string& db, const std::vector<std::string>& options) {
  std::vector<std::string> args = {KORVAT_SERVER, "--listen", "127.0.0.1:0", "--db", db};
  args.insert(args.end(), options.begin(), options.end());
  int out[2];
  if (::pipe(out) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto argv = argvOf(args);
  const int rc = posix_spawn(&pid_, KORVAT_SERVER, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error("korvat-server could not be started");
  }
  // The first line says where it listens.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0)
      continue;
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const auto at = line.find("127.0.0.1:");
  if (at == std::string::npos) {
    stop();
    throw std::runtime_error("korvat-server did not say where it listens: " + line + log());
  }
  port_ = std::stoi(line.substr(at + 10));
}

ServerProcess::~ServerProcess() {
  stop();
}

std::string ServerProcess::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

bool ServerProcess::running() {
  if (pid_ <= 0)
    return false;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

int ServerProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ServerProcess::log() const {
  std::ifstream in(logFile_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Response::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (n == name)
      return v;
  }
  return "";
}

void writeSecretFile(const fs::path& file, const std::string& token) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << token << "\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

Response get(int port, const std::string& target,
             const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  client.set_read_timeout(10);
  Response r;
  httplib::Headers sent;
  for (const auto& [name, value] : headers)
    sent.emplace(name, value);
  if (auto res = client.Get(target.c_str(), sent)) {
    r.status = res->status;
    r.body = res->body;
    for (const auto& [n, v] : res->headers)
      r.headers.emplace_back(n, v);
  }
  return r;
}

std::string run(const std::vector<std::string>& args, int* status, bool quiet) {
  int out[2];
  if (::pipe(out) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (quiet)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto argv = argvOf(args);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (rc == 0) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int st = -1;
  if (rc == 0)
    ::waitpid(pid, &st, 0);
  if (status)
    *status = rc != 0 ? -1 : WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return text;
}

} // namespace servertest
