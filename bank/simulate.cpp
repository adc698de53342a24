#include "bank/simulate.h"

#include "bank/checks.h"
#include "bank/keys.h"
#include "bank/source_io.h"
#include "data/code_page.h"
#include "data/folder_lock.h"
#include "data/schema.h"
#include "drive/driver.h"
#include "results/scoring.h"
#include "sections/common/timed_section.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace bank {

namespace fs = std::filesystem;
using data::Cdd;
using data::FileId;
using data::Uspd;
using data::Vcmd;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kExhausted = "Please Update Your Question Bank";
/// More questions than any plan holds: a section that asks more is not ending.
constexpr int kMaxQuestions = 200;

/// A folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
  TempDir() {
    // The program saves every file durably after each answer; on a throwaway copy that costs
    // only time, so a memory file system is taken when there is one and TMPDIR says nothing.
    fs::path base = fs::temp_directory_path();
    std::error_code ec;
    if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", ec))
      base = "/dev/shm";
    std::string pattern = (base / "korvat-bank-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

void copyFolder(const fs::path& from, const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.is_regular_file() && !data::isLockFile(entry.path()))
      fs::copy_file(entry.path(), to / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
}

/// One question as the candidate met it.
struct Asked {
  int test = 0;
  bool verbal = false;
  int q_no = 0;
  char type = '?';
  std::string id;
  int asked = 0; ///< req_level
  int found = 0; ///< q_level (the level of the question taken)
  bool right = false;
};

struct TestResult {
  int test = 0;
  int marks[2] = {-1, -1}; ///< quantitative, verbal
  std::string scaled = "-";
  std::vector<std::string> exhausted; ///< where the bank ran out
};

struct Run {
  Candidate candidate;
  std::vector<TestResult> tests;
  std::vector<Asked> asked;
  std::string failure;
};

/// The level of each reading passage by its number; where numbers repeat, the last in the
/// file, as a search through the file that keeps its last match finds it.
std::unordered_map<std::int32_t, int> passageLevels(data::ConstRows<Cdd> cdd) {
  std::unordered_map<std::int32_t, int> levels;
  levels.reserve(static_cast<std::size_t>(cdd.size()));
  for (int r = 1; r < cdd.next(); ++r)
    levels[cdd[r].get(Cdd::number)] = cdd[r].get(Cdd::level);
  return levels;
}

/// The program on an application folder, driven one command at a time.
class Sitting {
public:
  explicit Sitting(fs::path dir) : dir_(std::move(dir)) {}

  void start() {
    banks_.clear();
    passageLevels_.reset();
    driver_ = std::make_unique<drive::Driver>(dir_, out_);
    run("start");
  }

  /// Runs one driver command; throws when the driver cannot go on.
  void run(const std::string& line) {
    out_.str("");
    out_.clear();
    const bool ok = driver_->run(line);
    std::istringstream lines(out_.str());
    std::string text;
    while (std::getline(lines, text)) {
      Json j = Json::parse(text, nullptr, false);
      if (j.is_object() && j.value("event", "") == "msgbox")
        messages_.push_back(j.value("text", ""));
      if (j.is_object() && j.value("event", "") == "error")
        throw std::runtime_error("the driver stopped at '" + line + "': " + j.value("message", ""));
    }
    if (!ok)
      throw std::runtime_error("the driver stopped at '" + line + "'");
  }

  Json dump(const std::string& form) const { return driver_->dump(form); }
  bool onView(const std::string& form) const {
    Json j = dump(form);
    return j.value("loaded", false) && j.value("visible", false);
  }
  bool ended() const { return driver_->ended(); }
  /// The screen `form` when it is loaded, else nullptr.
  const ui::Form* screen(const std::string& form) const {
    const ui::Form* f = driver_->app().existing(form);
    return f && f->loaded() ? f : nullptr;
  }
  /// The message boxes shown since the last call.
  std::vector<std::string> takeMessages() { return std::exchange(messages_, {}); }

  template <class S> data::TableOf<S> working() const {
    return data::TableOf<S>(data::loadTable(dir_, S::kFile));
  }
  /// A bank as this run of the program copied it. Keys, levels and texts stay as they are
  /// while it runs (only used flags and shuffle keys change), so it is read once per run
  /// rather than once per answer, which at a large bank would cost more than the answer.
  const data::Table& bank(FileId id) {
    auto it = banks_.find(id);
    if (it == banks_.end())
      it = banks_.emplace(id, data::loadTable(dir_, id)).first;
    return it->second;
  }
  template <class S> data::ConstRows<S> bank() { return bank(S::kFile); }
  /// The level of a passage by its number, 0 when there is none.
  int passageLevel(std::int32_t passage) {
    if (!passageLevels_)
      passageLevels_ = passageLevels(bank<Cdd>());
    const auto it = passageLevels_->find(passage);
    return it == passageLevels_->end() ? 0 : it->second;
  }

private:
  fs::path dir_;
  std::map<FileId, data::Table> banks_;
  std::optional<std::unordered_map<std::int32_t, int>> passageLevels_;
  std::ostringstream out_;
  std::unique_ptr<drive::Driver> driver_;
  std::vector<std::string> messages_;
};

/// The bank record of the question on screen: its right option and level.
struct OnScreen {
  sections::QuestionOnScreen question;
  int correct = 0;
  int level = 0;
};

/// The item `id` of bank S; nothing when the bank has none.
template <class S>
std::optional<std::pair<int, int>> keyAndLevel(data::ConstRows<S> bank, const std::string& id) {
  for (int r = 1; r < bank.next(); ++r) {
    if (bank[r].get(S::id) == id)
      return std::pair<int, int>{bank[r].get(S::answer), bank[r].get(S::level)};
  }
  return std::nullopt;
}

/// The question section `form` has on screen, with its key and level from its bank. Throws when
/// the screen has none or its bank does not hold it: a sitting that cannot tell what it
/// answers would report nonsense.
OnScreen questionOn(Sitting& s, const std::string& form) {
  const auto* section = dynamic_cast<const sections::TimedSection*>(s.screen(form));
  const std::optional<sections::QuestionOnScreen> q =
      section ? section->questionOnScreen() : std::nullopt;
  if (!q)
    throw std::runtime_error(form + " has no question on screen to answer");
  std::optional<std::pair<int, int>> found;
  if (q->type == "P") {
    found = keyAndLevel(s.bank<data::Qpsd>(), q->id);
  } else if (q->type == "D") {
    found = keyAndLevel(s.bank<data::Qdsmd>(), q->id);
  } else if (q->type == "S") {
    found = keyAndLevel(s.bank<data::Vsmd>(), q->id);
  } else if (q->type == "R") {
    found = keyAndLevel(s.bank<data::Vrmd>(), q->id);
  } else if (q->type == "C") {
    // The level of a passage question is its passage's.
    const data::ConstRows<Vcmd> vcmd = s.bank<Vcmd>();
    for (int r = 1; r < vcmd.next() && !found; ++r) {
      if (vcmd[r].get(Vcmd::id) == q->id)
        found = {vcmd[r].get(Vcmd::answer), s.passageLevel(vcmd[r].get(Vcmd::passage))};
    }
  }
  if (!found) {
    throw std::runtime_error(form + " shows question \"" + data::cp1252ToUtf8(q->id) +
                             "\" of type " + q->type + ", which its bank does not hold");
  }
  return {*q, found->first, found->second};
}

class Candidates {
public:
  explicit Candidates(int tests) : tests_(tests) {}

  Run sit(const Candidate& candidate, const fs::path& dir, unsigned seed) {
    Run run{candidate, {}, {}, {}};
    random_.seed(seed);
    Sitting s(dir);
    try {
      s.start();
      for (int t = 0; t < tests_; ++t) {
        if (!toDirections(s))
          break;
        TestResult result;
        sitSection(s, "frm_quant", false, run, result);
        sitSection(s, "frm_verbal", true, run, result);
        readResult(s, result);
        for (Asked& a : run.asked) {
          if (a.test == 0)
            a.test = result.test;
        }
        run.tests.push_back(result);
      }
    } catch (const std::exception& e) {
      run.failure = e.what();
    }
    return run;
  }

private:
  double uniform() { return static_cast<double>(random_()) / 4294967296.0; }

  /// Brings the program to the directions of the next test; false when the series is over.
  bool toDirections(Sitting& s) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (s.onView("frm_Welcome")) {
        s.run("click frm_Welcome Image1");
      } else if (s.onView("frm_summary")) {
        const Json command = s.dump("frm_summary")["controls"]["Command1"];
        if (command.value("caption", "") == "Test Over")
          return false;
        if (!command.value("enabled", false)) {
          // The start button works once per run of the program: leave (which commits the
          // working files to the store) and start again.
          s.run("answer Yes");
          s.run("click frm_summary Image4");
          s.start();
          continue;
        }
        s.run("click frm_summary Command1");
      }
      if (!s.onView("frmDirections"))
        throw std::runtime_error("the general directions did not come up for the next test");
      s.run("click frmDirections Label5");
      return true;
    }
    throw std::runtime_error("the next test could not be started from the summary");
  }

  void sitSection(Sitting& s, const std::string& form, bool verbal, Run& run, TestResult& result) {
    const char* name = verbal ? "verbal" : "quantitative";
    if (s.onView(form)) {
      s.run("click " + form + " CMD_PROCEED");
      for (int guard = 0; guard < kMaxQuestions && s.onView(form); ++guard)
        answer(s, form, verbal, run);
    }
    for (const std::string& text : s.takeMessages()) {
      if (text == kExhausted) {
        int answered = 0;
        for (const Asked& a : run.asked)
          answered += a.test == 0 && a.verbal == verbal ? 1 : 0;
        result.exhausted.push_back(std::string(name) + " after " + std::to_string(answered) +
                                   " answers");
      }
    }
  }

  void answer(Sitting& s, const std::string& form, bool verbal, Run& run) {
    const OnScreen q = questionOn(s, form);
    const double p = chanceOfRight(run.candidate.ability, q.level);
    int choice = 0;
    if (q.correct >= 1 && q.correct <= 5 && uniform() < p) {
      choice = q.correct;
    } else if (q.correct >= 1 && q.correct <= 5) {
      choice = 1 + static_cast<int>(uniform() * 4); // one of the four others
      if (choice >= q.correct)
        ++choice;
    } else {
      choice = 1 + static_cast<int>(uniform() * 5);
    }
    const int before = s.working<Uspd>().size();
    s.run("click " + form + " Option" + std::to_string(choice));
    s.run("click " + form + " cmdnext");
    s.run("click " + form + " cmdConfirm");
    const data::TableOf<Uspd> responses = s.working<Uspd>();
    if (responses.size() <= before)
      throw std::runtime_error("a confirmed answer on " + form + " left no response record");
    const data::ConstRow<Uspd> r = responses[responses.size()];
    Asked a;
    a.verbal = verbal;
    a.q_no = q.question.number;
    a.type = r.get(Uspd::type).empty() ? '?' : r.get(Uspd::type)[0];
    a.id = data::cp1252ToUtf8(r.get(Uspd::questionId));
    a.asked = q.question.levelAsked;
    a.found = q.question.levelFound;
    a.right = r.get(Uspd::correctAnswer) == r.get(Uspd::chosenAnswer);
    run.asked.push_back(a);
  }

  void readResult(Sitting& s, TestResult& result) {
    using data::Tdd;
    const data::TableOf<Tdd> tdd = s.working<Tdd>();
    if (!tdd.empty())
      result.test = tdd[tdd.size()].get(Tdd::test);
    for (int r = 1; r < tdd.next(); ++r) {
      if (tdd[r].get(Tdd::test) == result.test)
        result.marks[tdd[r].get(Tdd::section) == "Verbal" ? 1 : 0] = tdd[r].get(Tdd::marks);
    }
    if (!s.onView("frm_summary"))
      throw std::runtime_error("the summary did not come up after test " +
                               std::to_string(result.test));
    // The scaled score of a test is the summary's score of its pair of section records.
    const results::SummaryList list =
        results::buildSummaryList(tdd, [](const data::Date&) { return std::string(); });
    if (!list.pairScores.empty() &&
        list.pairScores.size() * 2 == static_cast<std::size_t>(tdd.size()))
      result.scaled = std::to_string(list.pairScores.back());
  }

  int tests_;
  std::mt19937 random_;
};

