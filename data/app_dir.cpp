#include "data/app_dir.h"

#include <utility>

namespace data {

AppDir::AppDir(std::filesystem::path dir, Writer& writer)
    : dir_(std::move(dir)), writer_(&writer) {}

void AppDir::writePending() {
  std::vector<PendingSave> pending;
  pending.swap(pending_);
  for (const PendingSave& p : pending) {
    if (!p.alive.expired())
      saveTable(p.file, *p.table, *writer_);
  }
}

void AppDir::writePending(const std::filesystem::path& file) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->file == file) {
      const PendingSave p = std::move(*it);
      pending_.erase(it);
      if (!p.alive.expired())
        saveTable(file, *p.table, *writer_);
      return;
    }
  }
}

void AppDir::dropPending(const std::filesystem::path& file) {
  std::erase_if(pending_, [&](const PendingSave& p) { return p.file == file; });
}

void AppDir::inOneEvent(const std::function<void()>& event) {
  ++depth_;
  try {
    event();
  } catch (...) {
    if (--depth_ == 0)
      pending_.clear();
    throw;
  }
  if (--depth_ == 0) {
    try {
      writePending();
    } catch (...) {
      pending_.clear();
      throw;
    }
  }
}

void AppDir::saveLater(FileId id, const Table& table) {
  std::filesystem::path file = workingPath(dir_, id);
  if (depth_ == 0) {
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

std::string AppDir::read(const std::filesystem::path& file) {
  if (!pending_.empty())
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
  data::replaceWithTemp(file, flush);
}

Table loadTable(AppDir& dir, FileId id) {
  const std::filesystem::path file = workingPath(dir.path(), id);
  const Layout& layout = layoutOf(id);
  const std::string bytes = dir.read(file);
  Table table(layout);
  table.records() = parseRecords(layout, bytes, file.filename().string());
  return table;
}

void saveTable(AppDir& dir, FileId id, const Table& table) {
  const std::filesystem::path file = workingPath(dir.path(), id);
  dir.write(file, recordLines(table.layout(), table.records(), file.filename().string()));
}

void saveLater(AppDir& dir, FileId id, const Table& table) {
  dir.saveLater(id, table);
}

} // namespace data
