#include "bank/checks.h"

#include "bank/keys.h"
#include "bank/quality.h"
#include "data/check.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace bank {

namespace fs = std::filesystem;
using data::FileId;

namespace {

// Error stays Error; every other severity becomes Warning.
Severity severityOf(const data::Problem& p) {
  return p.severity == data::Problem::Severity::Error ? Severity::Error : Severity::Warning;
}

/// The file, record and field of a check's place ("dqpsmast.dll, record 4, field 8 (level)").
std::optional<std::tuple<FileId, int, int>> parsePlace(const std::string& place) {
  // The file name is the text before the first comma; with no comma the whole string is taken.
  const std::string file = place.substr(0, place.find(','));
  std::optional<FileId> id;
  // The name is compared with the store name of every file in copy order; a later match would
  // replace an earlier one.
  for (FileId f : data::kCopyOrder) {
    if (data::storeName(f) == file)
      id = f;
  }
  if (!id)
    return std::nullopt;
  // Gives 0 when the word is absent or no digits follow it, since from_chars leaves n untouched on
  // failure. For "dqpsmast.dll, record 4, field 8 (level)" the calls give 4 and 8; a place without
  // ", field " gets field 0.
  auto numberAfter = [&](const char* word) {
    const std::size_t at = place.find(word);
    int n = 0;
    if (at != std::string::npos) {
      const char* first = place.data() + at + std::char_traits<char>::length(word);
      std::from_chars(first, place.data() + place.size(), n);
    }
    return n;
  };
  return std::tuple{*id, numberAfter(", record "), numberAfter(", field ")};
}

} // namespace

std::vector<Finding> placeInSource(const std::vector<data::Problem>& problems,
                                   const BuiltSource& source) {
  std::vector<Finding> out;
  for (const data::Problem& p : problems) {
    auto where = parsePlace(p.place);
    if (!where) {
      out.push_back({severityOf(p), p.place, 0, p.message});
      continue;
    }
    // The source already reported this exact file, record and field, so a second finding would
    // only repeat it.
    if (source.spoiled.contains(*where))
      continue;
    auto [id, record, field] = *where;
    SourcePlace at = source.places.find(id, record, field);
    out.push_back({severityOf(p), at.file, at.line, p.message});
  }
  return out;
}

std::vector<Finding> checkSource(const fs::path& dir) {
  BuiltSource source = readSource(dir);
  // The source's own findings come first. The whole-bank checks need a complete store, so an
  // incomplete one gets a single warning instead.
  std::vector<Finding> out = source.findings;
  if (source.complete) {
    std::vector<Finding> placed = placeInSource(data::checkStore(source.store), source);
    out.insert(out.end(), placed.begin(), placed.end());
    placed = placeInSource(checkQuality(source.store), source);
    out.insert(out.end(), placed.begin(), placed.end());
  } else {
    out.push_back({Severity::Warning, dir.generic_string(), 0,
                   "the checks of the bank as a whole run once every file is there and reads "
                   "as YAML"});
  }
  std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return out;
}

std::vector<Finding> checkStoreFolder(const fs::path& dir) {
  std::vector<Finding> out;
  // Read failures are added to out. The store is empty when a file could not be read, which turns
  // off the whole-bank checks below.
  auto store = readStoreFiles(dir, out);
  const fs::path login = data::storePath(dir, FileId::lin);
  if (!fs::exists(login)) {
    out.push_back({Severity::Warning, data::storeName(FileId::lin), 0,
                   "the login file is missing; the program writes it when a test starts"});
  } else {
    try {
      data::Table lin = data::loadTable(login, data::layoutOf(FileId::lin));
      // Only the first login record is ever read, so extra records are a warning, not an error.
      if (lin.size() > 1)
        out.push_back(
            {Severity::Warning, data::storeName(FileId::lin), 0,
             "holds " + std::to_string(lin.size()) + " records; only the first is ever read"});
    } catch (const data::DataError& e) {
      out.push_back(errorFinding(e, data::storeName(FileId::lin)));
    }
  }
  if (store) {
    for (const data::Problem& p : data::checkStore(*store))
      out.push_back({severityOf(p), p.place, 0, p.message});
    for (const data::Problem& p : checkQuality(*store))
      out.push_back({severityOf(p), p.place, 0, p.message});
  } else {
    out.push_back({Severity::Warning, dir.generic_string(), 0,
                   "the checks of the bank as a whole run once every store file reads"});
  }
  return out;
}

// A store is recognised by its quantitative plan file alone.
bool isStoreFolder(const fs::path& dir) {
  return fs::exists(data::storePath(dir, FileId::qt1d));
}

bool isSourceFolder(const fs::path& dir) {
  return fs::exists(dir / kPlansFile);
}

} // namespace bank
