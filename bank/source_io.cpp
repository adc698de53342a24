/*
 * Reads a bank source folder of YAML files (series, plans, question banks and passages) into store
 * tables, and also writes a built store, checks a build folder and reads store files back.
 * Reader::run reads the files in a fixed order into one shared BuiltSource, which holds the
 * tables, the findings, the set of spoiled fields, the source places and the complete flag. keysOf
 * checks each mapping's keys against a KeySpec list, apply turns each value into record fields,
 * and item ties the two together under a record number taken from the table. Every value that
 * cannot be stored is reported as a finding and marked as spoiled under (file, record, field), so
 * later checks can tell a bad field from an empty one.
 */
#include "bank/source_io.h"

#include "bank/keys.h"
#include "bank/text.h"
#include "data/schema.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

namespace bank {

namespace fs = std::filesystem;
using data::Cdd;
using data::FileId;
using data::Record;
using data::Table;
using data::Vcmd;

// True when at least one finding is an error; warnings alone never count.
bool hasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Error; });
}

// Splits the error text at its first ": " into file and message, so "bank.dat: bad size" becomes
// file "bank.dat" and message "bad size"; text with no such separator keeps `file` and the whole
// text. The line is always 0.
Finding errorFinding(const data::DataError& error, const std::string& file) {
  const std::string what = error.what();
  const std::size_t colon = what.find(": ");
  if (colon == std::string::npos)
    return {Severity::Error, file, 0, what};
  return {Severity::Error, what.substr(0, colon), 0, what.substr(colon + 2)};
}

// Gives "file:line: severity: message", leaving out the line when it is 0; {Error, "q.yaml", 7,
// "x"} gives "q.yaml:7: error: x".
std::string formatFinding(const Finding& f) {
  std::string s = f.file;
  if (f.line > 0) {
    s += ':';
    s += std::to_string(f.line);
  }
  s += f.severity == Severity::Error ? ": error: " : ": warning: ";
  return s + f.message;
}

void SourceMap::set(FileId id, int record, int field, SourcePlace place) {
  // A later place for the same key replaces the earlier one.
  places_[{id, record, field}] = std::move(place);
}

SourcePlace SourceMap::find(FileId id, int record, int field) const {
  for (auto key :
       {std::tuple{id, record, field}, std::tuple{id, record, 0}, std::tuple{id, 0, 0}}) {
    if (auto it = places_.find(key); it != places_.end())
      return it->second;
  }
  return {data::storeName(id), 0};
}

namespace {

// Lists the spec's keys and then the extra ones, comma-separated, for the unknown-key message.
std::string keyList(const std::vector<KeySpec>& keys, std::initializer_list<const char*> more) {
  std::string s;
  for (const KeySpec& k : keys)
    s += (s.empty() ? "" : ", ") + std::string(k.key);
  for (const char* k : more)
    s += (s.empty() ? "" : ", ") + std::string(k);
  return s;
}

/// One YAML file of a source, parsed, with its text kept to tell block texts from others.
struct SourceFile {
  std::string path;
  std::string content;
  // Offset of each line's first character: entry 0 is always 0, and each '\n' adds one more entry.
  std::vector<std::size_t> lineStarts;
  YAML::Node root;

  // Maps a YAML mark back to the raw text by adding its column to its line's start; a mark outside
  // the text gives 0.
  char at(const YAML::Mark& m) const {
    if (m.line < 0 || static_cast<std::size_t>(m.line) >= lineStarts.size())
      return 0;
    std::size_t pos =
        lineStarts[static_cast<std::size_t>(m.line)] + static_cast<std::size_t>(m.column);
    return pos < content.size() ? content[pos] : 0;
  }
};

// YAML marks count lines from 0, while findings count them from 1.
int lineOf(const YAML::Node& node) {
  return node.Mark().line + 1;
}

/// Entry `position` of plan P, with its type when the source gave one.
template <class P> Record planEntry(int position, const std::optional<std::string>& type) {
  data::RecordOf<P> rec;
  rec.set(P::position, position);
  if (type)
    rec.set(P::type, *type);
  return rec;
}

class Reader {
public:
  // Only a reference to `out` is kept, so the BuiltSource must outlive the Reader.
  Reader(const fs::path& dir, BuiltSource& out) : dir_(dir), out_(out) {}

