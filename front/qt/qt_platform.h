// The platform on a desktop: real modal message boxes (the section clocks keep ticking while
// one is open), text measured with the real font, the wall clock, waits on the event loop,
// the browser, and the busy pointer.
#pragma once

#include "ui/platform.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace front {

class Renderer;

/// An address as the browser is given it: printable ASCII kept, every other byte (blanks,
/// control characters, Windows-1252 letters) percent-encoded. Empty when the address is not
/// an http or https address, which is never handed on.
QByteArray webAddress(const std::string& address);

class QtPlatform : public ui::Platform {
public:
  /// The renderer whose active window message boxes open over.
  void attach(Renderer* renderer) { renderer_ = renderer; }

  ui::Answer messageBox(const ui::MessageBox& box) override;
  int textHeight(std::string_view text, int width, const ui::Control& control) override;
  data::Date today() override;
  double secondsSinceMidnight() override;
  void waitForEvents(double seconds) override;
  bool openAddress(const std::string& address) override;
  void setBusy(bool busy) override;
  /// Runs before an address is handed to the browser and gives the address to open, or none
  /// when it must not be opened (korvat finds or starts the candidate's own results server
  /// when it uses the built-in one, whose port may differ from the usual one).
  void setBeforeOpen(std::function<std::optional<std::string>(const std::string&)> hook) {
    beforeOpen_ = std::move(hook);
  }
  /// The folder dialog (folderDialog when set, else the desktop's own) over the active window.
  std::filesystem::path chooseFolder(const std::string& title) override;
  bool saveChartPicture(const ui::Chart& chart, const std::filesystem::path& file,
                        std::string& error) override;

  /// Asks for a folder in place of the desktop's dialog (tests answer it): given the window it
  /// opens over and the title, returns the folder, or an empty text for none.
  std::function<QString(QWidget* parent, const QString& title)> folderDialog;

private:
  Renderer* renderer_ = nullptr;
  std::function<std::optional<std::string>(const std::string&)> beforeOpen_;
  bool busy_ = false;
};

} // namespace front
