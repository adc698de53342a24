#include "front/qt/qt_platform.h"

#include "front/qt/look.h"
#include "front/qt/renderer.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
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
  const QPointer<QWidget> parent = renderer_ ? renderer_->activeWindow() : nullptr;
  QMessageBox dialog(parent);
  dialog.setWindowTitle(
      displayText(box.title.empty() ? std::string(ui::kDefaultTitle) : box.title));
  dialog.setTextFormat(Qt::PlainText);
  dialog.setText(displayText(box.text));
  // The text can be selected and copied, such as an address no browser could open.
  dialog.setTextInteractionFlags(Qt::TextSelectableByMouse);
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
  const QFontMetrics metrics(fontOf(control));
  const QString shown = displayText(text);
  int pixels = metrics.height();
  if (!shown.isEmpty()) {
    const QRect room(0, 0, std::max(1, toPixels(width)), 1 << 20);
    pixels =
        metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown).height();
  }
  return pixels * kTwipsPerPixel;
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

bool QtPlatform::openAddress(const std::string& address) {
  const QByteArray encoded = webAddress(address);
  if (encoded.isEmpty()) {
    std::fprintf(stderr, "korvat: not a web address, not opened: %s\n", address.c_str());
    return false;
  }
  if (beforeOpen_)
    beforeOpen_(address);
  if (!QDesktopServices::openUrl(QUrl::fromEncoded(encoded, QUrl::StrictMode))) {
    std::fprintf(stderr, "korvat: no web browser could open %s\n", encoded.constData());
    return false;
  }
  return true;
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