  // The login table always gets exactly one record with state 0, whatever errors the reading
  // found.
  void run() {
    readSeries();
    readPlans();
    for (const BankSpec& layout : bankSpecs())
      readBank(layout);
    readPassages();
    data::RecordOf<data::Lin> login;
    login.set(data::Lin::loginName, kLoginName);
    login.set(data::Lin::state, std::int16_t{0});
    out_.login.add(login);
  }

private:
  /// Opens and parses a file; nothing when it is missing (and not `optional`) or not YAML.
  std::optional<SourceFile> open(const char* name, bool optional = false) {
    SourceFile f;
    f.path = (dir_ / name).generic_string();
    std::error_code ec;
    // symlink_status sees a broken link as present, so reading it then reports the problem instead
    // of calling the file missing.
    if (!fs::exists(fs::symlink_status(dir_ / name, ec))) {
      if (!optional) {
        error(f.path, 0, "the file is missing");
        // A missing required file marks the build as incomplete; a missing optional file only
        // returns nothing.
        out_.complete = false;
      }
      return std::nullopt;
    }
    try {
      // Read as the program reads its files: a pipe or a folder in a file's place is reported
      // rather than waited on.
      f.content = data::readFile(dir_ / name);
    } catch (const data::DataError& e) {
      error(f.path, 0, errorFinding(e, f.path).message);
      out_.complete = false;
      return std::nullopt;
    }
    // The line starts are built before parsing so that at() can look up marks in any node of this
    // file.
    f.lineStarts.push_back(0);
    for (std::size_t i = 0; i < f.content.size(); ++i) {
      if (f.content[i] == '\n')
        f.lineStarts.push_back(i + 1);
    }
    try {
      f.root = YAML::Load(f.content);
    } catch (const YAML::DeepRecursion& e) {
      error(f.path, e.mark.line + 1,
            "YAML nested too deeply (more than " + std::to_string(e.depth()) +
                " levels); a bank source needs only a few levels");
      out_.complete = false;
      return std::nullopt;
    } catch (const YAML::Exception& e) {
      error(f.path, e.mark.line + 1, "YAML syntax: " + e.msg);
      out_.complete = false;
      return std::nullopt;
    }
    return f;
  }

  void error(const std::string& file, int line, std::string message) {
    out_.findings.push_back({Severity::Error, file, line, std::move(message)});
  }

  // Spoiled fields form a set keyed by file, record and field, so marking one twice changes
  // nothing.
  void spoil(FileId id, int record, int field) { out_.spoiled.insert({id, record, field}); }

  /// The keys of a mapping, each checked against `keys` (and `extra`): unknown and repeated keys
  /// are reported, missing required ones too. Returns the known pairs in file order.
  std::vector<std::pair<const KeySpec*, YAML::Node>>
  keysOf(const SourceFile& f, const YAML::Node& map, const std::vector<KeySpec>& keys,
         const char* what, FileId id, int record,
         std::vector<std::pair<std::string, YAML::Node>>* extra = nullptr,
         std::initializer_list<const char*> extraKeys = {}) {
    // The pairs point into `keys`, so that vector must stay alive while the result is used.
    std::vector<std::pair<const KeySpec*, YAML::Node>> found;
    std::set<std::string> seen;
    for (auto it = map.begin(); it != map.end(); ++it) {
      const YAML::Node keyNode = it->first; // a copy: the iterator hands out a temporary
      // A key that is not a scalar becomes the empty string, so a second one is reported as given
      // twice.
      const std::string key = keyNode.IsScalar() ? keyNode.Scalar() : std::string();
      // For a repeated key the first value is kept and each later one is reported and skipped.
      if (!seen.insert(key).second) {
        error(f.path, lineOf(keyNode), "the key '" + key + "' is given twice in " + what);
        continue;
      }
      auto layout =
          std::find_if(keys.begin(), keys.end(), [&](const KeySpec& k) { return key == k.key; });
      if (layout != keys.end()) {
        found.emplace_back(&*layout, it->second);
        continue;
      }
      if (extra && std::find_if(extraKeys.begin(), extraKeys.end(),
                                [&](const char* k) { return key == k; }) != extraKeys.end()) {
        extra->emplace_back(key, it->second);
        continue;
      }
      error(f.path, lineOf(keyNode),
            "unknown key '" + key + "' in " + what + "; the keys are " + keyList(keys, extraKeys));
    }
    // A missing required key spoils only its first field; keys with no fields, such as the plan
    // lists, are only reported.
    for (const KeySpec& k : keys) {
      if (k.required && !seen.contains(k.key)) {
        error(f.path, lineOf(map), std::string(what) + " has no '" + k.key + "'");
        if (!k.fields.empty())
          spoil(id, record, k.fields.front());
      }
    }
    return found;
  }

