// korvat-drive: runs the program without a display from a script (see the README).
#include "drive/driver.h"

#ifdef KORVAT_WITH_QT
#include "front/qt/shot.h"
#endif

#include <CLI/CLI.hpp>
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
  CLI11_PARSE(cli, argc, argv);

  drive::Options options;
#ifdef KORVAT_WITH_QT
  // Pictures of the screens as the desktop program draws them; built without Qt, `shot` fails.
  front::QtShooter shooter;
  options.shooter = &shooter;
#endif
  drive::Driver driver(dir, std::cout, options);
  if (script.empty())
    return driver.runScript(std::cin);
  std::ifstream in(script);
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
