// The record of a section in progress, kept so that a test cut short by a crash, a power cut
// or a killed program can go on where it stopped.
//
// The working files already hold what the candidate gave (responses with their times, used
// flags, section results); the journal adds what they do not: where the section's responses
// and results begin, the clock, and the few switches of the screen. The section screens write
// it when a section starts, at every Confirm and every 10 seconds of the clock, always after
// the saves of the same event (data::AppDir::writeLast), so it never claims more than the files
// hold; it goes at every orderly end, so one that is found at start-up belongs to a test that
// was interrupted. It is a small text file of its own in the application folder, saved
// atomically and read whole; a damaged or foreign one is never trusted.
#pragma once

#include "data/app_dir.h"
#include "data/files.h"
#include "data/record.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// Name of the journal in the application folder.
inline constexpr const char* kJournalFile = "korvat.resume";

/// A journal that cannot be read or does not fit the working files; the message says why.
class JournalError : public data::DataError {
public:
  using data::DataError::DataError;
};

/// What a section screen keeps in the journal.
struct Journal {
  std::string section;              ///< "Quantitative" or "Verbal"
  std::int32_t test = 0;            ///< g_test_no
  bool testStarted = false;         ///< g_test_started (the summary's start button was used)
  std::int32_t responsesBefore = 0; ///< responses in uspd when the section started
  std::int32_t resultsBefore = 0;   ///< section results in tdd when the section started
  std::int32_t answered = 0;        ///< answers confirmed so far (all on disk when written)
  std::int32_t seconds = 0;         ///< the section's elapsed seconds, below its 4500
  std::int32_t questionSeconds = 0; ///< seconds on the question on screen
  bool directions = true;           ///< the section's directions page is on view
  bool timerShown = true;
  bool nextPressed = false;
  bool changedAfterNext = false;
  std::string plan; ///< fingerprint of the section's plan file

  bool operator==(const Journal&) const = default;
};

/// The text of `journal`, ending with a check line over everything before it.
std::string formatJournal(const Journal& journal);
/// Reads a journal's text. Throws JournalError saying what is wrong when it is not a complete,
/// unchanged journal of this program.
Journal parseJournal(std::string_view text);

/// The journal's place in the application folder `appDir`.
std::filesystem::path journalPath(const std::filesystem::path& appDir);
/// Whether the application folder holds a journal (or anything else under its name).
bool journalExists(const std::filesystem::path& appDir);
/// Reads the journal of the folder: nothing when there is none, JournalError when it is damaged,
/// foreign or unreadable.
std::optional<Journal> readJournal(data::AppDir& dir);
/// Saves the journal atomically after every save of the event being handled.
void saveJournal(data::AppDir& dir, const Journal& journal);
/// The section or the test ended in an orderly way: the journal goes after every save of the
/// event being handled (the section result among them), so a crash before those land still
/// finds it.
void endJournal(data::AppDir& dir);
/// Removes the journal at once, if any: the test is left or given up, or it was not trusted.
/// A journal that cannot be removed is left; the next start finds that it no longer fits.
void dropJournal(data::AppDir& dir) noexcept;

/// Fingerprint of a file's bytes, so a journal is tied to its plan (data::fingerprint).
using data::fingerprint;
/// Fingerprint of the working file of plan `planId` ("" when it cannot be read).
std::string planFingerprint(data::AppDir& dir, data::FileId planId);

} // namespace app
