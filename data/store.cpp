#include "data/store.h"

#include "data/check.h"
#include "data/os_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace data {

namespace {

std::size_t indexOf(FileId id) {
  for (std::size_t i = 0; i < kCopyOrder.size(); ++i) {
    if (kCopyOrder[i] == id) {
      return i;
    }
  }
  throw std::invalid_argument(std::string(shortName(id)) + " is not one of the store's files");
}

template <std::size_t... I> StoreTables makeEmpty(std::index_sequence<I...>) {
  return StoreTables{{Table(layoutOf(kCopyOrder[I]))...}};
}

std::filesystem::path withSuffix(std::filesystem::path p, const char* suffix) {
  p += suffix;
  return p;
}

std::filesystem::path stagedPath(const std::filesystem::path& appDir, FileId id) {
  return withSuffix(storePath(appDir, id), ".new");
}

bool fileExists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

std::string describe(const std::filesystem::path& p) {
  return os::utf8Name(p.filename()) + " (" + os::utf8Name(p) + ")";
}

void removeFile(const std::filesystem::path& p) {
  if (int err = os::removeFile(p); err != 0 && err != ENOENT) {
    throw DataError("cannot remove " + describe(p) + ": " + os::errorText(err));
  }
}

/// Removes a file the program left behind, if there is one. Anything else under that name (a
/// folder, a pipe) stays and is reported: it is no file of ours.
void removeLeftover(const std::filesystem::path& p) {
  os::Status st;
  if (int err = os::statusOf(p, st); err != 0) {
    throw DataError("cannot look into the folder " + os::utf8Name(p.parent_path()) + ": " +
                    os::errorText(err));
  }
  if (st.kind == os::Kind::Missing) {
    return;
  }
  if (st.kind == os::Kind::Other) {
    throw DataError(describe(p) +
                    ": is not a regular file, and the program needs that name for its own "
                    "files; move it out of the folder");
  }
  removeFile(p);
}

/// Every temporary file a whole-file write of the program can leave when it is interrupted.
std::vector<std::filesystem::path> temporaryFiles(const std::filesystem::path& appDir) {
  std::vector<std::filesystem::path> files;
  auto add = [&](std::filesystem::path p) {
    p += ".tmp";
    if (std::find(files.begin(), files.end(), p) == files.end()) {
      files.push_back(std::move(p));
    }
  };
  for (FileId id : kAllFiles) {
    add(workingPath(appDir, id));
    add(storePath(appDir, id));
    add(withSuffix(storePath(appDir, id), ".new"));
  }
  add(appDir / kCommitMarker);
  return files;
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (int err = os::replaceFile(from, to, true); err != 0) {
    throw DataError("cannot replace " + os::utf8Name(to.filename()) + " with " +
                    os::utf8Name(from.filename()) + " (" + os::utf8Name(to) +
                    "): " + os::errorText(err));
  }
}

void syncDir(const std::filesystem::path& appDir) {
  if (int err = os::flushFolder(appDir); err != 0) {
    throw DataError("cannot flush the folder " + os::utf8Name(appDir) + ": " + os::errorText(err));
  }
}

/// True for a working file as Clear_Data_Files leaves it: line ends and nothing else.
bool isClearedFile(std::string_view bytes) {
  return !bytes.empty() && bytes.find_first_not_of("\r\n") == std::string_view::npos;
}

const char* const kCleared = "\r\n";

} // namespace

Table& StoreTables::of(FileId id) {
  return tables[indexOf(id)];
}
const Table& StoreTables::of(FileId id) const {
  return tables[indexOf(id)];
}

StoreTables emptyStore() {
  return makeEmpty(std::make_index_sequence<kCopyOrder.size()>{});
}

StoreTables readStore(const std::filesystem::path& appDir) {
  StoreTables store = emptyStore();
  for (FileId id : kCopyOrder) {
    store.of(id) = loadTable(storePath(appDir, id), layoutOf(id));
  }
  return store;
}

