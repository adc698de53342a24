/*
 * Turns a Journal into one `key=value` line per entry, sealed by a final fingerprint line, and
 * reads such text back only when the header, the seal and every entry's range hold. readJournal
 * checks the file's size before parsing. saveJournal and endJournal go through AppDir's writeLast
 * and removeLast, while dropJournal removes at once and swallows data errors. Read failures
 * surface as JournalError, so callers catch one type.
 */
#include "app/journal.h"

#include "data/writer.h"

#include <charconv>
#include <map>
#include <system_error>

namespace app {

namespace {

constexpr std::string_view kHeader = "KORVAT interrupted test 1";
/// Far more than a journal ever holds; anything larger is not one, and is never read whole.
constexpr std::uintmax_t kLargestJournal = std::uintmax_t{64} * 1024;

using Entries = std::map<std::string, std::string, std::less<>>;

std::string flag(bool b) {
  return b ? "1" : "0";
}

// Parses the whole value as a decimal int32 in [low, high]. A missing key, trailing characters
// such as "12a", an empty value or one out of range all throw JournalError naming the key.
std::int32_t number(const Entries& entries, std::string_view key, std::int32_t low,
                    std::int32_t high) {
  const auto it = entries.find(key);
  if (it == entries.end())
    throw JournalError("the entry \"" + std::string(key) + "\" is missing");
  std::int32_t value = 0;
  const std::string& text = it->second;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw JournalError("the entry \"" + std::string(key) + "\" holds \"" + text +
                       "\", which is not a number from " + std::to_string(low) + " to " +
                       std::to_string(high));
  }
  return value;
}

bool truth(const Entries& entries, std::string_view key) {
  return number(entries, key, 0, 1) == 1;
}

// Unlike number, an empty value counts as missing, so "plan=" is refused.
const std::string& text(const Entries& entries, std::string_view key) {
  const auto it = entries.find(key);
  if (it == entries.end() || it->second.empty())
    throw JournalError("the entry \"" + std::string(key) + "\" is missing");
  return it->second;
}

} // namespace

// An empty result never equals the plan of a journal parseJournal accepted, since that refuses an
// empty plan.
std::string planFingerprint(data::AppDir& dir, data::FileId planId) {
  try {
    return fingerprint(dir.read(data::workingPath(dir.path(), planId)));
  } catch (const data::DataError&) {
    return {};
  }
}

std::string formatJournal(const Journal& j) {
  std::string body = std::string(kHeader) + "\n";
  body += "section=" + j.section + "\n";
  body += "test=" + std::to_string(j.test) + "\n";
  body += "test_started=" + flag(j.testStarted) + "\n";
  body += "responses_before=" + std::to_string(j.responsesBefore) + "\n";
  body += "results_before=" + std::to_string(j.resultsBefore) + "\n";
  body += "answered=" + std::to_string(j.answered) + "\n";
  body += "seconds=" + std::to_string(j.seconds) + "\n";
  body += "question_seconds=" + std::to_string(j.questionSeconds) + "\n";
  body += "directions=" + flag(j.directions) + "\n";
  body += "timer_shown=" + flag(j.timerShown) + "\n";
  body += "next_pressed=" + flag(j.nextPressed) + "\n";
  body += "changed_after_next=" + flag(j.changedAfterNext) + "\n";
  body += "plan=" + j.plan + "\n";
  // The fingerprint covers the header and every entry up to the last newline, which is exactly the
  // body parseJournal recomputes it over.
  return body + "check=" + fingerprint(body) + "\n";
}

Journal parseJournal(std::string_view text) {
  // The check line covers every byte before it, so a cut or altered file is never read on.
  const std::size_t checkAt = text.rfind("check=");
  // The seal must start its own line. checkAt == 0 is tested before text[checkAt - 1] so the index
  // never reads before the start, and empty text fails the header test.
  if (!text.starts_with(kHeader) || checkAt == std::string_view::npos || checkAt == 0 ||
      text[checkAt - 1] != '\n') {
    throw JournalError("it is not a record of an interrupted test of this program");
  }
  const std::string_view body = text.substr(0, checkAt);
  // From `check=` on, the text must be exactly that one line with its newline, so a lost final
  // byte fails here.
  if (text.substr(checkAt) != "check=" + fingerprint(body) + "\n")
    throw JournalError("it is incomplete or was changed after it was written");

  Entries entries;
  // Parsing starts past the header's newline; body always ends in a newline, so find never runs
  // past it.
  std::size_t from = kHeader.size() + 1;
  while (from < body.size()) {
    const std::size_t end = body.find('\n', from);
    const std::string_view line = body.substr(from, end - from);
    from = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      throw JournalError("a line holds no entry");
    // emplace keeps the first value of a repeated key, and a line without `=`, blank ones
    // included, throws.
    entries.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  Journal j;
  j.section = app::text(entries, "section");
  if (j.section != "Quantitative" && j.section != "Verbal")
    throw JournalError("it names no section of the test");
  // test must be at least 1 and, like answered, fit in 16 bits; seconds stays below the section's
  // 4500.
  j.test = number(entries, "test", 1, 32767);
  j.testStarted = truth(entries, "test_started");
  j.responsesBefore = number(entries, "responses_before", 0, 1'000'000);
  j.resultsBefore = number(entries, "results_before", 0, 1'000'000);
  j.answered = number(entries, "answered", 0, 32767);
  j.seconds = number(entries, "seconds", 0, 4499);
  j.questionSeconds = number(entries, "question_seconds", 0, 2'147'483'647);
  j.directions = truth(entries, "directions");
  j.timerShown = truth(entries, "timer_shown");
  j.nextPressed = truth(entries, "next_pressed");
  j.changedAfterNext = truth(entries, "changed_after_next");
  j.plan = app::text(entries, "plan");
  return j;
}

std::filesystem::path journalPath(const std::filesystem::path& appDir) {
  return appDir / kJournalFile;
}

bool journalExists(const std::filesystem::path& appDir) {
  std::error_code ec;
  // Any entry under the name, even a directory or a dangling link, counts as present.
  return std::filesystem::symlink_status(journalPath(appDir), ec).type() !=
         std::filesystem::file_type::not_found;
}

std::optional<Journal> readJournal(data::AppDir& dir) {
  if (!journalExists(dir.path()))
    return std::nullopt;
  const std::filesystem::path file = journalPath(dir.path());
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // When the size cannot be read, this check is skipped and the read decides.
  if (!ec && size > kLargestJournal)
    throw JournalError("it is far larger than a record of an interrupted test");
  try {
    return parseJournal(dir.read(file));
  } catch (const JournalError&) {
    // JournalError is itself a DataError, so it is rethrown first rather than being rewrapped
    // below.
    throw;
  } catch (const data::DataError& e) {
    throw JournalError(e.what());
  }
}

void saveJournal(data::AppDir& dir, const Journal& journal) {
  dir.writeLast(journalPath(dir.path()), formatJournal(journal));
}

void endJournal(data::AppDir& dir) {
  dir.removeLast(journalPath(dir.path()));
}

void dropJournal(data::AppDir& dir) noexcept {
  try {
    dir.remove(journalPath(dir.path()));
  } catch (const data::DataError&) {
    // Left in place, it no longer fits the working files the next start finds, which says so.
  }
}

} // namespace app
