// The application folder as one run of the program uses it. Every read and write of the run's
// files goes through it, so the saves put off to the end of an event (saveLater) are written
// before anything reads those files and never over a later direct write, and every write goes
// through the run's one Writer.
#pragma once

#include "data/files.h"
#include "data/os_files.h"
#include "data/table.h"
#include "data/writer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace data {

/// The size from which a file's parsed table is worth keeping between events (AppDir::keep):
/// a smaller one is parsed again in less time than it takes to notice, and holding it would
/// only add to the memory of the program's start.
inline constexpr std::uint64_t kKeptTableMinBytes = std::uint64_t{1} << 20;

class AppDir {
public:
  /// The folder `dir`, written through `writer`, which must outlive it.
  explicit AppDir(std::filesystem::path dir, Writer& writer = systemWriter());
  AppDir(const AppDir&) = delete;
  AppDir& operator=(const AppDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  Writer& writer() const { return *writer_; }

  /// Runs `event` (one event of the program) with the saves it asks for through saveLater put
  /// off to its end, so a table saved several times in one event (an answer's used flag, then
  /// the shuffle of the next choice in the same bank) is written once, with its last contents.
  /// Nothing can tell: reading a file through this folder first writes its pending save, and
  /// writing one directly drops its pending save. A failed write throws DataError after the
  /// event; when `event` throws, what is pending is dropped (the event failed or ended the
  /// program, and every start copies the working files afresh) and the exception goes on.
  /// Events may nest (a timer tick while a message box is open); the outermost one writes.
  void inOneEvent(const std::function<void()>& event);
  /// Saves `table` as the working file of `id`: at the end of the event inside inOneEvent, at
  /// once outside one. A table that goes before the event ends takes its pending save with it.
  /// The saves of an event reach the disk in the order first asked for (a reader that needs one
  /// early gets those asked for before it too), so a crash leaves a beginning of them.
  void saveLater(FileId id, const Table& table);
  /// Saves `table` as the working file of `id` with the next event that saves that file
  /// anyway, or when writeWithThisEvent is called: for a change nothing depends on until then
  /// (new shuffle keys of questions not yet asked), which spares a flushed write. Until then the
  /// file on disk stays as it was, whole. Whoever reads the file first gets it as it is on disk,
  /// and the put-off save is dropped: a screen that reads its files afresh has no use for the
  /// changes of tables it no longer holds. Outside an event it is saved at once.
  void saveWithNext(FileId id, const Table& table);
  /// The saves put off by saveWithNext are written with the event being handled (at once
  /// outside one), ahead of its own saves: before the tables that hold them go.
  void writeWithThisEvent();
  /// Writes now every save the event being handled has put off so far, in the order asked for
  /// (what is to be written last stays for the end of the event): before something that may
  /// keep the event open for long, such as a message box, so a crash meanwhile loses nothing
  /// the event has done.
  void writeSavesNow();
  /// Writes `bytes` to `file` atomically once every save of the event being handled is written:
  /// at the end of the event, after them, or at once outside one. A later call for the same file
  /// in the event replaces this one. For a file that describes the others (the record of a
  /// section in progress), which must never be ahead of them on disk.
  void writeLast(const std::filesystem::path& file, std::string bytes);
  /// Removes `file` once every save of the event being handled is written, as writeLast does.
  void removeLast(const std::filesystem::path& file);
  /// Removes `file` at once, with whatever was pending for it; a file that is not there is no
  /// error. Throws DataError naming the file when it is there and cannot be removed.
  void remove(const std::filesystem::path& file);

  /// Reads a whole file (see readFile), after writing the save pending for it.
  std::string read(const std::filesystem::path& file);
  /// Writes a whole file atomically through the writer (see Writer::writeFile); whatever was
  /// pending for it is dropped.
  void write(const std::filesystem::path& file, std::string_view bytes, Flush flush = Flush::ToDisk,
             const std::filesystem::path& modeOf = {});
  void write(const std::filesystem::path& file, std::span<const std::string_view> pieces,
             Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
  /// The halves of write, for files that must all be ready before any replaces its old
  /// version (see writeTempFile and replaceWithTemp).
  void writeTemp(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                 Flush flush = Flush::ToDisk, const std::filesystem::path& modeOf = {});
  void replaceWithTemp(const std::filesystem::path& file, Flush flush = Flush::ToDisk);

  /// Keeps `table`, which holds what the working file of `id` holds now, so that the next
  /// loadTable of that file takes it instead of parsing the file again. The file stays the
  /// truth: the table is taken only while the file is the one it was (the same file, size and
  /// times) and still holds, byte for byte, what the table would write; a file changed
  /// meanwhile, by the program or behind its back, is read and parsed afresh. A table of a file
  /// smaller than kKeptTableMinBytes is not kept.
  void keep(FileId id, Table table);
  /// The table kept for `file`, given up (kept once, taken once), when the file's stamp is
  /// still the one it had when kept; the caller still compares the bytes.
  std::optional<Table> takeKept(const std::filesystem::path& file);

private:
  /// A table kept between events, and the stamp of its file when it was kept.
  struct Kept {
    std::filesystem::path file;
    os::Stamp stamp;
    Table table;
  };
  void dropKept(const std::filesystem::path& file);

  /// A save put off to the end of the event being handled.
  struct PendingSave {
    std::filesystem::path file;
    const Table* table;
    std::weak_ptr<const void> alive; ///< the table's lifetime()
  };
  /// A write (or, without bytes, a removal) put off until after the event's saves.
  struct LastChange {
    std::filesystem::path file;
    std::optional<std::string> bytes;
  };

  /// One change of a batch: a table's save, a write of bytes, or (with neither) a removal.
  struct Change {
    std::filesystem::path file;
    const Table* table = nullptr;
    std::optional<std::string> bytes;
  };
  /// Writes `changes` as one durable batch: every new file written and flushed to the disk
  /// first, then each put in its place (or removed) in order, then the folder flushed once. A
  /// crash leaves a beginning of the changes in place, as writing them one by one would; a
  /// failed write before any is in place leaves none of them.
  void writeBatch(const std::vector<Change>& changes);
  /// The pending saves up to `end` (or all), then the last changes when `withLast`, as one
  /// batch.
  void writeDue(std::vector<PendingSave>::iterator end, bool withLast);

  void writePending();
  void writePending(const std::filesystem::path& file);
  void dropPending(const std::filesystem::path& file);
  void putLast(const std::filesystem::path& file, std::optional<std::string> bytes);
  void applyLast(const LastChange& change);

  std::filesystem::path dir_;
  Writer* writer_;
  std::vector<PendingSave> pending_; ///< in the order first asked for
  /// Saves put off to a later event (saveWithNext), in the order first asked for.
  std::vector<PendingSave> withNext_;
  void dropWithNext(const std::filesystem::path& file);
  std::vector<LastChange> last_; ///< after pending_, in the order first asked for
  std::vector<Kept> kept_;
  int depth_ = 0;
};

/// The working file of `id` in `dir`, read through the folder.
Table loadTable(AppDir& dir, FileId id);
/// Writes `table` as the working file of `id` at once.
void saveTable(AppDir& dir, FileId id, const Table& table);
/// Writes `table` as the working file of `id` at the end of the event (AppDir::saveLater).
void saveLater(AppDir& dir, FileId id, const Table& table);
/// Writes `table` as the working file of `id` with a later save (AppDir::saveWithNext).
void saveWithNext(AppDir& dir, FileId id, const Table& table);

} // namespace data