void recoverStore(const std::filesystem::path& appDir) {
  // Temporary files of interrupted atomic writes never hold anything the store relies on, and
  // one left in place must not be written through (it may be a link planted there).
  for (const std::filesystem::path& temp : temporaryFiles(appDir)) {
    removeLeftover(temp);
  }
  const std::filesystem::path marker = appDir / kCommitMarker;

  if (fileExists(marker)) {
    // Every staged file was complete and flushed before the marker was written: finish.
    for (FileId id : kCopyOrder) {
      std::filesystem::path staged = stagedPath(appDir, id);
      if (fileExists(staged)) {
        renameFile(staged, storePath(appDir, id));
      }
    }
    syncDir(appDir);
    removeFile(marker);
    syncDir(appDir);
    return;
  }
  // No marker: staging never finished, the old store is whole; drop what was staged.
  bool removed = false;
  for (FileId id : kCopyOrder) {
    std::filesystem::path staged = stagedPath(appDir, id);
    if (fileExists(staged)) {
      removeFile(staged);
      removed = true;
    }
  }
  if (removed) {
    syncDir(appDir);
  }
}

std::vector<std::string> storeFilesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> candidates;
  for (FileId id : kAllFiles) {
    candidates.push_back(storePath(dir, id));
  }
  for (FileId id : kCopyOrder) {
    candidates.push_back(workingPath(dir, id));
  }
  for (FileId id : kCopyOrder) {
    candidates.push_back(stagedPath(dir, id));
  }
  candidates.push_back(dir / kCommitMarker);
  std::vector<std::string> found;
  for (const std::filesystem::path& p : candidates) {
    os::Status st;
    if (os::statusOf(p, st) == 0 && st.kind != os::Kind::Missing) {
      found.push_back(p.filename().string());
    }
  }
  return found;
}

StoreTables decript_codetext(const std::filesystem::path& appDir) {
  AppDir dir(appDir);
  return decript_codetext(dir);
}

namespace {

/// The copy of the eleven store files over their working files: each read (and, with `store`,
/// parsed into its table) and written beside its working file in turn, then all replacing the
/// working files (see decript_codetext). `allCanonical` tells whether every file was copied as
/// read; `status` gets the bytes of the test status file.
void copyToWorking(AppDir& dir, StoreTables* store, bool& allCanonical, std::string& status) {
  const std::filesystem::path& appDir = dir.path();
  allCanonical = true;
  // All eleven are read and checked before any working file is replaced. Each is written
  // beside its working file as soon as it is checked, so only one file's bytes are held at a
  // time besides the records. A file already in canonical form (as the program writes it) is
  // copied as read, without formatting it again.
  std::size_t written = 0;
  try {
    for (; written < kCopyOrder.size(); ++written) {
      const FileId id = kCopyOrder[written];
      const std::filesystem::path file = storePath(appDir, id);
      auto read = std::make_shared<std::string>(readFile(file));
      bool canonical = true;
      std::string formatted;
      if (store) {
        Table& t = store->of(id);
        // The records of a table the folder will keep for the sections keep their lines in
        // the bytes as read.
        t.records() = read->size() >= kKeptTableMinBytes
                          ? parseKeepingLines(t.layout(), read, file.filename().string(), canonical)
                          : parseRecords(t.layout(), *read, file.filename().string(), canonical);
        if (!canonical) {
          formatted = formatRecords(t.layout(), t.records(), workingName(id));
        }
      }
      allCanonical = allCanonical && canonical;
      if (id == FileId::tsgd) {
        status = canonical ? *read : formatted;
      }
      // The working files are copies of the store, made afresh at every start before anything
      // reads them; a power cut cannot lose anything of them that the store does not hold, so
      // they are not flushed (which would cost the start-up a disk flush per file).
      const std::string_view piece = canonical ? std::string_view(*read) : formatted;
      dir.writeTemp(workingPath(appDir, id), std::span(&piece, 1), Flush::Later);
    }
  } catch (...) {
    for (std::size_t i = 0; i < written; ++i) {
      dropTempFile(workingPath(appDir, kCopyOrder[i]));
    }
    throw;
  }
  for (std::size_t i = 0; i < kCopyOrder.size(); ++i) {
    try {
      dir.replaceWithTemp(workingPath(appDir, kCopyOrder[i]), Flush::Later);
    } catch (...) {
      for (std::size_t j = i + 1; j < kCopyOrder.size(); ++j) {
        dropTempFile(workingPath(appDir, kCopyOrder[j]));
      }
      throw;
    }
  }
}

/// The eleven store files parsed and copied (decript_codetext, after recoverStore).
StoreTables parseAndCopy(AppDir& dir, bool& allCanonical) {
  StoreTables store = emptyStore();
  std::string status;
  copyToWorking(dir, &store, allCanonical, status);
  return store;
}

/// Whether the test status table says the test was taken.
bool testTaken(const Table& tsgd) {
  const ConstRows<Tsgd> rows(tsgd);
  return rows.size() >= 1 && rows[1].get(Tsgd::taken);
}

} // namespace

