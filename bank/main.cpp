// korvat-bank: the bank authors' tool (see bank/source/FORMAT.md).
#include "bank/checks.h"
#include "bank/simulate.h"
#include "bank/source_io.h"
#include "bank/stats.h"
#include "data/folder_lock.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using bank::Finding;
using bank::Severity;

/// Prints every finding and a count; returns the exit status (1 when any is an error).
int report(const std::vector<Finding>& findings, std::ostream& out) {
  int errors = 0;
  int warnings = 0;
  for (const Finding& f : findings) {
    out << bank::formatFinding(f) << "\n";
    (f.severity == Severity::Error ? errors : warnings) += 1;
  }
  out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
      << (warnings == 1 ? " warning" : " warnings") << "\n";
  return errors > 0 ? 1 : 0;
}

// Every error is found before anything is read for writing or any folder is created, so a source
// with errors leaves OUT untouched; warnings do not stop the build and are printed only after the
// store is written.
int build(const fs::path& src, const fs::path& out, bool force) {
  std::vector<Finding> findings = bank::checkSource(src);
  if (bank::hasErrors(findings)) {
    report(findings, std::cerr);
    std::cerr << "nothing written to " << out.generic_string() << "\n";
    return 1;
  }
  bank::BuiltSource built = bank::readSource(src);
  try {
    std::error_code ec;
    // The error_code form turns a failure into a DataError, so the catch below reports it with the
    // system's reason and returns 1.
    fs::create_directories(out, ec);
    if (ec)
      throw data::DataError("cannot create the folder " + out.string() + ": " + ec.message());
    // Held for the whole build: a program working on the folder must not see it half-built.
    const data::FolderLock held(out);
    // Any finding returned here stops the build before writeStore; the lock is released as `held`
    // leaves the scope, and --force is passed on as given.
    if (std::vector<Finding> refused = bank::prepareBuildFolder(out, force); !refused.empty()) {
      report(refused, std::cerr);
      return 1;
    }
    bank::writeStore(built.store, built.login, out);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  // Only warnings can remain here, since hasErrors was false above; report's status is ignored
  // because the build succeeded.
  if (!findings.empty())
    report(findings, std::cerr);
  std::cout << "built " << out.generic_string() << " from " << src.generic_string() << "\n";
  return 0;
}

// A folder that passes both tests is checked as a store, since the store test comes first.
int check(const fs::path& dir) {
  if (bank::isStoreFolder(dir))
    return report(bank::checkStoreFolder(dir), std::cout);
  if (bank::isSourceFolder(dir))
    return report(bank::checkSource(dir), std::cout);
  std::cerr << "error: " << dir.generic_string()
            << " is neither a store (no dqtemp1.dll) nor a source (no plans.yaml)\n";
  return 1;
}

int run(int argc, char** argv) {
  CLI::App cli{"Builds, exports, checks and simulates KORVAT Diagnostic question banks."};
  cli.set_version_flag("--version", std::string("korvat-bank ") + KORVAT_VERSION);
  // Exactly one subcommand must be given, so the chain of tests after parsing always finds one of
  // them set.
  cli.require_subcommand(1);

  // `src` and `dir` are shared between subcommands; this works because only one subcommand is
  // parsed per run.
  std::string src;
  std::string out;
  CLI::App* buildCmd = cli.add_subcommand("build", "build the store files from a YAML source");
  buildCmd->add_option("SRC", src, "source folder (plans.yaml, ...)")->required();
  buildCmd->add_option("OUT", out, "store folder to write")->required();
  // Build and export each have their own --force flag.
  bool buildForce = false;
  buildCmd->add_flag("--force", buildForce,
                     "build over the store files, working files and results in OUT");

  std::string store;
  bool force = false;
  CLI::App* exportCmd = cli.add_subcommand("export", "write the YAML source of a store");
  exportCmd->add_option("STORE", store, "store folder (dqtemp1.dll, ...)")->required();
  exportCmd->add_option("SRC", src, "source folder to write")->required();
  exportCmd->add_flag("--force", force, "overwrite existing source files");

  std::string dir;
  CLI::App* checkCmd = cli.add_subcommand("check", "check a store or a source folder");
  checkCmd->add_option("DIR", dir, "store or source folder")->required();

  bank::SimulationOptions sim;
  std::string abilities;
  CLI::App* simCmd = cli.add_subcommand("simulate", "sit the test series through the real screens");
  simCmd->add_option("DIR", dir, "store or source folder")->required();
  simCmd->add_option("--tests", sim.tests, "number of tests to sit (default: the series)");
  simCmd->add_option("--seed", sim.seed, "seed of the simulated candidates' choices");
  simCmd->add_option("--abilities", abilities,
                     "candidates as NAME=ABILITY,... (default weak=0.35,average=0.6,"
                     "strong=0.85,perfect=1.3)");
  simCmd->add_flag("--verbose", sim.verbose, "list every question asked");

  std::string statistics;
  bank::StatsOptions statsOptions;
  CLI::App* statsCmd = cli.add_subcommand(
      "stats", "list the questions whose answers on a results server suggest a fault (a level "
               "that looks wrong, a distractor nobody chooses, a possible wrong key, a slow "
               "question), strongest evidence first; changes nothing");
  statsCmd->add_option("DIR", dir, "store or source folder of the bank")->required();
  statsCmd
      ->add_option("STATS", statistics,
                   "the server's item statistics: a file, or the address of /api/items "
                   "(http:// or https://)")
      ->required();
  statsCmd
      ->add_option("--token", statsOptions.tokenFile,
                   "file whose first line is the bearer token the results server's item "
                   "statistics ask for (its --items-token)")
      ->check(CLI::ExistingFile);
  statsCmd
      ->add_option("--min-responses", statsOptions.minResponses,
                   "judge only questions answered at least this often")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();

  // On a parse error, --help or --version, this macro returns from run with CLI11's exit code, and
  // no command runs.
  CLI11_PARSE(cli, argc, argv);

  if (*buildCmd)
    return build(src, out, buildForce);
  if (*exportCmd) {
    std::vector<Finding> findings = bank::exportStore(store, src, force);
    // Without findings, export succeeds without printing a count; if there are only warnings,
    // report still returns 0, so "exported" is printed after them.
    const int status = findings.empty() ? 0 : report(findings, std::cerr);
    if (status == 0)
      std::cout << "exported " << store << " to " << src << "\n";
    return status;
  }
  if (*checkCmd)
    return check(dir);
  if (*statsCmd)
    return bank::stats(dir, statistics, statsOptions, std::cout, std::cerr);
  // Abilities are parsed only when the option is given; otherwise sim.candidates stays as
  // SimulationOptions sets it. Simulate is reached last because it is the only subcommand left.
  if (!abilities.empty()) {
    std::string error;
    if (!bank::parseAbilities(abilities, sim.candidates, &error)) {
      std::cerr << "error: --abilities: " << error << "\n";
      // Status 2 marks a malformed --abilities value, the same status main gives an uncaught
      // exception, apart from the 1 that commands use for findings.
      return 2;
    }
  }
  return bank::simulate(dir, sim, std::cout, std::cerr);
}

} // namespace

// Exit statuses are 0 for success, 1 for errors a command reports, and 2 for a bad --abilities
// value or a failure that escaped every command.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    // A failure no command reports itself is still reported, never an abort.
    std::cerr << "korvat-bank: " << e.what() << "\n";
  } catch (...) {
    // This catches anything thrown that is not a std::exception, so the program still exits with 2
    // instead of terminating.
    std::cerr << "korvat-bank: an unexpected error stopped the program\n";
  }
  return 2;
}