  /// The store bytes of a text node; a block text loses its final line break.
  std::optional<std::string> text(const SourceFile& f, const YAML::Node& node, const char* key) {
    // A null value, such as "key:" with nothing after it, gives an empty text rather than an
    // error.
    if (node.IsNull())
      return std::string();
    if (!node.IsScalar()) {
      error(f.path, lineOf(node), std::string("'") + key + "' must be a text");
      return std::nullopt;
    }
    std::string value = node.Scalar();
    // A block scalar's mark sits on its '|' or '>' indicator, so "|\n  abc\n" is a block whose
    // final '\n' is dropped to give "abc"; quoted and plain texts keep their value.
    const char indicator = f.at(node.Mark());
    const bool block = indicator == '|' || indicator == '>';
    if (block && !value.empty() && value.back() == '\n')
      value.pop_back();
    std::vector<TextProblem> problems;
    std::string bytes = toStoreText(value, problems);
    for (const TextProblem& p : problems)
      error(f.path, lineOf(node) + (block ? 1 + p.lineOffset : 0), p.message);
    if (!problems.empty())
      return std::nullopt;
    return bytes;
  }

  std::optional<std::int16_t> number(const SourceFile& f, const YAML::Node& node, const char* key,
                                     int low = std::numeric_limits<std::int16_t>::min(),
                                     int high = std::numeric_limits<std::int16_t>::max()) {
    if (node.IsScalar()) {
      const std::string& s = node.Scalar();
      int v = 0;
      auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole text must parse: "12x" fails the end check, an empty text fails, and "40000" or
      // a negative count under a low of 0 fails the range.
      if (ec == std::errc() && ptr == s.data() + s.size() && !s.empty() && v >= low && v <= high)
        return static_cast<std::int16_t>(v);
    }
    error(f.path, lineOf(node),
          std::string("'") + key + "' must be a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) +
              (node.IsScalar() ? ", not '" + node.Scalar() + "'" : std::string()));
    return std::nullopt;
  }