StoreTables decript_codetext(AppDir& dir) {
  recoverStore(dir.path());
  bool allCanonical = false;
  return parseAndCopy(dir, allCanonical);
}

namespace {

constexpr std::string_view kCheckedHeader = "korvat store check 2\n";

using Stamps = std::array<os::Stamp, kCopyOrder.size()>;

/// The stamps of the eleven store files; false when one cannot be had.
bool storeStamps(const std::filesystem::path& appDir, Stamps& stamps) {
  for (std::size_t i = 0; i < kCopyOrder.size(); ++i) {
    if (os::stampOf(storePath(appDir, kCopyOrder[i]), stamps[i]) != 0) {
      return false;
    }
  }
  return true;
}

std::string checkedText(const Stamps& stamps) {
  std::string text(kCheckedHeader);
  for (const os::Stamp& s : stamps) {
    text += std::to_string(s.volume) + ' ' + std::to_string(s.number) + ' ' +
            std::to_string(s.size) + ' ' + std::to_string(s.modified) + ' ' +
            std::to_string(s.changed) + '\n';
  }
  return text + "sum " + fingerprint(text) + '\n';
}

/// The stamps of the store files the last start found sound, as its record says. Anything out
/// of the ordinary in the record (damaged, cut short, of another version) makes it say nothing.
std::optional<Stamps> readChecked(const std::filesystem::path& file) {
  std::string text;
  try {
    text = readFile(file);
  } catch (const DataError&) {
    return std::nullopt;
  }
  const std::size_t sumAt = text.rfind("sum ");
  if (sumAt == std::string::npos ||
      text.substr(sumAt) != "sum " + fingerprint(std::string_view(text).substr(0, sumAt)) + '\n') {
    return std::nullopt;
  }
  std::string_view rest = std::string_view(text).substr(0, sumAt);
  if (!rest.starts_with(kCheckedHeader)) {
    return std::nullopt;
  }
  rest.remove_prefix(kCheckedHeader.size());
  auto number = [&](auto& out, char end) {
    const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), out);
    if (res.ec != std::errc() || res.ptr == rest.data() + rest.size() || *res.ptr != end) {
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(res.ptr - rest.data()) + 1);
    return true;
  };
  Stamps stamps;
  for (os::Stamp& s : stamps) {
    if (!number(s.volume, ' ') || !number(s.number, ' ') || !number(s.size, ' ') ||
        !number(s.modified, ' ') || !number(s.changed, '\n')) {
      return std::nullopt;
    }
  }
  if (!rest.empty()) {
    return std::nullopt;
  }
  return stamps;
}

/// The first error the check of the bank finds, as "place: message"; empty when none.
std::string firstBankError(const StoreTables& tables) {
  for (const Problem& problem : checkStore(tables)) {
    if (problem.severity == Problem::Severity::Error) {
      return problem.place + ": " + problem.message;
    }
  }
  return {};
}

} // namespace

StartUpCopy startUpCopy(AppDir& dir, bool remember) {
  const std::filesystem::path& appDir = dir.path();
  const std::filesystem::path record = appDir / kCheckedName;
  recoverStore(appDir);
  Stamps before{};
  const bool stamped = remember && storeStamps(appDir, before);
  if (stamped && readChecked(record) == before) {
    // The very files the last start found sound: copied as they are.
    bool allCanonical = false;
    std::string statusBytes;
    copyToWorking(dir, nullptr, allCanonical, statusBytes);
    Stamps after{};
    if (storeStamps(appDir, after) && after == before) {
      Table status(layoutOf(FileId::tsgd));
      status.records() = parseRecords(status.layout(), statusBytes, storeName(FileId::tsgd));
      return StartUpCopy{{}, testTaken(status), std::nullopt};
    }
    // Changed while being copied: copied and checked again below.
  }
  bool allCanonical = false;
  StoreTables tables = parseAndCopy(dir, allCanonical);
  StartUpCopy copy{firstBankError(tables), testTaken(tables.of(FileId::tsgd)), std::nullopt};
  copy.tables = std::move(tables);
  // Recorded for the next start only when the bank is sound (a refused start leaves the folder
  // as it was), each file was copied as read and none changed meanwhile, and when each was last
  // changed before this start wrote its working copy: a change within the same tick of the
  // clock of file times could leave a stamp as it was, but any change from now on falls in a
  // later tick than the one recorded.
  Stamps after{};
  os::Stamp copied{};
  bool worthRecording = stamped && allCanonical && copy.bankProblem.empty() &&
                        storeStamps(appDir, after) && after == before;
  for (std::size_t i = 0; worthRecording && i < kCopyOrder.size(); ++i) {
    worthRecording = os::stampOf(workingPath(appDir, kCopyOrder[i]), copied) == 0 &&
                     before[i].modified < copied.modified && before[i].changed < copied.modified;
  }
  try {
    if (worthRecording) {
      dir.write(record, checkedText(before), Flush::Later);
    } else if (remember) {
      dir.remove(record);
    }
  } catch (const DataError&) {
    // Only the next start's shortcut is lost.
  }
  return copy;
}

