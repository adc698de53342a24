// The export: a store back to its source, checked by building the source again.
#include "bank/keys.h"
#include "bank/source_io.h"
#include "bank/text.h"
#include "data/schema.h"

#include <map>
#include <yaml-cpp/yaml.h>

namespace bank {

namespace fs = std::filesystem;
using data::Cdd;
using data::FileId;
using data::Record;
using data::Table;
using data::Vcmd;

namespace {

/// True when `text` reads back unchanged from `yaml` (a one-key mapping "t: ..."), with the
/// final line break of a block text dropped as the build drops it.
bool readsBack(const std::string& yaml, const std::string& text, bool block) {
  // Any parse failure of the probe counts as "does not read back", so the caller falls back to a
  // stricter style.
  try {
    std::string back = YAML::Load(yaml)["t"].as<std::string>();
    // A literal block scalar comes back with a final line break that the text did not have, so one
    // is removed before comparing.
    if (block && !back.empty() && back.back() == '\n')
      back.pop_back();
    return back == text;
  } catch (const YAML::Exception&) {
    return false;
  }
}

/// Writes a store text in the plainest style that reads back unchanged: block text for long
/// texts (`block`) and texts with line breaks, else plain or quoted, else double quoted.
void emitText(YAML::Emitter& out, const std::string& bytes, bool block) {
  const std::string text = toSourceText(bytes);
  // Each style is tried on a throwaway emitter holding a one-key map. It is used only if the
  // emitter stays good and the output parses back to the same text.
  auto tryStyle = [&](YAML::EMITTER_MANIP style, bool isBlock) {
    YAML::Emitter probe;
    probe << YAML::BeginMap << YAML::Key << "t" << YAML::Value << style << text << YAML::EndMap;
    return probe.good() && readsBack(probe.c_str(), text, isBlock);
  };
  const bool multiLine = text.find('\n') != std::string::npos;
  // Styles are tried in order: literal for long or multi-line text, then yaml-cpp's automatic
  // style for single lines, then double quotes as the last resort. Double quotes also cover
  // multi-line or empty text whose literal form failed. Empty text never gets a literal block.
  if ((block || multiLine) && !text.empty() && tryStyle(YAML::Literal, true)) {
    out << YAML::Literal << text;
  } else if (!multiLine && tryStyle(YAML::Auto, false)) {
    out << text;
  } else {
    out << YAML::DoubleQuoted << text;
  }
}

// Answers 1 to 5 become the letters A to E. Any other value is written as its number, so 0 gives
// "0" and 7 gives "7".
std::string letterOf(int answer) {
  return answer >= 1 && answer <= 5 ? std::string(1, static_cast<char>('A' + answer - 1))
                                    : std::to_string(answer);
}

/// Writes the keys of one record; optional keys only when they hold something.
void emitKeys(YAML::Emitter& out, const Record& rec, const std::vector<KeySpec>& keys,
              const std::map<std::string, int>& defaults = {}) {
  for (const KeySpec& k : keys) {
    // Scalar kinds read only the first field number; the list kinds use all of them.
    const int field = k.fields.front();
    switch (k.kind) {
    case Kind::Text:
      if (!k.required && rec.text(field).empty())
        break;
      out << YAML::Key << k.key << YAML::Value;
      emitText(out, rec.text(field), k.block);
      break;
    case Kind::Number: {
      // An optional number is left out when it equals its default. The default is 0 unless the
      // caller supplies one for the key.
      auto d = defaults.find(k.key);
      const int none = d == defaults.end() ? 0 : d->second;
      if (!k.required && rec.i32(field) == none)
        break;
      out << YAML::Key << k.key << YAML::Value << rec.i32(field);
      break;
    }
    // Answers are always written, whether or not the key is marked required.
    case Kind::Answer:
      out << YAML::Key << k.key << YAML::Value << letterOf(rec.i32(field));
      break;
    case Kind::Flag:
      if (rec.truth(field))
        out << YAML::Key << k.key << YAML::Value << true;
      break;
    case Kind::Options:
    case Kind::TextList: {
      // Options keep every field, empty ones included. A text list drops only its trailing empty
      // fields. For example, "a", "", "b", "" gives three items, and a list with nothing left
      // omits the key.
      std::size_t count = k.fields.size();
      if (k.kind == Kind::TextList) {
        while (count > 0 && rec.text(k.fields[count - 1]).empty())
          --count;
        if (count == 0)
          break;
      }
      out << YAML::Key << k.key << YAML::Value << YAML::BeginSeq;
      for (std::size_t i = 0; i < count; ++i)
        emitText(out, rec.text(k.fields[i]), false);
      out << YAML::EndSeq;
      break;
    }
    }
  }
}

// Each record becomes one map in a single top-level sequence, after a comment line. A final line
// break is added to the emitted text.
std::string bankYaml(const BankSpec& layout, const Table& table) {
  YAML::Emitter out;
  out.SetIndent(2);
  out << YAML::Comment(std::string("Exported: ") + layout.what + " per entry") << YAML::Newline;
  out << YAML::BeginSeq;
  for (const Record& rec : table.records()) {
    out << YAML::BeginMap;
    emitKeys(out, rec, layout.keys);
    out << YAML::EndMap;
  }
  out << YAML::EndSeq;
  return std::string(out.c_str()) + "\n";
}

std::string passagesYaml(data::ConstRows<Cdd> cdd, data::ConstRows<Vcmd> vcmd) {
  // Each question goes with the first passage of its number.
  std::map<int, int> firstPassage;
  // Rows are numbered from 1 up to next(). emplace keeps the first row of a repeated passage
  // number.
  for (int r = 1; r < cdd.next(); ++r)
    firstPassage.emplace(cdd[r].get(Cdd::number), r);
  std::map<int, std::vector<int>> questionsOf;
  for (int r = 1; r < vcmd.next(); ++r) {
    // A question whose passage number matches no passage is left out here. compare then reports
    // the missing records as a difference in record count.
    auto p = firstPassage.find(vcmd[r].get(Vcmd::passage));
    if (p != firstPassage.end())
      questionsOf[p->second].push_back(r);
  }
  YAML::Emitter out;
  out.SetIndent(2);
  out << YAML::Comment("Exported: reading passages, each with its questions") << YAML::Newline;
  out << YAML::BeginSeq;
  for (int r = 1; r < cdd.next(); ++r) {
    out << YAML::BeginMap;
    emitKeys(out, cdd[r].record(), passageKeys());
    out << YAML::Key << "questions" << YAML::Value << YAML::BeginSeq;
    // operator[] gives a passage with no questions an empty list, so its "questions" key is still
    // written.
    for (int q : questionsOf[r]) {
      out << YAML::BeginMap;
      // The passage's own level is the default, so a question's level is written only where it
      // differs from its passage.
      emitKeys(out, vcmd[q].record(), passageQuestionKeys(), {{"level", cdd[r].get(Cdd::level)}});
      out << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
  }
  out << YAML::EndSeq;
  return std::string(out.c_str()) + "\n";
}

/// The type codes of one plan, as a flow list under `key`.
template <class P> void emitPlan(YAML::Emitter& out, const char* key, data::ConstRows<P> plan) {
  // One flow list per plan, holding one type code for each row from 1.
  out << YAML::Key << key << YAML::Value << YAML::Flow << YAML::BeginSeq;
  for (int r = 1; r < plan.next(); ++r)
    emitText(out, plan[r].get(P::type), false);
  out << YAML::EndSeq;
}

std::string plansYaml(data::ConstRows<data::Qt1d> quant, data::ConstRows<data::T1> verbal) {
  YAML::Emitter out;
  out << YAML::Comment("Exported: the type code of each question position") << YAML::Newline;
  out << YAML::BeginMap;
  emitPlan(out, "quantitative", quant);
  emitPlan(out, "verbal", verbal);
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

/// Fields that only the program writes (used flags and shuffle keys); a source leaves them
/// False and 0.
std::vector<int> runFields(FileId id) {
  switch (id) {
  case FileId::qpsd:
    return {data::Qpsd::used.number, data::Qpsd::shuffleKey.number};
  case FileId::vsmd:
    return {data::Vsmd::used.number, data::Vsmd::shuffleKey.number};
  case FileId::qdsmd:
    return {data::Qdsmd::shuffleKey.number, data::Qdsmd::used.number};
  case FileId::vrmd:
    return {data::Vrmd::used.number, data::Vrmd::shuffleKey.number};
  case FileId::vcmd:
    return {Vcmd::used.number};
  case FileId::cdd:
    return {Cdd::used.number};
  case FileId::qt1d:
  case FileId::t1:
  case FileId::uspd:
  case FileId::tdd:
  case FileId::tsgd:
  case FileId::lin:
    return {};
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

std::string place(FileId id, int record, int field) {
  std::string s = data::storeName(id) + ", record " + std::to_string(record);
  if (field > 0)
    s += ", field " + std::to_string(field) + " (" +
         data::layoutOf(id).fields[static_cast<std::size_t>(field - 1)].name + ")";
  return s;
}

/// Reports what the rebuilt source does not give back of the store.
void compare(const data::StoreTables& store, const data::StoreTables& rebuilt,
             std::vector<Finding>& out) {
  // At most ten differences per table get a finding of their own; the rest are added up into one
  // summary finding.
  constexpr int kMaxDetails = 10;
  for (FileId id : {FileId::qt1d, FileId::t1, FileId::qpsd, FileId::qdsmd, FileId::vsmd,
                    FileId::vrmd, FileId::cdd, FileId::vcmd}) {
    const Table& a = store.of(id);
    const Table& b = rebuilt.of(id);
    const std::vector<int> run = runFields(id);
    int runValues = 0;
    int details = 0;
    int more = 0;
    // A difference in record count is reported, and the rows both tables hold are still compared.
    if (a.size() != b.size()) {
      out.push_back({Severity::Warning, data::storeName(id), 0,
                     "holds " + std::to_string(a.size()) + " records but the source gives " +
                         std::to_string(b.size()) +
                         " (a passage question must belong to a passage of the store)"});
    }
    for (int r = 1; r < std::min(a.next(), b.next()); ++r) {
      // The field count comes from the store's record; both sides share the table's layout.
      for (int f = 1; f <= a[r].fieldCount(); ++f) {
        if (a[r].value(f) == b[r].value(f))
          continue;
        // Used flags and shuffle keys are expected to differ, so they are counted apart and do not
        // use up the detail limit.
        if (std::find(run.begin(), run.end(), f) != run.end()) {
          ++runValues;
        } else if (details < kMaxDetails) {
          ++details;
          out.push_back({Severity::Warning, place(id, r, f), 0,
                         "the source cannot give back this value exactly"});
        } else {
          ++more;
        }
      }
    }
    if (more > 0)
      out.push_back({Severity::Warning, data::storeName(id), 0,
                     std::to_string(more) + " more values the source cannot give back exactly"});
    if (runValues > 0)
      out.push_back({Severity::Warning, data::storeName(id), 0,
                     std::to_string(runValues) +
                         " used flags and shuffle keys are set; a source describes a fresh "
                         "bank, so building it resets them"});
  }
  // The rebuilt status table describes a fresh series, so any difference is reported as one
  // finding with the rebuilt test count.
  if (store.of(FileId::tsgd).records() != rebuilt.of(FileId::tsgd).records())
    out.push_back({Severity::Warning, data::storeName(FileId::tsgd), 0,
                   "the test status is not that of a fresh series; the source gives tests 1 to " +
                       std::to_string(rebuilt.of(FileId::tsgd).size()) + ", none taken"});
  for (FileId id : {FileId::uspd, FileId::tdd}) {
    // Test history has no place in a source, so any records here are reported without looking at
    // the rebuilt store.
    if (!store.of(id).empty())
      out.push_back({Severity::Warning, data::storeName(id), 0,
                     "holds " + std::to_string(store.of(id).size()) +
                         " records of tests taken; the history is not part of a source"});
  }
}

} // namespace

// Reads the store, builds every source file's text in memory, writes them all, then rebuilds the
// source and compares the result with the store. If the store cannot be read, only the read
// findings are returned and nothing is written.
std::vector<Finding> exportStore(const fs::path& storeDir, const fs::path& sourceDir,
                                 bool overwrite) {
  std::vector<Finding> out;
  auto store = readStoreFiles(storeDir, out);
  if (!store)
    return out;

  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back(kPlansFile, plansYaml(store->rows<data::Qt1d>(), store->rows<data::T1>()));
  files.emplace_back(kSeriesFile, "# Exported: the number of tests in the series\ntests: " +
                                      std::to_string(store->of(FileId::tsgd).size()) + "\n");
  for (const BankSpec& layout : bankSpecs())
    files.emplace_back(layout.file, bankYaml(layout, store->of(layout.id)));
  files.emplace_back(kPassagesFile, passagesYaml(store->rows<Cdd>(), store->rows<Vcmd>()));

  // Every existing target is reported before anything is written, so a refusal leaves the folder
  // as it was. Any error already in out, including a read error, also stops the export here.
  if (!overwrite) {
    for (const auto& [name, text] : files) {
      if (fs::exists(sourceDir / name))
        out.push_back({Severity::Error, (sourceDir / name).generic_string(), 0,
                       "the file exists; export writes nothing over a source (--force to "
                       "overwrite)"});
    }
    if (hasErrors(out))
      return out;
  }
  try {
    fs::create_directories(sourceDir);
    // If a write fails partway, the files written before it stay.
    for (const auto& [name, text] : files)
      data::writeFileAtomic(sourceDir / name, text);
  } catch (const std::exception& e) {
    out.push_back({Severity::Error, sourceDir.generic_string(), 0, e.what()});
    return out;
  }

  BuiltSource rebuilt = readSource(sourceDir);
  // Build problems of the exported source are downgraded to warnings, since the export itself has
  // already succeeded.
  for (Finding f : rebuilt.findings) {
    f.severity = Severity::Warning;
    f.message = "the exported source does not build: " + f.message;
    out.push_back(std::move(f));
  }
  compare(*store, rebuilt.store, out);
  return out;
}

} // namespace bank
