// korvat-drive: runs the program without a display from a script (see the README).
#include "data/os_files.h"
#include "drive/driver.h"

#ifdef KORVAT_WITH_QT
#include "front/qt/shot.h"
#endif

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <fstream>
#include <iostream>

namespace {

int run(int argc, char** argv) {
  CLI::App cli{"Runs KORVAT Diagnostic without a display, driven by a script of commands read "
               "from SCRIPT or standard input; prints one JSON object per line."};
  std::string dir;
  std::string script;
  cli.add_option("--dir", dir, "application folder holding the store files")->required();
  cli.add_option("SCRIPT", script, "script file (default: standard input)");
  cli.set_version_flag("--version", std::string("korvat-drive ") + KORVAT_VERSION);
  // The arguments as UTF-8 text, so that a folder name keeps every character on Windows too;
  // CLI11 takes them without the program's name, last first.
  std::vector<std::string> args = data::os::utf8Arguments(argc, argv);
  if (!args.empty())
    args.erase(args.begin());
  std::reverse(args.begin(), args.end());
  try {
    cli.parse(args);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }

  drive::Options options;
#ifdef KORVAT_WITH_QT
  // Pictures of the screens as the desktop program draws them; built without Qt, `shot` fails.
  front::QtShooter shooter;
  options.shooter = &shooter;
#endif
  drive::Driver driver(data::os::pathFromUtf8(dir), std::cout, options);
  if (script.empty())
    return driver.runScript(std::cin);
  std::ifstream in(data::os::pathFromUtf8(script));
  if (!in) {
    std::cerr << "korvat-drive: cannot read the script " << script << "\n";
    return 2;
  }
  return driver.runScript(in);
}

} // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    // Whatever the program could not handle ends the run as a script that cannot go on.
    std::cerr << "korvat-drive: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "korvat-drive: an unexpected error stopped the program\n";
  }
  return 2;
}