// ---------------------------------------------------------------------------------------------
// The report

std::string levels(const std::array<int, 6>& count) {
  std::string s;
  for (int l = 1; l <= 5; ++l) {
    if (l > 1)
      s += '/';
    s += std::to_string(count[static_cast<std::size_t>(l)]);
  }
  return s;
}

void printRun(const Run& run, bool verbose, std::ostream& out) {
  out << "\ncandidate " << run.candidate.name << " (ability " << std::fixed << std::setprecision(2)
      << run.candidate.ability << ")\n";
  for (const TestResult& t : run.tests) {
    int answered[2] = {0, 0};
    int right[2] = {0, 0};
    std::map<char, std::array<std::array<int, 6>, 2>> byType; // asked, found
    std::map<char, int> fallbacks;
    std::map<char, int> total;
    for (const Asked& a : run.asked) {
      if (a.test != t.test)
        continue;
      ++answered[a.verbal];
      right[a.verbal] += a.right;
      auto& lv = byType[a.type];
      if (a.asked >= 1 && a.asked <= 5)
        ++lv[0][static_cast<std::size_t>(a.asked)];
      if (a.found >= 1 && a.found <= 5)
        ++lv[1][static_cast<std::size_t>(a.found)];
      fallbacks[a.type] += a.asked != a.found;
      ++total[a.type];
    }
    out << "  test " << t.test << ": quantitative " << answered[0] << " answered, " << right[0]
        << " right, marks " << t.marks[0] << "; verbal " << answered[1] << " answered, " << right[1]
        << " right, marks " << t.marks[1] << "; scaled score " << t.scaled << "\n";
    for (char type : std::string("PDSRC")) {
      if (!byType.contains(type))
        continue;
      out << "    " << type << " " << std::setw(2) << total[type]
          << " questions, levels 1..5 asked " << levels(byType[type][0]) << ", found "
          << levels(byType[type][1]) << ", " << fallbacks[type] << " fallbacks\n";
    }
    for (const std::string& e : t.exhausted)
      out << "    bank exhausted (\"" << kExhausted << "\"): " << e << "\n";
    if (verbose) {
      for (const Asked& a : run.asked) {
        if (a.test == t.test)
          out << "      " << (a.verbal ? "V" : "Q") << std::setw(2) << a.q_no << " " << a.id
              << " asked " << a.asked << " found " << a.found << (a.right ? " right" : " wrong")
              << "\n";
      }
    }
  }
  if (!run.failure.empty())
    out << "  stopped: " << run.failure << "\n";
}

