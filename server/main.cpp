// korvat-server: the results web server of KORVAT Diagnostic.
#include "data/writer.h"
#include "server/http_server.h"
#include "server/postgres_connection.h"
#include "server/reference.h"
#include "server/service.h"
#include "server/storage.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An order page over 1 MiB is refused before reading; the error text names the same limit.
constexpr std::uintmax_t kMaxOrderPageBytes = 1 << 20;
constexpr const char* kReferenceFile = "simulated_scores.csv";

/// The simulated population that comes with the program: beside it in a build, in
/// share/korvat when installed.
fs::path bundledReference() {
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running executable; errors go to ec instead of throwing,
  // and is_regular_file decides below.
  const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  std::vector<fs::path> places = {exeDir / kReferenceFile,
                                  exeDir.parent_path() / "share" / "korvat" / kReferenceFile};
#ifdef KORVAT_INSTALLED_REFERENCE
  // A path fixed at build time, when defined, is tried after the two places beside the executable.
  places.emplace_back(KORVAT_INSTALLED_REFERENCE);
#endif
  for (const fs::path& p : places) {
    if (fs::is_regular_file(p, ec))
      return p;
  }
  // An empty path means none was found; serve then runs with no simulated population and says so.
  return {};
}

bool readOrderPage(const fs::path& file, std::string& html) {
  std::error_code ec;
  // The size is checked first, so a file that is too large is refused without being read; a file
  // that does not exist comes back through ec.
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxOrderPageBytes) {
    std::fprintf(stderr, "korvat-server: --order-page %s: %s\n", file.c_str(),
                 ec ? ec.message().c_str() : "larger than 1 MiB");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A failed read leaves the page unset and stops start-up.
  if (!in) {
    std::fprintf(stderr, "korvat-server: --order-page %s: cannot be read\n", file.c_str());
    return false;
  }
  html = text.str();
  return true;
}

/// A secret kept in a file: its first line, which must be non-empty; the file must be the
/// user's own and readable by nobody else, or the secret is no secret.
bool readSecretFile(const char* option, const fs::path& file, std::string& secret) {
  struct stat info {};
  // stat follows a symbolic link, so the checks below apply to the file it points to.
  if (::stat(file.c_str(), &info) != 0) {
    std::fprintf(stderr, "korvat-server: %s %s: %s\n", option, file.c_str(), std::strerror(errno));
    return false;
  }
  // 077 are the group's and others' permission bits: any set, e.g. mode 640, refuses the file, as
  // does an owner other than the running user.
  if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    std::fprintf(stderr,
                 "korvat-server: %s %s: the file must be yours and readable by you alone "
                 "(chmod 600)\n",
                 option, file.c_str());
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::getline(in, secret);
  // Trailing carriage returns and spaces are dropped, so a file with CRLF line ends gives the same
  // secret.
  while (!secret.empty() && (secret.back() == '\r' || secret.back() == ' '))
    secret.pop_back();
  // Measured after trimming: 15 characters followed by a CR are still too short.
  if (secret.size() < 16 || secret.size() > 4096) {
    std::fprintf(stderr,
                 "korvat-server: %s %s: expected a secret of 16 to 4096 characters on "
                 "its first line\n",
                 option, file.c_str());
    return false;
  }
  return true;
}

/// Writes the port to `file` whole and atomically, readable by the user alone; false (and
/// said why) when it cannot be written.
bool writePortFile(const fs::path& file, int port) {
  try {
    // The umask set in serve before this call makes the file the user's alone.
    data::writeFileAtomic(file, std::to_string(port) + "\n");
    return true;
  } catch (const data::DataError& e) {
    std::fprintf(stderr, "korvat-server: --port-file: %s\n", e.what());
    return false;
  }
}

} // namespace

