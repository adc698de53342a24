#include "server/tests/postgres_cluster.h"

#include "server/postgres_connection.h"
#include "tests/support/loopback.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace servertest {
namespace {

/// The programs of PostgreSQL 15 (Debian's postgresql-15), or of another version when only
/// that one is there; KORVAT_PG_BINDIR names another folder.
fs::path findBinaries() {
  if (const char* dir = std::getenv("KORVAT_PG_BINDIR"))
    return dir;
  std::error_code ec;
  if (fs::exists("/usr/lib/postgresql/15/bin/initdb", ec))
    return "/usr/lib/postgresql/15/bin";
  if (fs::is_directory("/usr/lib/postgresql", ec)) {
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
      if (fs::exists(entry.path() / "bin" / "initdb", ec))
        return entry.path() / "bin";
    }
  }
  throw std::runtime_error(
      "PostgreSQL's server programs (initdb, pg_ctl) were not found in /usr/lib/postgresql/15/bin: "
      "install the Debian package postgresql-15 (scripts/install-deps.sh does), or name their "
      "folder in KORVAT_PG_BINDIR");
}

std::string randomHex(int bytes) {
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const unsigned v = rd() & 0xFF;
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  return out;
}

/// Runs argv with its output into `log`; its exit status (-1 when it could not run).
int spawn(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Single-quoted for sh.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

} // namespace

PostgresCluster::PostgresCluster(const ClusterOptions& options) {
  bin_ = findBinaries();
  if (::geteuid() == 0) {
    user_ = ::getpwnam("postgres") ? "postgres" : "nobody";
  }
  // Under /tmp when running as another user: the caller's TMPDIR may be a folder that user
  // cannot enter.
  std::string pattern =
      ((user_.empty() ? fs::temp_directory_path() : fs::path("/tmp")) / "korvat-pg-XXXXXX")
          .string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary folder for PostgreSQL");
  dir_ = pattern;
  password_ = randomHex(16);
  const fs::path pwfile = dir_ / "password";
  std::ofstream(pwfile) << password_ << "\n";
  if (!user_.empty()) {
    const passwd* pw = ::getpwnam(user_.c_str());
    if (!pw || ::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
        ::chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      fs::remove_all(dir_);
      throw std::runtime_error("cannot give the folder " + dir_.string() + " to " + user_);
    }
  }

  // The guard: waits for this process to close the pipe (or to end), then stops the server
  // and removes the folder. Everything it runs is prepared before the fork.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  const std::string asOwner = user_.empty() ? "" : "runuser -u " + user_ + " -- ";
  const std::string script =
      asOwner + quoted((bin_ / "pg_ctl").string()) + " -D " + quoted((dir_ / "data").string()) +
      " -m immediate -w stop >/dev/null 2>&1; rm -rf " + quoted(dir_.string());
  guard_ = ::fork();
  if (guard_ == 0) {
    ::setsid();
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    ::close(fds[1]);
    for (char c;;) {
      const ssize_t n = ::read(fds[0], &c, 1);
      if (n == 0 || (n < 0 && errno != EINTR))
        break;
    }
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  guardPipe_ = fds[1];

  try {
    runAsOwner({(bin_ / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "korvat",
                "--pwfile=" + pwfile.string(), "--auth-host=scram-sha-256", "--auth-local=reject",
                "-E", "UTF8", "--no-locale", "--no-sync"});
    std::string settings = "-c listen_addresses=127.0.0.1 -c unix_socket_directories= "
                           "-c max_connections=200";
    if (!options.durable)
      settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    for (const std::string& s : options.settings)
      settings += " -c " + s;
    // The port is free when chosen but another program may take it first: a few tries.
    for (int attempt = 1;; ++attempt) {
      port_ = support::freeLoopbackPort();
      try {
        runAsOwner({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-l",
                    (dir_ / "server.log").string(), "-w", "-t", "60", "-o",
                    "-p " + std::to_string(port_) + " " + settings, "start"});
        break;
      } catch (const std::runtime_error&) {
        if (attempt == 3)
          throw;
      }
    }
    running_ = true;
  } catch (...) {
    stop();
    throw;
  }
}

PostgresCluster::~PostgresCluster() {
  stop();
}

PostgresCluster& PostgresCluster::shared() {
  static PostgresCluster cluster;
  return cluster;
}

void PostgresCluster::runAsOwner(const std::vector<std::string>& argv) {
  std::vector<std::string> command;
  if (!user_.empty())
    command = {"runuser", "-u", user_, "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  const fs::path log = dir_ / "commands.log";
  if (spawn(command, log) != 0) {
    std::string output = contents(log);
    std::error_code ec;
    if (fs::exists(dir_ / "server.log", ec))
      output += contents(dir_ / "server.log");
    throw std::runtime_error(fs::path(argv[0]).filename().string() + " failed:\n" + output);
  }
}

std::string PostgresCluster::url(const std::string& name) const {
  return "postgresql://korvat:" + password_ + "@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

std::string PostgresCluster::createDatabase() {
  const std::string name = "korvat_test_" + std::to_string(++databases_);
  server::PostgresConnection admin(url("postgres"));
  // A name of our own making: DDL takes no bound parameters.
  admin.script(("CREATE DATABASE " + name).c_str());
  return url(name);
}

void PostgresCluster::stop() {
  if (running_) {
    running_ = false;
    try {
      runAsOwner(
          {(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m", "fast", "-w", "stop"});
    } catch (const std::runtime_error&) {
      // The guard stops it at once when the pipe closes.
    }
  }
  if (guardPipe_ >= 0) {
    ::close(guardPipe_);
    guardPipe_ = -1;
  }
  if (guard_ > 0) {
    while (::waitpid(guard_, nullptr, 0) < 0 && errno == EINTR) {
    }
    guard_ = -1;
  }
  std::error_code ec;
  if (!dir_.empty())
    fs::remove_all(dir_, ec);
}

} // namespace servertest