void printUsage(const std::vector<Run>& runs, const data::StoreTables& store, std::ostream& out) {
  std::map<std::string, int> uses;
  for (const Run& r : runs) {
    std::set<std::string> seen;
    for (const Asked& a : r.asked)
      seen.insert(a.id);
    for (const std::string& id : seen)
      ++uses[id];
  }
  // One pass over the passages, not one per Reading Comprehension question.
  const auto levelOfPassage = passageLevels(store.rows<Cdd>());
  out << "\nquestion use (number of candidates who were asked each question, 0.." << runs.size()
      << ")\n";
  // A Reading Comprehension question takes its passage's level.
  auto bankUse = [&]<class S>(data::ConstRows<S> bank, const char* name) {
    std::vector<int> histogram(runs.size() + 1, 0);
    std::array<int, 6> neverByLevel{};
    for (int r = 1; r < bank.next(); ++r) {
      const auto use = uses.find(data::cp1252ToUtf8(bank[r].get(S::id)));
      const int n = use == uses.end() ? 0 : use->second;
      ++histogram[static_cast<std::size_t>(std::min<std::size_t>(n, runs.size()))];
      int level = 0;
      if constexpr (requires { S::level; }) {
        level = bank[r].get(S::level);
      } else {
        const auto passage = levelOfPassage.find(bank[r].get(S::passage));
        level = passage == levelOfPassage.end() ? 0 : passage->second;
      }
      if (n == 0 && level >= 1 && level <= 5)
        ++neverByLevel[static_cast<std::size_t>(level)];
    }
    out << "  " << std::left << std::setw(22) << name << std::right << std::setw(4) << bank.size()
        << " questions; asked to";
    for (std::size_t n = 0; n < histogram.size(); ++n)
      out << " " << n << ":" << histogram[n];
    out << "; never asked by level 1..5 " << levels(neverByLevel) << "\n";
  };
  bankUse(store.rows<data::Qpsd>(), "Problem Solving");
  bankUse(store.rows<data::Qdsmd>(), "Data Sufficiency");
  bankUse(store.rows<data::Vsmd>(), "Sentence Correction");
  bankUse(store.rows<data::Vrmd>(), "Critical Reasoning");
  bankUse(store.rows<Vcmd>(), "Reading Comprehension");
}

