// app/: the state the screens share and pass along the chain of screens, below every screen.
//
// `Session` holds the module-level globals, the application directory and the configuration;
// every screen reaches it through `Screen`, and the procedures that end a run (commit, discard)
// live beside it, as does the journal of a section in progress (app/journal.h). The checked
// 16-bit arithmetic is in app/checked.h. The screens themselves live above this: program/
// (welcome, directions and the registry of every screen), sections/ and results/. Nothing here
// includes a screen.
#pragma once

#include "app/checked.h"
#include "app/journal.h"
#include "data/app_dir.h"
#include "data/record.h"
#include "ui/application.h"
#include "ui/form.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace app {

/// The module-level globals, live for the whole run.
struct Globals {
  std::int16_t g_test_no = 0;
  std::string g_section_no;
  std::int16_t g_quant_secs = 0;
  std::int16_t g_verbal_secs = 0;
  std::int16_t g_verbal_over = 0;
  std::string g_student_name;
  bool g_test_started = false;
  std::int16_t g_review_correct = 0;
  std::string g_review_type;
  std::string g_review_qid;
};

/// Which timed sections of the test in progress have ended. Only these transitions change it,
/// so a screen asks it rather than setting flags of its own.
class TestProgress {
public:
  bool quantitativeOver() const { return quantitativeOver_; }
  bool verbalOver() const { return verbalOver_; }
  /// A test begins (from the welcome screen, or the next test from the summary).
  void begin() { *this = TestProgress{}; }
  /// The Quantitative section ended (its result written); the Verbal one is to come.
  void quantitativeEnded() {
    quantitativeOver_ = true;
    verbalOver_ = false;
  }
  /// The Verbal section ended, and with it the test.
  void verbalEnded() { quantitativeOver_ = verbalOver_ = true; }
  /// An interrupted test goes on in its Quantitative section, or in its Verbal one (so the
  /// Quantitative section is behind it).
  void resumedIn(bool verbal) {
    quantitativeOver_ = verbal;
    verbalOver_ = false;
  }

private:
  bool quantitativeOver_ = false;
  bool verbalOver_ = false;
};

/// Settings a user can change without rebuilding.
struct Config {
  /// Scheme and host of the results web server, without a trailing slash. By default the
  /// korvat-server on this computer, which the desktop program starts when it is needed.
  std::string resultsServer = "http://127.0.0.1:8642";
  /// How large the desktop program draws its windows, as written (a percentage); empty lets
  /// it choose from the size of the screen.
  std::string zoom;
};

/// A setting that cannot be used; the message names the setting and says why.
class ConfigError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Reads `korvat.conf` in the application directory (lines `key = value`, `#` comments);
/// a missing file gives the defaults. Known keys: results_server, zoom. Throws ConfigError when a
/// value cannot be used, so the program refuses it at start rather than failing later.
Config loadConfig(const std::filesystem::path& appDir);

/// Why `address` cannot be the results server's address, or empty when it can: it must be an
/// http or https address (the scheme in any case) with a host, and may add a port and a path.
std::string serverAddressProblem(std::string_view address);

/// The results server address `value` given by `setting` (what the candidate would look for,
/// such as "--server"), its scheme in lower case and without trailing slashes. Throws
/// ConfigError naming the setting when serverAddressProblem finds a problem.
std::string resultsServerSetting(std::string value, std::string_view setting);

/// Sets `key` to `value` in `korvat.conf` in the application directory, keeping every other
/// line as it is; an empty value removes the key. The file is saved whole and atomically.
void saveSetting(const std::filesystem::path& appDir, const std::string& key,
                 const std::string& value);

struct Session : ui::Context {
  /// A run on the application folder `appDir`, whose files are written through `writer`.
  explicit Session(std::filesystem::path appDir = {}, data::Writer& writer = data::systemWriter())
      : appDir(std::move(appDir), writer) {}

  /// The application folder, with the saves of the event being handled.
  data::AppDir appDir;
  Globals globals;
  /// Where the test in progress stands.
  TestProgress progress;
  Config config;
  /// The first error the start-up check found in the bank, with its place; empty when the
  /// bank is sound. No section starts while it is set.
  std::string bankProblem;
  /// Whether the start-up check of the bank is remembered between starts (data::startUpCopy),
  /// so that a start with the very store files the last one checked skips parsing them again.
  /// The desktop program sets it; a scripted run keeps the folder to the store's own files.
  bool rememberStoreCheck = false;
  /// The interrupted section the candidate chose to go on with; its screen takes it when the
  /// section starts.
  std::optional<Journal> resume;
};

/// Makes `session` the session of `app`: the screens reach it through Screen, and the event
/// path runs every event inside its folder's save batch (data::AppDir::inOneEvent). A failure
/// that stops the program removes the journal of the section in progress.
void attach(ui::Application& app, Session& session);
/// The session of an application (see attach).
Session& session(ui::Application& app);

/// Base of every screen: reaches the session, the globals and the application directory.
class Screen : public ui::Form {
public:
  using ui::Form::Form;
  Session& session() const { return app::session(app()); }
  Globals& g() const { return session().globals; }
  /// The application folder; its files are read and written through it.
  data::AppDir& appDir() const { return session().appDir; }
};

/// Rewrites the login file with the single record (name, state).
void writeLogin(data::AppDir& appDir, const std::string& name, std::int16_t state);

/// Commits the working files to the store (busy pointer on meanwhile) and ends the program.
/// When the commit fails the store keeps its old state and the candidate is asked whether to
/// leave without saving (the program ends) or stay (the result is false). When only clearing
/// the working files afterwards failed, the candidate is told and the program ends.
bool commitAndEnd(ui::Application& app);
/// Discards the working files (the store keeps its state from before the test) and ends the
/// program.
[[noreturn]] void discardAndEnd(ui::Application& app);
/// When the bank failed the start-up check, says so and ends the program; otherwise returns.
void refuseBrokenBank(ui::Application& app);

/// Waits `seconds` on the event loop (events keep running), ending early when the clock of
/// seconds since midnight is about to wrap.
void Wait_Seconds(ui::Application& app, double seconds);

} // namespace app