  /// Sets the fields of one key; reports and marks as spoiled whatever cannot be stored.
  void apply(const SourceFile& f, const KeySpec& layout, const YAML::Node& node, Record& rec,
             FileId id, int r, const char* what) {
    // The place is recorded before the value is checked, so a spoiled field still points to its
    // key's line.
    const int field = layout.fields.front();
    out_.places.set(id, r, field, {f.path, lineOf(node)});
    switch (layout.kind) {
    case Kind::Text:
      if (auto t = text(f, node, layout.key))
        rec.setText(field, *t);
      else
        spoil(id, r, field);
      return;
    case Kind::Number:
      if (auto n = number(f, node, layout.key))
        rec.setI16(field, *n);
      else
        spoil(id, r, field);
      return;
    case Kind::Answer: {
      const std::string s = node.IsScalar() ? node.Scalar() : std::string();
      if (s.size() == 1 && s[0] >= 'A' && s[0] <= 'E') {
        // Letters map to 1 to 5, so "C" is stored as 3.
        rec.setI16(field, static_cast<std::int16_t>(s[0] - 'A' + 1));
      } else {
        error(f.path, lineOf(node),
              "'answer' must be one of the letters A, B, C, D, E" +
                  (node.IsScalar() ? ", not '" + s + "'" : std::string()));
        spoil(id, r, field);
      }
      return;
    }
    case Kind::Flag: {
      const std::string s = node.IsScalar() ? node.Scalar() : std::string();
      // Only the exact lowercase words are accepted; "yes" or "True" is reported.
      if (s == "true" || s == "false") {
        rec.setTruth(field, s == "true");
      } else {
        error(f.path, lineOf(node), std::string("'") + layout.key + "' must be true or false");
        spoil(id, r, field);
      }
      return;
    }
    case Kind::Options:
    case Kind::TextList: {
      // The key spreads over this many fields, one per list entry.
      const std::size_t room = layout.fields.size();
      if (!node.IsNull() && !node.IsSequence()) {
        error(f.path, lineOf(node), std::string("'") + layout.key + "' must be a list of texts");
        for (int fld : layout.fields)
          spoil(id, r, fld);
        return;
      }
      const std::size_t given = node.IsSequence() ? node.size() : 0;
      // Options need exactly `room` entries, while text lists may be shorter; when too many are
      // given, only the first `room` are stored after the error.
      if (layout.kind == Kind::Options && given != room) {
        error(f.path, lineOf(node),
              std::string(what) + " has " + std::to_string(given) + " options; it needs exactly " +
                  std::to_string(room) + " (A to E)");
      } else if (given > room) {
        error(f.path, lineOf(node),
              std::string("'") + layout.key + "' holds " + std::to_string(given) +
                  " texts; at most " + std::to_string(room) + " are possible");
      }
      for (std::size_t i = 0; i < room; ++i) {
        const int fld = layout.fields[i];
        if (i >= given) {
          // A missing option spoils its field, while a missing list entry just leaves the field
          // unset.
          if (layout.kind == Kind::Options)
            spoil(id, r, fld);
          continue;
        }
        const YAML::Node item = node[i];
        out_.places.set(id, r, fld, {f.path, lineOf(item)});
        if (auto t = text(f, item, layout.key))
          rec.setText(fld, *t);
        else
          spoil(id, r, fld);
      }
      return;
    }
    }
  }

  /// Builds one record of `id` from a mapping and appends it to its table.
  Record item(const SourceFile& f, const YAML::Node& node, const std::vector<KeySpec>& keys,
              FileId id, const char* what,
              std::vector<std::pair<std::string, YAML::Node>>* extra = nullptr,
              std::initializer_list<const char*> extraKeys = {}) {
    // r is the number next() gives now; places and spoils are stored under it, so they match the
    // record only if the caller adds it to this table with nothing added in between.
    Table& table = out_.store.of(id);
    const int r = table.next();
    Record rec(table.layout());
    // The mapping's own line serves as the fallback place for all of its fields.
    out_.places.set(id, r, 0, {f.path, lineOf(node)});
    for (const auto& [layout, value] : keysOf(f, node, keys, what, id, r, extra, extraKeys))
      apply(f, *layout, value, rec, id, r, what);
    return rec;
  }

  /// The list at the root of a bank file; nothing (after a finding) when it is something else.
  std::optional<YAML::Node> list(const SourceFile& f, const char* what) {
    // An empty file counts as an empty list with no finding.
    if (f.root.IsNull())
      return YAML::Node(YAML::NodeType::Sequence);
    if (!f.root.IsSequence()) {
      error(f.path, lineOf(f.root), std::string("the file must hold a list of ") + what);
      return std::nullopt;
    }
    return f.root;
  }

  void readBank(const BankSpec& layout) {
    auto f = open(layout.file);
    if (!f)
      return;
    // The file-level place lets find() point at this file when no closer place exists.
    out_.places.set(layout.id, 0, 0, {f->path, 0});
    auto items = list(*f, "questions");
    if (!items)
      return;
    // An entry that is not a mapping is reported and skipped, and the rest are still read.
    for (const YAML::Node& node : *items) {
      if (!node.IsMap()) {
        error(f->path, lineOf(node), std::string("expected ") + layout.what + " (id, level, ...)");
        continue;
      }
      out_.store.of(layout.id).add(item(*f, node, layout.keys, layout.id, layout.what));
    }
  }