void printScores(const std::vector<Run>& runs, std::ostream& out) {
  out << "\nscaled scores by test\n  test";
  for (const Run& r : runs)
    out << std::setw(10) << r.candidate.name;
  out << "\n";
  std::size_t rows = 0;
  for (const Run& r : runs)
    rows = std::max(rows, r.tests.size());
  for (std::size_t t = 0; t < rows; ++t) {
    out << "  " << std::setw(4) << t + 1;
    for (const Run& r : runs)
      out << std::setw(10) << (t < r.tests.size() ? r.tests[t].scaled : std::string("-"));
    out << "\n";
  }
}

} // namespace

double chanceOfRight(double ability, int level) {
  return std::clamp(ability - 0.15 * (level - 3), 0.0, 1.0);
}

bool parseAbilities(const std::string& text, std::vector<Candidate>& candidates,
                    std::string* error) {
  std::vector<Candidate> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto eq = item.find('=');
    const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? item : item.substr(eq + 1);
    char* end = nullptr;
    const double ability = std::strtod(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size() || name.empty()) {
      *error = "'" + item + "' is not NAME=ABILITY (e.g. average=0.6)";
      return false;
    }
    out.push_back({name, ability});
  }
  if (out.empty()) {
    *error = "no candidate given";
    return false;
  }
  candidates = std::move(out);
  return true;
}

