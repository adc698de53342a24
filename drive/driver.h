// drive/: the headless front end. Runs the real screens on the headless platform, reads
// script commands (one per line) and prints one JSON object per output line. Tests, tools and
// benchmarks drive the program through it.
#pragma once

#include "app/session.h"
#include "data/folder_lock.h"
#include "ui/application.h"
#include "ui/headless.h"

#include <filesystem>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace drive {

class Driver {
public:
  /// A program on the application directory `appDir`, printing its output lines to `out`.
  Driver(std::filesystem::path appDir, std::ostream& out);
  ~Driver();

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
  void emit(const nlohmann::ordered_json& line);
  bool fail(const std::string& message);

  std::ostream& out_;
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

/// Renders a screen through the Qt front end (offscreen) into a PNG at `scale` device pixels
/// per logical pixel. Returns false with a reason in `error` when it cannot.
bool renderShot(const ui::Form& form, const std::filesystem::path& png, double scale,
                std::string* error);

/// Draws a chart through the Qt front end (offscreen) into a PNG, as the progress view's export
/// writes it. Returns false with a reason in `error` when it cannot.
bool renderChart(const ui::Chart& chart, const std::filesystem::path& png, std::string& error);

} // namespace drive
