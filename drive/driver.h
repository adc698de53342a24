// drive/: the headless front end. Runs the real screens on the headless platform, reads
// script commands (one per line) and prints one JSON object per output line. Tests, tools and
// benchmarks drive the program through it.
#pragma once

#include "app/session.h"
#include "data/folder_lock.h"
#include "data/writer.h"
#include "ui/application.h"
#include "ui/headless.h"
#include "ui/shooter.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace drive {

/// What a driver runs with besides its folder and its output.
struct Options {
  /// Draws the pictures of `shot`; without one, `shot` fails with an error event.
  ui::Shooter* shooter = nullptr;
  /// Writes every file of the program (the real file system when none is given).
  data::Writer* writer = nullptr;
};

class Driver {
public:
  /// A program on the application directory `appDir`, printing its output lines to `out`.
  Driver(std::filesystem::path appDir, std::ostream& out, Options options = {});
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  /// Runs one script line (blank lines and # comments are skipped). Returns false when the
  /// script cannot go on; the error event has been printed then. `start` takes the application
  /// folder until the program ends; when another copy holds it, the program's box says so and
  /// the script cannot go on.
  bool run(std::string_view line);
  /// Runs a whole script; returns the exit status (0, or 2 after an error event). A line longer
  /// than kMaxLine is an error, read no further than that.
  int runScript(std::istream& in);

  /// The longest script line, in bytes.
  static constexpr std::size_t kMaxLine = 1 << 20;

  /// The state of a screen as `dump` prints it; never loads a screen.
  nlohmann::ordered_json dump(std::string_view form) const;

  ui::Application& app() { return app_; }
  ui::HeadlessPlatform& platform() { return platform_; }
  app::Session& session() { return session_; }
  bool ended() const { return app_.ended(); }
  bool failed() const { return failed_; }

private:
  struct Command;
  struct Words;
  /// The script's commands, each with its handler and what it needs before it can run.
  static const Command kCommands[];

  void emit(const nlohmann::ordered_json& line);
  bool fail(const std::string& message);
  bool usage(std::string_view form);
  /// Runs `body` (which dispatches events), reports a script that cannot go on, and prints the
  /// end of the program once.
  bool guarded(const std::function<void()>& body);
  /// Delivers an event of the candidate; when the control cannot take it, prints an ignored
  /// event giving `hidden` or `disabled` as the reason.
  bool deliver(const Words& w, ui::Event event, int argument, const char* hidden,
               const char* disabled);

  bool date(const Words& w);
  bool clock(const Words& w);
  bool answer(const Words& w);
  bool dumpCommand(const Words& w);
  bool forms(const Words& w);
  bool folder(const Words& w);
  bool start(const Words& w);
  bool tick(const Words& w);
  bool close(const Words& w);
  bool shot(const Words& w);
  bool scroll(const Words& w);
  bool click(const Words& w);
  bool pointer(const Words& w);
  bool focus(const Words& w);
  bool key(const Words& w);

  std::ostream& out_;
  ui::Shooter* shooter_;
  // Declared first, so a driver destroyed before its program ended holds the folder until
  // everything else of the program has gone.
  std::optional<data::FolderLock> folder_;
  ui::HeadlessPlatform platform_;
  app::Session session_;
  ui::Application app_;
  bool started_ = false;
  bool failed_ = false;
  bool endPrinted_ = false;
};

} // namespace drive