int simulate(const fs::path& dir, const SimulationOptions& options, std::ostream& out,
             std::ostream& err) {
  TempDir base;
  const fs::path prepared = base.path() / "store";
  fs::create_directories(prepared);
  try {
    if (isStoreFolder(dir)) {
      // Held while it is read, so a program working on it cannot change it half-way through
      // the copy; the simulation itself runs on the copies.
      std::optional<data::FolderLock> held;
      try {
        held.emplace(dir);
      } catch (const data::FolderInUse&) {
        throw;
      } catch (const data::DataError&) {
        // A folder this user cannot write (an installed bank) cannot hold a lock; it is read as
        // it is.
      }
      copyFolder(dir, prepared);
    } else if (isSourceFolder(dir)) {
      BuiltSource source = readSource(dir);
      if (hasErrors(source.findings)) {
        for (const Finding& f : source.findings)
          err << formatFinding(f) << "\n";
        return 1;
      }
      writeStore(source.store, source.login, prepared);
    } else {
      err << "error: " << dir.generic_string() << " is neither a store nor a source\n";
      return 1;
    }
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return 1;
  }
  std::vector<Finding> findings;
  auto store = readStoreFiles(prepared, findings);
  if (!store) {
    for (const Finding& f : findings)
      err << formatFinding(f) << "\n";
    return 1;
  }
  int tests = store->of(FileId::tsgd).size();
  if (options.tests > 0) {
    // A series of another length: fresh test status records on the copy.
    data::Table status(data::layoutOf(FileId::tsgd));
    for (int t = 1; t <= options.tests; ++t) {
      data::RecordOf<data::Tsgd> r;
      r.set(data::Tsgd::test, t);
      status.add(r);
    }
    data::saveTable(data::storePath(prepared, FileId::tsgd), status);
    tests = options.tests;
  }

  out << "simulating " << tests << " tests for " << options.candidates.size() << " candidates on "
      << dir.generic_string() << " (seed " << options.seed << ")\n";
  std::vector<Run> runs;
  Candidates sitter(tests);
  bool failed = false;
  for (std::size_t i = 0; i < options.candidates.size(); ++i) {
    const fs::path appDir = base.path() / ("candidate" + std::to_string(i + 1));
    fs::create_directories(appDir);
    copyFolder(prepared, appDir);
    runs.push_back(
        sitter.sit(options.candidates[i], appDir, options.seed * 7919u + static_cast<unsigned>(i)));
    failed = failed || !runs.back().failure.empty();
    printRun(runs.back(), options.verbose, out);
  }
  printScores(runs, out);
  printUsage(runs, *store, out);
  return failed ? 1 : 0;
}

} // namespace bank
