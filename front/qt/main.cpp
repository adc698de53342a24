// korvat: KORVAT Diagnostic on the desktop.
#include "app/session.h"
#include "data/code_page.h"
#include "data/folder_lock.h"
#include "data/os_files.h"
#include "front/qt/file_names.h"
#include "front/qt/local_server.h"
#include "front/qt/look.h"
#include "front/qt/pictures.h"
#include "front/qt/qt_platform.h"
#include "front/qt/renderer.h"
#include "front/qt/zoom.h"
#include "program/app_folder.h"
#include "program/screens.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QIconEngine>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

bool hasDisplay() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return true; // the desktop is always there
#else
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return true;
  }
  return false;
#endif
}

/// The program's icon, the welcome picture drawn at the size the platform asks for when it
/// asks: drawing every size up front would hold up the first window.
class ProgramIconEngine final : public QIconEngine {
public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    front::drawPicture(*painter, QRectF(rect), "welcome", mode != QIcon::Disabled, false);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(32, 32), QSize(64, 64), QSize(128, 128), QSize(256, 256)};
  }
  QIconEngine* clone() const override { return new ProgramIconEngine; }
};

QIcon programIcon() {
  return QIcon(new ProgramIconEngine);
}

fs::path userDataFolder() {
  return front::pathOf(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void fail(const QString& text) {
  std::fprintf(stderr, "korvat: %s\n", text.toLocal8Bit().constData());
  QMessageBox::critical(nullptr, QString::fromUtf8(ui::kDefaultTitle), text);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName("korvat");
  QCoreApplication::setApplicationVersion(KORVAT_VERSION);

  // Qt's own parser: the program links Qt's core anyway, and parsing the command line is all
  // it needs. Parsed before any window system is opened, so --help works without a display.
  QCommandLineParser cli;
  cli.setApplicationDescription(
      "KORVAT Diagnostic: sit a full-length, computer-adaptive diagnostic test with a timed "
      "Quantitative and a timed Verbal section, then review every answer.");
  const QCommandLineOption dataDirOption(
      "data-dir", "Application folder: the store files, the working copies and your results.",
      "DIR");
  const QCommandLineOption serverOption(
      "server", "Results server, scheme and host (overrides results_server in korvat.conf).",
      "URL");
  cli.addOption(dataDirOption);
  cli.addOption(serverOption);
  const QCommandLineOption helpOption = cli.addHelpOption();
  const QCommandLineOption versionOption = cli.addVersionOption();
  QStringList arguments;
  for (const std::string& argument : data::os::utf8Arguments(argc, argv))
    arguments << QString::fromStdString(argument);
  auto usageError = [](const QString& text) {
    std::fprintf(stderr, "korvat: %s\nRun with --help for more information.\n",
                 text.toLocal8Bit().constData());
    return 2;
  };
  if (!cli.parse(arguments))
    return usageError(cli.errorText());
  if (cli.isSet(helpOption) || cli.isSet("help-all")) {
    const std::string help =
        "Usage: korvat [options]\n" + cli.helpText().section('\n', 1).toStdString() +
        "\nThe application folder holds the question bank (the store files such as "
        "dqtemp1.dll),\nthe working copies of a test in progress and your results. It "
        "is, in this order:\n"
        "  1. the folder given with --data-dir;\n"
        "  2. the folder of the korvat program itself, when it holds the store files;\n"
        "  3. your own data folder, " +
        data::os::utf8Name(userDataFolder()) +
        ",\n     which the first start creates and fills from the sample bank that "
        "comes with\n     korvat (the 'bank' folder beside the program, or "
        "share/korvat/bank when installed).\nSettings: korvat.conf in the application "
        "folder, lines such as\n  results_server = https://results.example.org\n  zoom = 150\n"
        "(the size of the windows in percent, 100 to 200; Ctrl+Plus, Ctrl+Minus and Ctrl+0\n"
        "in the program change it and keep it there).\n";
    std::fputs(help.c_str(), stdout);
    return 0;
  }
  if (cli.isSet(versionOption)) {
    std::fputs("korvat " KORVAT_VERSION "\n", stdout);
    return 0;
  }
  if (!cli.positionalArguments().isEmpty())
    return usageError("unexpected argument: " + cli.positionalArguments().constFirst());
  const fs::path dataDir = front::pathOf(cli.value(dataDirOption));
  std::string server;
  if (cli.isSet(serverOption)) {
    try {
      server = app::resultsServerSetting(cli.value(serverOption).toStdString(), "--server");
    } catch (const app::ConfigError& e) {
      return usageError(QString::fromStdString(e.what()));
    }
  }

  if (!hasDisplay()) {
    std::fputs("korvat: no display to open a window on. Run korvat on a desktop, under a "
               "virtual display (xvfb-run korvat), or without any display with "
               "QT_QPA_PLATFORM=offscreen.\n",
               stderr);
    return 1;
  }

  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The screens decide when the program ends, also when a message box was its only window.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationDisplayName("KORVAT Diagnostic");
  QGuiApplication::setDesktopFileName("korvat");
  front::applyLook(application);
  QApplication::setWindowIcon(programIcon());

  const fs::path exeDir = front::pathOf(QCoreApplication::applicationDirPath());
  std::vector<fs::path> bundles = {exeDir / "bank",
                                   exeDir.parent_path() / "share" / "korvat" / "bank"};
#ifdef KORVAT_INSTALLED_BANK
  bundles.emplace_back(KORVAT_INSTALLED_BANK);
#endif
  std::optional<fs::path> option;
  if (!dataDir.empty())
    option = fs::absolute(dataDir);
  const program::FolderChoice folder =
      program::chooseAppFolder(option, exeDir, userDataFolder(), bundles);
  if (!folder.problem.empty()) {
    fail(QString::fromStdString(folder.problem));
    return 1;
  }
  front::QtPlatform platform;
  // The folder is held before any file in it is touched, and for the whole run.
  std::optional<data::FolderLock> held;
  try {
    if (!folder.fillFrom.empty())
      fs::create_directories(folder.dir);
    held.emplace(folder.dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvat: %s\n", e.what());
    platform.messageBox(
        {data::utf8ToCp1252(e.what()), ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
    return 1;
  }
  if (!folder.fillFrom.empty()) {
    try {
      program::fillFromBank(folder.fillFrom, folder.dir);
    } catch (const std::exception& e) {
      fail(QString::fromStdString("The sample bank could not be copied to " +
                                  data::os::utf8Name(folder.dir) + ":\n" + e.what()));
      return 1;
    }
    QMessageBox::information(
        nullptr, QString::fromUtf8(ui::kDefaultTitle),
        QString::fromStdString("Welcome! Your test files and results are kept in\n\n" +
                               data::os::utf8Name(folder.dir) +
                               "\n\nThe sample question bank has been copied there. Keep that "
                               "folder to keep your results."));
  }

  app::Session session(folder.dir);
  // A candidate waits for every start; the check of an unchanged bank need not be made again.
  session.rememberStoreCheck = true;
  try {
    session.config = app::loadConfig(folder.dir);
  } catch (const app::ConfigError& e) {
    fail(QString::fromStdString(e.what()));
    return 1;
  }
  if (!server.empty())
    session.config.resultsServer = server;

  // The built-in results server is the candidate's own korvat-server on this computer, found
  // or started the first time an address there is opened; its port may differ from the usual
  // one, so the address is pointed at it. A configured server is left to its operator.
  std::optional<front::LocalServer> localServer;
  if (session.config.resultsServer == app::Config{}.resultsServer) {
    localServer.emplace(front::findServerProgram(exeDir), folder.dir, "127.0.0.1", 8642);
    platform.setBeforeOpen([&](const std::string& address) -> std::optional<std::string> {
      const std::string usual = session.config.resultsServer;
      if (address.rfind(usual + "/", 0) != 0)
        return address;
      const std::string own = localServer->ensureRunning();
      if (own.empty())
        return std::nullopt; // never to a listener that is not the candidate's own
      return front::rebase(address, usual, own);
    });
  }
  ui::Application app(platform);
  app::attach(app, session);
  program::registerScreens(app);
  front::Renderer renderer(app);
  platform.attach(&renderer);
  renderer.setOnEnded([] { QCoreApplication::exit(0); });
  // The zoom: the candidate's own from the settings file, else one that suits the screen.
  int screenZoom = front::kSmallestZoom;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    screenZoom = front::zoomForScreen(screen->availableGeometry().size());
    // Every screen must fit at every zoom offered, the progress view the largest of them; a
    // title bar and borders of some 40 pixels are allowed for.
    const int largest = front::largestZoomThatFits(screen->availableGeometry().size(), {16, 40});
    renderer.setLargestZoom(largest);
    screenZoom = std::min(screenZoom, largest);
  }
  renderer.setStartZoom(screenZoom);
  renderer.setZoom(front::zoomSetting(session.config.zoom).value_or(screenZoom));
  renderer.setOnZoomChanged([dir = folder.dir](int percent, bool reset) {
    try {
      app::saveSetting(dir, "zoom", reset ? std::string() : std::to_string(percent));
    } catch (const std::exception& e) {
      // The zoom still applies for this run; only remembering it failed.
      std::fprintf(stderr, "korvat: the zoom could not be kept in korvat.conf: %s\n", e.what());
    }
  });

  renderer.dispatch([&] { program::startProgram(app); });
  if (app.ended())
    return 0;
  return QApplication::exec();
}