  void readPassages() {
    auto f = open(kPassagesFile);
    if (!f)
      return;
    // Passages and their questions share one file, so both tables fall back to it.
    out_.places.set(FileId::cdd, 0, 0, {f->path, 0});
    out_.places.set(FileId::vcmd, 0, 0, {f->path, 0});
    auto items = list(*f, "passages");
    if (!items)
      return;
    for (const YAML::Node& node : *items) {
      if (!node.IsMap()) {
        error(f->path, lineOf(node), "expected a passage (number, level, text, questions)");
        continue;
      }
      std::vector<std::pair<std::string, YAML::Node>> extra;
      Table& passages = out_.store.of(FileId::cdd);
      // pr must equal the number item() uses for the passage, since the question-count spoils and
      // places below are stored under it.
      const int pr = passages.next();
      Record passage =
          item(*f, node, passageKeys(), FileId::cdd, "a passage", &extra, {"questions"});
      const data::Row<Cdd> p(passage);
      YAML::Node questions;
      // Only "questions" can land in `extra`, so this picks up its value.
      for (auto& [key, value] : extra)
        questions = value;
      // An empty `extra` means the key is absent; "questions:" with no value gives a count of 0
      // without an error.
      if (extra.empty()) {
        error(f->path, lineOf(node), "a passage has no 'questions'");
        spoil(FileId::cdd, pr, Cdd::questionCount.number);
      } else if (!questions.IsNull() && !questions.IsSequence()) {
        error(f->path, lineOf(questions), "'questions' must be a list of questions");
        spoil(FileId::cdd, pr, Cdd::questionCount.number);
      } else {
        out_.places.set(FileId::cdd, pr, Cdd::questionCount.number, {f->path, lineOf(questions)});
        int count = 0;
        for (const YAML::Node& q : questions) {
          if (!q.IsMap()) {
            error(f->path, lineOf(q), "expected a passage question (id, question, options, ...)");
            continue;
          }
          Table& vcmd = out_.store.of(FileId::vcmd);
          const int qr = vcmd.next();
          Record rec = item(*f, q, passageQuestionKeys(), FileId::vcmd, "a passage question");
          const data::Row<Vcmd> question(rec);
          // Each question carries its passage's number, and its place is copied from the passage's
          // number so errors there point at the passage.
          question.set(Vcmd::passage, p.get(Cdd::number));
          out_.places.set(FileId::vcmd, qr, Vcmd::passage.number,
                          out_.places.find(FileId::cdd, pr, Cdd::number.number));
          // Only when the question mapping has no 'level' key of its own.
          if (!q["level"]) {
            // The question keeps its passage's level in its spare number.
            question.set(Vcmd::spareNumber, p.get(Cdd::level));
            out_.places.set(FileId::vcmd, qr, Vcmd::spareNumber.number,
                            out_.places.find(FileId::cdd, pr, Cdd::level.number));
          }
          vcmd.add(rec);
          ++count;
        }
        // The count is capped at the int16 maximum, so 40000 questions store 32767.
        p.set(Cdd::questionCount, static_cast<std::int16_t>(std::min(count, 32767)));
      }
      // The passage is added even when its questions failed, with its count then marked as
      // spoiled.
      passages.add(passage);
    }
  }

  void readPlans() {
    auto f = open(kPlansFile);
    if (!f)
      return;
    if (!f->root.IsMap()) {
      error(f->path, lineOf(f->root), "the file must hold 'quantitative:' and 'verbal:' lists");
      return;
    }
    static const std::vector<KeySpec> kKeys = {{"quantitative", Kind::TextList, true, {}},
                                               {"verbal", Kind::TextList, true, {}}};
    // Missing keys are reported against qt1d record 0; with no fields in the specs, nothing is
    // spoiled.
    for (const auto& [layout, value] : keysOf(*f, f->root, kKeys, "the plans", FileId::qt1d, 0)) {
      // Only the two listed keys get past keysOf, so any key that is not "quantitative" is
      // "verbal".
      const FileId id = std::string(layout->key) == "quantitative" ? FileId::qt1d : FileId::t1;
      out_.places.set(id, 0, 0, {f->path, lineOf(value)});
      if (!value.IsSequence()) {
        error(f->path, lineOf(value),
              std::string("'") + layout->key + "' must be a list of type codes");
        continue;
      }
      Table& plan = out_.store.of(id);
      for (const YAML::Node& entry : value) {
        const int r = plan.next();
        out_.places.set(id, r, 0, {f->path, lineOf(entry)});
        // An entry whose type fails keeps its position and is added without a type, so later
        // positions do not shift.
        const std::optional<std::string> type = text(*f, entry, layout->key);
        plan.add(id == FileId::qt1d ? planEntry<data::Qt1d>(r, type)
                                    : planEntry<data::T1>(r, type));
      }
    }
  }

