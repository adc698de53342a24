#include "front/qt/extras.h"

#include "front/qt/look.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>
#include <cstdio>
#include <string>

namespace front {

namespace {

QString displayTextOf(std::string_view bytes) {
  return displayText(bytes);
}

QColor colourFor(ui::Colour colour, const QPalette& palette) {
  return colourOf(colour, palette);
}

/// Where the library may be, first found first: where an installed program keeps it (its own
/// folder, ../lib/korvat or wherever the installation put the libraries), beside the program,
/// and where the build wrote it.
QStringList placesOfTheLibrary() {
  QStringList places;
  const QString own =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  if (!own.isEmpty()) {
    places << own + QStringLiteral("/" KORVAT_EXTRAS_FROM_PROGRAM "/" KORVAT_EXTRAS_FILE);
    places << own + QStringLiteral("/" KORVAT_EXTRAS_FILE);
  }
  places << QStringLiteral(KORVAT_EXTRAS_BUILT);
  return places;
}

/// Why the library could not be loaded.
std::string problem;

const Extras* load() {
  static const ExtrasHelpers helpers{&displayTextOf, &colourFor};
  QStringList reasons;
  for (const QString& place : placesOfTheLibrary()) {
    // Never unloaded: its widgets and charts live as long as the program.
    QLibrary library(place);
    if (!library.load()) {
      reasons << library.errorString();
      continue;
    }
    auto entry = reinterpret_cast<KorvatExtrasEntry>(library.resolve("korvat_extras"));
    if (!entry) {
      reasons << place + QStringLiteral(": not the library korvat needs");
      continue;
    }
    if (const Extras* extras = entry(&helpers))
      return extras;
  }
  problem = "the library " KORVAT_EXTRAS_FILE
            ", which draws charts and reaches the results server, could not be loaded (" +
            reasons.join(QStringLiteral("; ")).toStdString() + ")";
  std::fprintf(stderr, "korvat: %s\n", problem.c_str());
  return nullptr;
}

} // namespace

const Extras* extras() {
  // Tried once: the charts' tables and the browser's own page stand in for what it gives.
  static const Extras* const loaded = load();
  return loaded;
}

const std::string& extrasProblem() {
  return problem;
}

} // namespace front
