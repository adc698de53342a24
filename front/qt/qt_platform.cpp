#include "front/qt/qt_platform.h"

#include "front/qt/chart_view.h"
#include "front/qt/file_names.h"
#include "front/qt/look.h"
#include "front/qt/renderer.h"
#include "front/qt/text_layout.h"
#include "front/qt/zoom.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace front {

QByteArray webAddress(const std::string& address) {
  static const char* kHex = "0123456789ABCDEF";
  QByteArray out;
  for (const char ch : address) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte > 0x20 && byte < 0x7F) {
      out += ch;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  const QUrl url = QUrl::fromEncoded(out, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    return {};
  }
  return out;
}

ui::Answer QtPlatform::messageBox(const ui::MessageBox& box) {
  // The screens as the model has them now: what the handler changed before asking (a pause
  // covering its question) is what the candidate sees round the box.
  if (renderer_)
    renderer_->syncAll();
  const QPointer<QWidget> parent = renderer_ ? renderer_->activeWindow() : nullptr;
  QMessageBox dialog(parent);
  dialog.setWindowTitle(
      displayText(box.title.empty() ? std::string(ui::kDefaultTitle) : box.title));
  dialog.setTextFormat(Qt::PlainText);
  dialog.setText(displayText(box.text));
  // The text can be selected and copied, such as an address no browser could open.
  dialog.setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The box speaks in the screens' body text, at the zoom they are drawn at.
  const qreal zoom = renderer_ ? renderer_->zoom() / 100.0 : 1.0;
  QFont font = dialog.font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(8 * 96.0 / 72.0 * zoom))));
  dialog.setFont(font);
  switch (box.icon) {
  case ui::Icon::None:
    dialog.setIcon(QMessageBox::NoIcon);
    break;
  case ui::Icon::Question:
    dialog.setIcon(QMessageBox::Question);
    break;
  case ui::Icon::Exclamation:
    dialog.setIcon(QMessageBox::Warning);
    break;
  case ui::Icon::Information:
    dialog.setIcon(QMessageBox::Information);
    break;
  }
  switch (box.buttons) {
  case ui::Buttons::OK:
    dialog.setStandardButtons(QMessageBox::Ok);
    dialog.setDefaultButton(QMessageBox::Ok);
    dialog.setEscapeButton(QMessageBox::Ok);
    break;
  case ui::Buttons::YesNo:
    dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    dialog.setDefaultButton(ui::defaultButton(box) == ui::Answer::No ? QMessageBox::No
                                                                     : QMessageBox::Yes);
    // Escape, or closing the box through its frame, is the answer that changes nothing.
    dialog.setEscapeButton(QMessageBox::No);
    break;
  }
  // The candidate reads and answers with the ordinary pointer.
  const bool wasBusy = busy_;
  if (wasBusy)
    setBusy(false);
  const int result = dialog.exec();
  if (wasBusy)
    setBusy(true);
  // The keyboard goes back to the screen the box opened over, as the candidate expects, also
  // where no window manager hands it back.
  if (parent && parent->isVisible())
    parent->activateWindow();
  switch (box.buttons) {
  case ui::Buttons::OK:
    return ui::Answer::OK;
  case ui::Buttons::YesNo:
    return result == QMessageBox::Yes ? ui::Answer::Yes : ui::Answer::No;
  }
  return ui::Answer::OK;
}

int QtPlatform::textHeight(std::string_view text, int width, const ui::Control& control) {
  // Measured as the label lays its text out, at every zoom: the screens place what follows a
  // label by its height, which must not change with the zoom, and a font's rounded sizes
  // break lines at slightly different places at each.
  const QString shown = displayText(text);
  int twips = 0;
  for (const int percent : kZoomSteps) {
    const qreal zoom = percent / 100.0;
    const LabelText laid(shown, fontOf(control, zoom), std::max(1, toPixels(width, zoom)),
                         tabStopPixels(zoom));
    twips =
        std::max(twips, static_cast<int>(std::ceil(laid.height() * kTwipsPerPixel / zoom - 1e-9)));
  }
  return twips;
}

data::Date QtPlatform::today() {
  const QDate d = QDate::currentDate();
  return {d.year(), d.month(), d.day()};
}

double QtPlatform::secondsSinceMidnight() {
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void QtPlatform::waitForEvents(double seconds) {
  const int ms = static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, 3600000.0));
  if (ms == 0) {
    QCoreApplication::processEvents();
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  QElapsedTimer elapsed;
  elapsed.start();
  loop.exec();
  // A loop that returns at once (the application is quitting) must not turn the caller's
  // wait into a busy loop.
  if (elapsed.elapsed() < ms) {
    const auto rest = std::min<qint64>(ms - elapsed.elapsed(), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(rest));
  }
}

bool QtPlatform::openAddress(const std::string& given) {
  std::string address = given;
  if (beforeOpen_) {
    const std::optional<std::string> hooked = beforeOpen_(given);
    if (!hooked)
      return false;
    address = *hooked;
  }
  const QByteArray encoded = webAddress(address);
  if (encoded.isEmpty()) {
    std::fprintf(stderr, "korvat: not a web address, not opened: %s\n", address.c_str());
    return false;
  }
  if (!QDesktopServices::openUrl(QUrl::fromEncoded(encoded, QUrl::StrictMode))) {
    std::fprintf(stderr, "korvat: no web browser could open %s\n", encoded.constData());
    return false;
  }
  return true;
}

std::filesystem::path QtPlatform::chooseFolder(const std::string& title) {
  QWidget* parent = renderer_ ? renderer_->activeWindow() : nullptr;
  const QString caption = displayText(title);
  const QString folder = folderDialog
                             ? folderDialog(parent, caption)
                             : QFileDialog::getExistingDirectory(parent, caption, QDir::homePath());
  if (folder.isEmpty())
    return {};
  return pathOf(folder);
}

bool QtPlatform::saveChartPicture(const ui::Chart& chart, const std::filesystem::path& file,
                                  std::string& error) {
  return saveChartPng(chart, file, error);
}

void QtPlatform::setBusy(bool busy) {
  if (busy == busy_ || !qApp)
    return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

} // namespace front
