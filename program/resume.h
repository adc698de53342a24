// The start-up offer to go on with a test that a crash, a power cut or a killed program cut
// short (the journal of app/journal.h), made before the store is copied over the working files.
#pragma once

#include "app/journal.h"
#include "app/session.h"

#include <optional>
#include <string>

namespace program {

/// What the journal of an application folder and its working files say was interrupted.
struct Interrupted {
  /// The section to go on with, as its journal says.
  app::Journal journal;
  /// Answers of that section in the working files.
  int answered = 0;
  /// The Quantitative section had ended: the test goes on with the Verbal one, from its start.
  bool quantEnded = false;
  /// The Verbal section had ended: the test was over and nothing is left to go on with.
  bool testEnded = false;
};

/// Checks the journal of `dir` against the working files, writing nothing. Nothing when there is
/// no journal. Throws data::DataError (app::JournalError for the journal itself) saying why when
/// the journal or the working files cannot be trusted.
std::optional<Interrupted> findInterrupted(data::AppDir& dir);

/// The text of the start-up question about `test`: which test and section, the answers given and
/// the time left.
std::string interruptedText(const Interrupted& test);

/// At start-up, from the welcome screen before it copies the store: when the working files hold
/// an interrupted test, asks whether to go on with it. On Yes the section screen goes on where the
/// test stopped, the welcome screen goes and the result is true. On No, confirmed by a second
/// question, or when the journal cannot be trusted (the candidate is told), the journal is
/// removed and the result is false: the start goes on as usual and the interrupted test is
/// discarded. Also true when the program ended meanwhile.
bool offerResume(app::Screen& welcome);

} // namespace program