void keepWorkingTables(AppDir& appDir, StoreTables&& tables) {
  for (FileId id : kCopyOrder) {
    appDir.keep(id, std::move(tables.of(id)));
  }
}

void Save_Data_Files(const std::filesystem::path& appDir) {
  AppDir dir(appDir);
  Save_Data_Files(dir);
}

void Save_Data_Files(AppDir& dir) {
  const std::filesystem::path& appDir = dir.path();
  Writer& writer = dir.writer();
  recoverStore(appDir);

  // Everything is read, checked and formatted before the store is touched.
  std::array<std::string, kCopyOrder.size()> bytes;
  for (std::size_t i = 0; i < kCopyOrder.size(); ++i) {
    FileId id = kCopyOrder[i];
    std::filesystem::path working = workingPath(appDir, id);
    std::string raw = dir.read(working);
    if (isClearedFile(raw)) {
      throw DataError(workingName(id) +
                      ": the working file was cleared (the test was abandoned or already "
                      "saved); the store is left as it was");
    }
    const Layout& layout = layoutOf(id);
    if (checkRecords(layout, raw, workingName(id))) {
      bytes[i] = std::move(raw);
    } else {
      bytes[i] = formatRecords(layout, parseRecords(layout, raw, workingName(id)), storeName(id));
    }
  }

  int step = 0;
  try {
    for (std::size_t i = 0; i < kCopyOrder.size(); ++i) {
      writer.beforeCommitStep(++step);
      // The staged file takes the mode of the store file it replaces, and is refused when
      // that one is read-only.
      dir.write(stagedPath(appDir, kCopyOrder[i]), bytes[i], Flush::ToDisk,
                storePath(appDir, kCopyOrder[i]));
    }
    writer.beforeCommitStep(++step);
    dir.write(appDir / kCommitMarker, "staged files complete\r\n");
  } catch (const DataError&) {
    // Nothing of the store has changed yet: undo the staging. A CrashPoint passes through
    // untouched, as a real crash would.
    for (FileId id : kCopyOrder) {
      os::removeFile(stagedPath(appDir, id));
    }
    throw;
  }

  try {
    for (FileId id : kCopyOrder) {
      writer.beforeCommitStep(++step);
      renameFile(stagedPath(appDir, id), storePath(appDir, id));
    }
    writer.beforeCommitStep(++step);
    syncDir(appDir);
    writer.beforeCommitStep(++step);
    removeFile(appDir / kCommitMarker);
    syncDir(appDir);
  } catch (const DataError& e) {
    throw DataError(std::string(e.what()) +
                    "; the store will be completed from the staged files at the next start");
  }

  // The test is in the store now. A working file left uncleared is no loss (the next start
  // copies the store over it) but is still reported, never passed off as a failed save.
  std::optional<DataError> notCleared;
  for (FileId id : kCopyOrder) {
    writer.beforeCommitStep(++step);
    try {
      dir.write(workingPath(appDir, id), kCleared);
    } catch (const DataError& e) {
      if (!notCleared) {
        notCleared = e;
      }
    }
  }
  if (notCleared) {
    throw WorkingFilesNotCleared(notCleared->what());
  }
}

void Clear_Data_Files(const std::filesystem::path& appDir) {
  AppDir dir(appDir);
  Clear_Data_Files(dir);
}

void Clear_Data_Files(AppDir& dir) {
  std::optional<DataError> first;
  for (FileId id : kCopyOrder) {
    try {
      dir.write(workingPath(dir.path(), id), kCleared);
    } catch (const DataError& e) {
      if (!first) {
        first = e;
      }
    }
  }
  if (first) {
    throw *first;
  }
}

} // namespace data
