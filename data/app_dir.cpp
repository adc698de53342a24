#include "data/app_dir.h"

#include "data/os_files.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

namespace data {

AppDir::AppDir(std::filesystem::path dir, Writer& writer)
    : dir_(std::move(dir)), writer_(&writer) {}

void AppDir::writeBatch(const std::vector<Change>& changes) {
  // The new files first, each flushed: nothing is in place until all of them are written.
  std::vector<std::filesystem::path> written;
  try {
    for (const Change& c : changes) {
      if (c.table) {
        writer_->writeTemp(
            c.file, recordLines(c.table->layout(), c.table->records(), c.file.filename().string()),
            Flush::ToDisk, {});
      } else if (c.bytes) {
        const std::string_view bytes = *c.bytes;
        writer_->writeTemp(c.file, std::span<const std::string_view>(&bytes, 1), Flush::ToDisk, {});
      } else {
        continue;
      }
      written.push_back(c.file);
    }
  } catch (...) {
    for (const std::filesystem::path& file : written)
      dropTempFile(file);
    throw;
  }
  // Then in place in the order asked for, so a crash leaves a beginning of them; the folder's
  // one flush makes them all last.
  std::size_t renamed = 0;
  try {
    for (const Change& c : changes) {
      if (c.table || c.bytes) {
        replaceWithTempUnflushed(c.file);
        ++renamed;
      } else if (const int err = os::removeFile(c.file); err != 0 && err != ENOENT) {
        throw fileError("cannot remove", c.file, err);
      }
    }
  } catch (...) {
    for (std::size_t i = renamed; i < written.size(); ++i)
      dropTempFile(written[i]);
    throw;
  }
  if (!changes.empty())
    flushFolderOf(changes.back().file);
}

void AppDir::writeDue(std::vector<PendingSave>::iterator end, bool withLast) {
  std::vector<PendingSave> due(std::make_move_iterator(pending_.begin()),
                               std::make_move_iterator(end));
  pending_.erase(pending_.begin(), end);
  std::vector<LastChange> last;
  if (withLast)
    last.swap(last_);
  std::vector<Change> changes;
  for (const PendingSave& p : due) {
    if (!p.alive.expired()) {
      dropKept(p.file);
      changes.push_back(Change{p.file, p.table, std::nullopt});
    }
  }
  for (LastChange& change : last) {
    dropKept(change.file);
    // A file both saved and written last ends as written last, as one after the other would.
    std::erase_if(changes, [&](const Change& c) { return c.file == change.file; });
    changes.push_back(Change{change.file, nullptr, std::move(change.bytes)});
  }
  writeBatch(changes);
}

void AppDir::writePending() {
  writeDue(pending_.end(), true);
}

void AppDir::writeSavesNow() {
  writeDue(pending_.end(), false);
}

void AppDir::keep(FileId id, Table table) {
  std::filesystem::path file = workingPath(dir_, id);
  dropKept(file);
  os::Stamp stamp;
  if (os::stampOf(file, stamp) == 0 && stamp.size >= kKeptTableMinBytes) {
    kept_.push_back(Kept{std::move(file), stamp, std::move(table)});
  }
}

std::optional<Table> AppDir::takeKept(const std::filesystem::path& file) {
  const auto it =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.file == file; });
  if (it == kept_.end()) {
    return std::nullopt;
  }
  Kept kept = std::move(*it);
  kept_.erase(it);
  os::Stamp now;
  if (os::stampOf(file, now) != 0 || !(now == kept.stamp)) {
    return std::nullopt;
  }
  return std::move(kept.table);
}

void AppDir::dropKept(const std::filesystem::path& file) {
  std::erase_if(kept_, [&](const Kept& k) { return k.file == file; });
}

void AppDir::writePending(const std::filesystem::path& file) {
  const auto at = std::find_if(pending_.begin(), pending_.end(),
                               [&](const PendingSave& p) { return p.file == file; });
  if (at != pending_.end()) {
    // The saves asked for before it go first, so the files keep the order they were asked in.
    writeDue(at + 1, false);
    return;
  }
  if (std::any_of(last_.begin(), last_.end(),
                  [&](const LastChange& change) { return change.file == file; })) {
    writePending();
  }
}

void AppDir::dropPending(const std::filesystem::path& file) {
  std::erase_if(pending_, [&](const PendingSave& p) { return p.file == file; });
  std::erase_if(last_, [&](const LastChange& change) { return change.file == file; });
}

void AppDir::putLast(const std::filesystem::path& file, std::optional<std::string> bytes) {
  LastChange change{file, std::move(bytes)};
  if (depth_ == 0) {
    applyLast(change);
    return;
  }
  for (LastChange& c : last_) {
    if (c.file == file) {
      c = std::move(change);
      return;
    }
  }
  last_.push_back(std::move(change));
}

void AppDir::applyLast(const LastChange& change) {
  if (change.bytes) {
    write(change.file, *change.bytes);
  } else {
    remove(change.file);
  }
}

void AppDir::writeLast(const std::filesystem::path& file, std::string bytes) {
  putLast(file, std::move(bytes));
}

void AppDir::removeLast(const std::filesystem::path& file) {
  putLast(file, std::nullopt);
}