  void readSeries() {
    // The default stays in force when the file is missing or invalid, or its number is rejected.
    int tests = kDefaultTests;
    auto f = open(kSeriesFile, /*optional=*/true);
    if (f) {
      out_.places.set(FileId::tsgd, 0, 0, {f->path, 0});
      if (!f->root.IsMap()) {
        error(f->path, lineOf(f->root), "the file must hold 'tests: N'");
      } else {
        static const std::vector<KeySpec> kKeys = {{"tests", Kind::Number, true, {}}};
        for (const auto& [layout, value] :
             keysOf(*f, f->root, kKeys, "the series", FileId::tsgd, 0)) {
          out_.places.set(FileId::tsgd, 0, 0, {f->path, lineOf(value)});
          // The low bound of 0 rejects negative counts; 0 tests gives no status records.
          if (auto n = number(*f, value, layout->key, 0))
            tests = *n;
        }
      }
    }
    Table& status = out_.store.of(FileId::tsgd);
    // One status record per test, numbered from 1 up to `tests`.
    for (int t = 1; t <= tests; ++t) {
      data::RecordOf<data::Tsgd> rec;
      rec.set(data::Tsgd::test, t);
      status.add(rec);
    }
  }

  fs::path dir_;
  BuiltSource& out_;
};

} // namespace

BuiltSource readSource(const fs::path& dir) {
  BuiltSource out;
  Reader(dir, out).run();
  return out;
}

// Only a failure to create the folder is turned into a DataError here; an existing folder is fine,
// and tables are saved in kCopyOrder with the login table last.
void writeStore(const data::StoreTables& store, const data::Table& login, const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    throw data::DataError("cannot create the folder " + dir.string() + ": " + ec.message());
  for (FileId id : data::kCopyOrder)
    data::saveTable(data::storePath(dir, id), store.of(id));
  data::saveTable(data::storePath(dir, FileId::lin), login);
}

// With `force`, recoverStore runs and its error becomes the only finding; without it, any store
// files already present block the build with one error naming them all.
std::vector<Finding> prepareBuildFolder(const fs::path& dir, bool force) {
  if (force) {
    try {
      data::recoverStore(dir);
    } catch (const data::DataError& e) {
      return {errorFinding(e, dir.generic_string())};
    }
    return {};
  }
  const std::vector<std::string> found = data::storeFilesIn(dir);
  if (found.empty())
    return {};
  std::string list;
  for (const std::string& name : found)
    list += (list.empty() ? "" : ", ") + name;
  return {{Severity::Error, dir.generic_string(), 0,
           "the folder holds " + list +
               "; a build would replace the bank and any results there, so it writes nothing "
               "(--force to build over them)"}};
}

// Every table is tried even after a failure, so each bad file gets its own finding; nothing is
// returned if any table failed.
std::optional<data::StoreTables> readStoreFiles(const fs::path& dir,
                                                std::vector<Finding>& findings) {
  data::StoreTables store = data::emptyStore();
  bool ok = true;
  for (FileId id : data::kCopyOrder) {
    try {
      store.of(id) = data::loadTable(data::storePath(dir, id), data::layoutOf(id));
    } catch (const data::DataError& e) {
      findings.push_back(errorFinding(e, data::storeName(id)));
      ok = false;
    }
  }
  if (!ok)
    return std::nullopt;
  return store;
}

} // namespace bank