// Reads the options and files, binds, opens the database and serves until a signal; 2 is returned
// for a listen address that cannot be parsed, 1 for other failures to start.
static int serve(int argc, char** argv) {
  CLI::App cli{"korvat-server: the results web server of KORVAT Diagnostic. It stores the "
               "answers and scores the program sends after a test and shows the candidate's "
               "score against the others."};
  cli.name("korvat-server");
  cli.set_version_flag("--version", std::string("korvat-server ") + KORVAT_VERSION);
  std::string listen = "127.0.0.1:8642";
  std::string db = "results.sqlite";
  std::string orderPage;
  std::string reference;
  bool noReference = false;
  std::string itemsTokenFile;
  std::string ownerSecretFile;
  std::string portFile;
  int perMinute = 30;
  int connections = 8;
  std::int64_t itemsMinResponses = 30;
  cli.add_option("--listen", listen,
                 "address and port to listen on, HOST:PORT or [IPv6]:PORT (port 0: any free "
                 "port); loopback only unless told otherwise")
      ->capture_default_str();
  cli.add_option("--db", db,
                 "SQLite database file, created when missing; or a PostgreSQL database, "
                 "postgresql://USER@HOST:PORT/NAME (a password is best kept in ~/.pgpass)")
      ->capture_default_str();
  cli.add_option("--db-connections", connections,
                 "connections to a PostgreSQL database this process keeps at most")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  cli.add_option("--items-min-responses", itemsMinResponses,
                 "/api/items lists only question codes answered at least this often")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1'000'000'000}))
      ->capture_default_str();
  cli.add_option("--order-page", orderPage, "HTML file served as /order.htm")
      ->check(CLI::ExistingFile);
  cli.add_option("--reference", reference,
                 "simulated reference population (CSV), shown while fewer than 30 real scores "
                 "are stored; default: the one that comes with korvat-server")
      ->check(CLI::ExistingFile);
  cli.add_flag("--no-reference", noReference, "show no simulated population");
  cli.add_option("--items-token", itemsTokenFile,
                 "file (mode 600) whose first line is the bearer token of /api/items, the item "
                 "statistics for bank authors; without it that page does not exist")
      ->check(CLI::ExistingFile);
  cli.add_option("--owner-secret", ownerSecretFile,
                 "file (mode 600) whose first line is the secret of a candidate's own server: "
                 "it answers the program's owner check and only requests addressed to its own "
                 "loopback address")
      ->check(CLI::ExistingFile);
  cli.add_option("--port-file", portFile, "file the port listened on is written to");
  cli.add_option("--rate-limit", perMinute,
                 "uploads and comparisons a minute from one address (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  // On --help, --version or a bad option, CLI11_PARSE returns from serve with the exit code CLI11
  // gives.
  CLI11_PARSE(cli, argc, argv);

  server::ListenAddress address;
  if (!server::parseListenAddress(listen, address)) {
    std::fprintf(stderr, "korvat-server: --listen %s: expected HOST:PORT or [IPv6]:PORT\n",
                 listen.c_str());
    return 2;
  }

  server::ServiceOptions options;
  options.perMinute = perMinute;
  // The burst is fixed at 30; only the rate per minute is an option.
  options.burst = 30;
  options.itemsMinResponses = itemsMinResponses;
  // These files are read before anything is bound or opened, so a bad one stops start-up with
  // nothing listening.
  if (!orderPage.empty() && !readOrderPage(orderPage, options.orderPage))
    return 1;
  if (!itemsTokenFile.empty() &&
      !readSecretFile("--items-token", itemsTokenFile, options.itemsToken))
    return 1;
  if (!ownerSecretFile.empty() &&
      !readSecretFile("--owner-secret", ownerSecretFile, options.ownerSecret))
    return 1;
  // --no-reference wins over --reference; with neither, the bundled file is looked for, and an
  // empty path means no simulated population.
  const fs::path referenceFile = noReference         ? fs::path()
                                 : reference.empty() ? bundledReference()
                                                     : fs::path(reference);
  if (!referenceFile.empty()) {
    try {
      options.simulated = server::loadReference(referenceFile);
    } catch (const server::ReferenceError& e) {
      std::fprintf(stderr, "korvat-server: reference population: %s\n", e.what());
      return 1;
    }
  }

  // Signals are taken by one thread that waits for them, so the workers never see them and
  // the shutdown runs outside a signal handler.
  sigset_t signals;
  // Blocked before any thread starts, so threads started later inherit the mask and only the
  // sigwait below receives these signals.
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGUSR1); // sent to the waiting thread when the server stops by itself
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the client has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // The database, its journal and the port file hold a candidate's answers and scores: the
  // user's alone.
  ::umask(077);

  try {
    // The port first: a second server started on a port already served must fail before it
    // opens (or creates) a database.
    server::Service* service = nullptr;
    // `service` is still null here; the handler reads it per request, and it points at theService
    // before http.run() is called below.
    server::HttpServer http(
        [&service](const server::Request& request) {
          return service->handle(request, std::chrono::system_clock::now());
        },
        server::refusalPage, stderr);
    std::string error;
    if (!http.bind(address, error)) {
      std::fprintf(stderr, "korvat-server: cannot listen on %s: %s\n", listen.c_str(),
                   error.c_str());
      return 1;
    }
    const std::unique_ptr<server::Storage> storage = server::openStorage(db, connections);
    const bool ownServer = !options.ownerSecret.empty();
    if (ownServer && !server::isPostgresAddress(db)) {
      // A database an earlier version made readable by others is made the user's alone.
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        fs::permissions(db + suffix, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, ec);
      }
    }
    // Declared after storage, so it is destroyed first and never outlives the storage it refers
    // to.
    server::Service theService(*storage, options);
    service = &theService;
    if (ownServer) {
      // Only its own loopback address, by number or as localhost: a name that a page's DNS
      // rebinds to 127.0.0.1 is not one of them.
      const std::string port = std::to_string(http.port());
      // An IPv6 host holds colons and is bracketed as a Host header writes it, e.g. [::1]:8642.
      const bool v6 = address.host.find(':') != std::string::npos;
      theService.allowHosts(
          {(v6 ? "[" + address.host + "]" : address.host) + ":" + port, "localhost:" + port});
    }
    // Written after bind, so with --listen port 0 the file holds the real port.
    if (!portFile.empty() && !writePortFile(portFile, http.port()))
      return 1;
    const bool v6 = address.host.find(':') != std::string::npos;
    // A PostgreSQL address goes through redactedDatabaseUrl instead of being printed as given.
    std::printf("korvat-server: listening on http://%s%s%s:%d (database %s)\n", v6 ? "[" : "",
                address.host.c_str(), v6 ? "]" : "", http.port(),
                (server::isPostgresAddress(db) ? server::redactedDatabaseUrl(db) : db).c_str());
    // Flushed at once, so a process reading stdout through a pipe sees the listening line without
    // waiting for the buffer to fill.
    std::fflush(stdout);
    if (referenceFile.empty())
      std::fprintf(stderr, "korvat-server: no simulated reference population\n");

    // The waiter blocks in sigwait; SIGTERM or SIGINT stops the server with a message, SIGUSR1
    // stops it silently.
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&signals, &signal);
      if (signal != SIGUSR1)
        std::fprintf(stderr, "korvat-server: stopping (%s)\n", strsignal(signal));
      http.stop();
    });
    const bool ok = http.run();
    // When run() returns by itself, the waiter is still in sigwait; SIGUSR1 wakes it so join()
    // returns.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    // Joined inside this scope, since the waiter holds http and signals by reference.
    waiter.join();
    if (!ok) {
      std::fprintf(stderr, "korvat-server: the server stopped on an error\n");
      return 1;
    }
  } catch (const server::StorageError& e) {
    std::fprintf(stderr, "korvat-server: %s\n", e.what());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    // Any other exception serve lets through is printed, and the exit code is 1.
    return serve(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvat-server: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "korvat-server: stopped on an unexpected error\n");
  }
  return 1;
}
