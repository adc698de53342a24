// Pictures for korvat-drive: a screen's window, built by the same renderer as on the desktop,
// drawn offscreen at a chosen device pixel ratio, and the charts the progress view exports,
// drawn by the same code as on the desktop.
#include "front/qt/shot.h"

#include "data/os_files.h"
#include "front/qt/chart_view.h"
#include "front/qt/form_window.h"
#include "front/qt/look.h"

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>

namespace front {
namespace {

// The driver runs without a display: a Qt application on the offscreen platform is made on
// the first shot and lives as long as the process.
bool ensureApplication(std::string* error) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    return true;
  if (QCoreApplication::instance()) {
    if (error)
      *error = "the process runs a Qt application without widgets";
    return false;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "korvat-drive";
  static char* argv[] = {name, nullptr};
  auto* application = new QApplication(argc, argv);
  applyLook(*application);
  return true;
}

} // namespace

bool QtShooter::shoot(const ui::Form& form, const std::filesystem::path& png, double scale,
                      std::string* error) {
  if (!(scale >= 0.25 && scale <= 8)) {
    if (error)
      *error = "the scale must be between 0.25 and 8";
    return false;
  }
  if (!ensureApplication(error))
    return false;
  front::FormWindow window(form.name(), nullptr);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.sync(form);
  window.syncFocus(form);
  window.show();
  // Layout and polish requests are posted events; the widgets must have settled before drawing.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // Drawn straight at the scale asked, as a desktop at that scale factor draws the window
  // (fractional factors such as 1.5 included), so that a shot shows what the candidate sees.
  // The screen's own area, without the margin that makes every window as large as the largest.
  const QRect area = window.screenArea();
  const QSize pixels(static_cast<int>(std::lround(area.width() * scale)),
                     static_cast<int>(std::lround(area.height() * scale)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(window.palette().color(QPalette::Window));
  window.render(&image, QPoint(), QRegion(area));
  image.setDevicePixelRatio(1);
  window.hide();
  if (!image.save(QString::fromStdU16String(png.u16string()), "PNG")) {
    if (error)
      *error = "cannot write " + data::os::utf8Name(png);
    return false;
  }
  return true;
}

bool QtShooter::drawChart(const ui::Chart& chart, const std::filesystem::path& png,
                          std::string& error) {
  std::string why;
  if (!ensureApplication(&why)) {
    error = why;
    return false;
  }
  return saveChartPng(chart, png, error);
}

} // namespace front