void AppDir::remove(const std::filesystem::path& file) {
  dropPending(file);
  dropWithNext(file);
  dropKept(file);
  if (const int err = os::removeFile(file); err != 0 && err != ENOENT)
    throw fileError("cannot remove", file, err);
}

void AppDir::inOneEvent(const std::function<void()>& event) {
  ++depth_;
  try {
    event();
  } catch (...) {
    if (--depth_ == 0) {
      pending_.clear();
      last_.clear();
    }
    throw;
  }
  if (--depth_ == 0) {
    try {
      writePending();
    } catch (...) {
      pending_.clear();
      last_.clear();
      throw;
    }
  }
}

void AppDir::saveLater(FileId id, const Table& table) {
  std::filesystem::path file = workingPath(dir_, id);
  // A save put off to a later event is this one's now: the table saved holds its changes.
  dropWithNext(file);
  if (depth_ == 0) {
    dropKept(file);
    saveTable(file, table, *writer_);
    return;
  }
  // Tables that went meanwhile leave nothing to write.
  std::erase_if(pending_, [](const PendingSave& p) { return p.alive.expired(); });
  for (const PendingSave& p : pending_) {
    if (p.file == file && p.table == &table)
      return;
  }
  dropPending(file);
  pending_.push_back(PendingSave{std::move(file), &table, table.lifetime()});
}

void AppDir::dropWithNext(const std::filesystem::path& file) {
  std::erase_if(withNext_, [&](const PendingSave& p) { return p.file == file; });
}

void AppDir::saveWithNext(FileId id, const Table& table) {
  std::filesystem::path file = workingPath(dir_, id);
  const bool savedAnyway = std::any_of(pending_.begin(), pending_.end(), [&](const PendingSave& p) {
    return p.file == file && !p.alive.expired();
  });
  if (depth_ == 0 || savedAnyway) {
    saveLater(id, table);
    return;
  }
  dropWithNext(file);
  withNext_.push_back(PendingSave{std::move(file), &table, table.lifetime()});
}

void AppDir::writeWithThisEvent() {
  std::vector<PendingSave> due;
  due.swap(withNext_);
  std::erase_if(due, [](const PendingSave& p) { return p.alive.expired(); });
  if (depth_ == 0) {
    for (const PendingSave& p : due) {
      dropKept(p.file);
      saveTable(p.file, *p.table, *writer_);
    }
    return;
  }
  // Asked for before this event's own saves, so they go first.
  for (const PendingSave& p : due)
    std::erase_if(pending_, [&](const PendingSave& q) { return q.file == p.file; });
  pending_.insert(pending_.begin(), std::make_move_iterator(due.begin()),
                  std::make_move_iterator(due.end()));
}

std::string AppDir::read(const std::filesystem::path& file) {
  dropWithNext(file);
  if (!pending_.empty() || !last_.empty())
    writePending(file);
  return readFile(file);
}

void AppDir::write(const std::filesystem::path& file, std::string_view bytes, Flush flush,
                   const std::filesystem::path& modeOf) {
  write(file, std::span<const std::string_view>(&bytes, 1), flush, modeOf);
}

void AppDir::write(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                   Flush flush, const std::filesystem::path& modeOf) {
  writeTemp(file, pieces, flush, modeOf);
  replaceWithTemp(file, flush);
}

void AppDir::writeTemp(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                       Flush flush, const std::filesystem::path& modeOf) {
  writer_->writeTemp(file, pieces, flush, modeOf);
}

void AppDir::replaceWithTemp(const std::filesystem::path& file, Flush flush) {
  // A direct write of a file replaces whatever was pending for it.
  dropPending(file);
  dropWithNext(file);
  dropKept(file);
  data::replaceWithTemp(file, flush);
}

namespace {

/// Whether `bytes` are exactly what saving `table` would write.
bool holdsExactly(std::string_view bytes, const Table& table, std::string_view fileName) {
  std::size_t at = 0;
  for (std::string_view line : recordLines(table.layout(), table.records(), fileName)) {
    if (bytes.substr(at, line.size()) != line) {
      return false;
    }
    at += line.size();
  }
  return at == bytes.size();
}

} // namespace

Table loadTable(AppDir& dir, FileId id) {
  const std::filesystem::path file = workingPath(dir.path(), id);
  const Layout& layout = layoutOf(id);
  auto bytes = std::make_shared<std::string>(dir.read(file));
  const std::string name = file.filename().string();
  // Reading the bytes again costs little beside parsing them; comparing them is what makes
  // the kept table safe to use, since a change within the same tick of the clock of file times
  // can leave a file's stamp as it was.
  if (std::optional<Table> kept = dir.takeKept(file); kept && holdsExactly(*bytes, *kept, name)) {
    return std::move(*kept);
  }
  Table table(layout);
  bool canonical = false;
  // The sections save what they load: each record keeps its line, so the first save formats
  // only the records changed since.
  table.records() = parseKeepingLines(layout, bytes, name, canonical);
  return table;
}

void saveTable(AppDir& dir, FileId id, const Table& table) {
  const std::filesystem::path file = workingPath(dir.path(), id);
  dir.write(file, recordLines(table.layout(), table.records(), file.filename().string()));
}

void saveLater(AppDir& dir, FileId id, const Table& table) {
  dir.saveLater(id, table);
}

void saveWithNext(AppDir& dir, FileId id, const Table& table) {
  dir.saveWithNext(id, table);
}

} // namespace data
