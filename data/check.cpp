/*
 * Runs the soundness checks over a store's tables and returns the problems found, errors and
 * warnings, sorted by file and place. checkStore builds a Checker whose run calls the checks in a
 * fixed sequence: each question bank, the passages, both plans, the plan against passages and
 * banks, the history counters, then the test list. Every check reports through add, which turns a
 * file, record and field into a readable place and keeps a sort key beside the problem. run sorts
 * by those keys once at the end, so the call sequence only decides the order among problems at one
 * place.
 */
#include "data/check.h"

#include "data/schema.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace data {

namespace {

using Severity = Problem::Severity;

/// A question bank: its file, the type code its ids start with and its name in messages.
struct BankKind {
  FileId id;
  char letter;
  const char* typeName;
};

// checkBank takes each bank's id letter and message name from here, and checkPlanAgainstBanks
// walks all five entries to compare plan counts with bank sizes.
constexpr std::array<BankKind, 5> kBanks = {{
    {FileId::qdsmd, 'D', "Data Sufficiency"},
    {FileId::qpsd, 'P', "Problem Solving"},
    {FileId::vrmd, 'R', "Critical Reasoning"},
    {FileId::vsmd, 'S', "Sentence Correction"},
    {FileId::vcmd, 'C', "Reading Comprehension"},
}};

// Linear search over the five entries; callers pass bank file ids only.
const BankKind& kindOf(FileId id) {
  return *std::find_if(kBanks.begin(), kBanks.end(),
                       [id](const BankKind& b) { return b.id == id; });
}

// Number of entries a full plan holds; checkPlan only warns when a plan's size differs, e.g. a
// quantitative plan of 36 entries.
constexpr int kQuantPlanLength = 37;
constexpr int kVerbalPlanLength = 41;

// Strips spaces and tabs at both ends only; newlines stay, so a text holding just a newline does
// not count as empty.
std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && blank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// ASCII-only upper case: bytes outside a..z, Windows-1252 letters above 0x7F included, pass
// unchanged. With trimmed it lets a plan entry " p" count as "P".
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// Wraps the text, passed through printableBytes, in double quotes for messages; the reserve is
// only a size hint.
std::string inQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.append(1, '"').append(printableBytes(s)).append(1, '"');
  return out;
}

// Option number to its letter: 1 gives "A" and 5 gives "E"; callers pass 1 to 5.
std::string letter(int option) {
  return std::string(1, static_cast<char>('A' + option - 1));
}

// Collects the problems of one store in problems_; run moves each problem out, so a Checker serves
// one run call.
class Checker {
public:
  explicit Checker(const StoreTables& store) : store_(store) {}

  std::vector<Problem> run() {
    checkBank<Qdsmd>();
    checkBank<Qpsd>();
    checkBank<Vrmd>();
    checkBank<Vsmd>();
    checkBank<Vcmd>();
    checkPassages();
    checkPlan<Qt1d>("PD", kQuantPlanLength, "quantitative");
    checkPlan<T1>("CSR", kVerbalPlanLength, "verbal");
    checkPassageGroups();
    checkPlanAgainstBanks();
    checkHistory();
    // An empty test list is a fault of the whole file, so it is reported with record and field 0.
    if (store_.of(FileId::tsgd).empty()) {
      add(Severity::Error, FileId::tsgd, 0, 0,
          "holds no tests; the series needs at least one test record");
    }
    // Sorted by the file's position in kCopyOrder, then record, then field; record 0 and field 0
    // (whole file, whole record) come before numbered ones. stable_sort keeps the report order of
    // problems at the same place, e.g. two problems on one field.
    std::stable_sort(problems_.begin(), problems_.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.fileIndex, a.record, a.field) < std::tie(b.fileIndex, b.record, b.field);
    });
    std::vector<Problem> out;
    out.reserve(problems_.size());
    // Moves the problems out, leaving problems_ with emptied entries.
    for (Entry& e : problems_) {
      out.push_back(std::move(e.problem));
    }
    return out;
  }

private:
  // A problem with its sort key: its file's position in kCopyOrder, then the record and field
  // numbers given to add.
  struct Entry {
    std::size_t fileIndex;
    int record;
    int field;
    Problem problem;
  };

  // Record and field are 1-based, and 0 leaves that part out of the place: (tsgd, 0, 0) gives just
  // the store name, while (qpsd, 4, 8) appends record 4 and the name of layout field index 7.
  void add(Severity severity, FileId id, int record, int field, std::string message) {
    const Layout& layout = layoutOf(id);
    std::string place = storeName(id);
    if (record > 0) {
      place += ", record " + std::to_string(record);
    }
    if (field > 0) {
      place += ", field " + std::to_string(field) + " (" +
               layout.fields[static_cast<std::size_t>(field - 1)].name + ")";
    }
    // Position of the file in kCopyOrder; lin, which kCopyOrder lacks, gets 11, after all eleven.
    std::size_t fileIndex = static_cast<std::size_t>(
        std::find(kCopyOrder.begin(), kCopyOrder.end(), id) - kCopyOrder.begin());
    problems_.push_back(
        {fileIndex, record, field, Problem{severity, std::move(place), std::move(message)}});
  }

  // Overload for schema fields: takes the file from the schema type S and the field number from
  // the field itself.
  template <class S, FieldType K>
  void add(Severity severity, Field<S, K> field, int record, std::string message) {
    add(severity, S::kFile, record, field.number, std::move(message));
  }

  // Bounds are inclusive, and one error is reported per value outside them; e.g. level 7 against
  // 1..5 reads "the level is 7; it must be 1 to 5".
  template <class S, FieldType K>
  void checkRange(Field<S, K> field, int record, int value, int low, int high, const char* what) {
    if (value < low || value > high) {
      add(Severity::Error, field, record,
          std::string(what) + " is " + std::to_string(value) + "; it must be " +
              std::to_string(low) + " to " + std::to_string(high));
    }
  }

  /// S is a question bank; a bank whose items carry no level of their own (vcmd), no figure or
  /// no options of their own (qdsmd) skips those checks.
  template <class S> void checkBank() {
    const BankKind& bank = kindOf(S::kFile);
    const ConstRows<S> table = store_.rows<S>();
    // Every id once, whatever the size of the bank: a hash set, not a tree.
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(static_cast<std::size_t>(table.size()));
    // Counts by value in indices 1..5, index 0 unused so a value indexes directly. Values out of
    // range are left out of the counts, as checkRange already reports them.
    std::array<int, 6> levelCount{};
    std::array<int, 6> answerCount{};
    for (int r = 1; r < table.next(); ++r) {
      const ConstRow<S> rec = table[r];
      const std::string& id = rec.get(S::id);
      // An empty id is tested first, so front() is only taken on a non-empty string; it still goes
      // into seen, so a second empty id is also reported as a duplicate.
      if (id.empty() || id.front() != bank.letter) {
        add(Severity::Error, S::id, r,
            "question id " + inQuotes(id) + " does not start with " + std::string(1, bank.letter) +
                " (" + bank.typeName + ")");
      }
      // emplace keeps the first record for an id, so every later duplicate names that first one:
      // records 3 and 9 with the same id report record 9, citing record 3.
      if (auto [it, fresh] = seen.emplace(id, r); !fresh) {
        add(Severity::Error, S::id, r,
            "question id " + inQuotes(id) + " is already used by record " +
                std::to_string(it->second) + "; ids must be unique in a bank");
      }
      // Compile-time test: the level check and count exist only for schemas that declare a level
      // field.
      if constexpr (requires { S::level; }) {
        int level = rec.get(S::level);
        checkRange(S::level, r, level, 1, 5, "the level");
        if (level >= 1 && level <= 5) {
          ++levelCount[static_cast<std::size_t>(level)];
        }
      }
      int answer = rec.get(S::answer);
      checkRange(S::answer, r, answer, 1, 5, "the correct option");
      if (answer >= 1 && answer <= 5) {
        ++answerCount[static_cast<std::size_t>(answer)];
      }
      if constexpr (requires { S::figure; }) {
        checkRange(S::figure, r, rec.get(S::figure), 0, 5, "the figure number");
      }
      if constexpr (requires { S::options; }) {
        checkOptions(r, rec);
      }
      if (trimmed(rec.get(S::explanation)).empty()) {
        add(Severity::Error, S::explanation, r, "the explanation is empty");
      }
    }
    if constexpr (requires { S::level; }) {
      // An empty bank gets no level warnings; otherwise it would report all five levels missing.
      if (!table.empty()) {
        for (int level = 1; level <= 5; ++level) {
          if (levelCount[static_cast<std::size_t>(level)] == 0) {
            add(Severity::Warning, S::level, 0,
                "no question of level " + std::to_string(level) +
                    "; candidates at that level get questions of other levels");
          }
        }
      }
    }
    // The spread uses the bank's full size, so answers out of range count in the total but in no
    // letter's share.
    checkAnswerSpread(S::answer, table.size(), answerCount);
  }

  // Each non-empty option is compared, trimmed, with every earlier one, and the break reports only
  // the first earlier match: three equal options give two warnings, B with A and C with A. An
  // empty option is an error and skips the comparison.
  template <class S> void checkOptions(int r, ConstRow<S> rec) {
    for (std::size_t i = 0; i < S::options.size(); ++i) {
      const auto field = S::options[i];
      std::string_view text = trimmed(rec.get(field));
      if (text.empty()) {
        add(Severity::Error, field, r,
            "the text of option " + letter(static_cast<int>(i) + 1) + " is empty");
        continue;
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (trimmed(rec.get(S::options[j])) == text) {
          add(Severity::Warning, field, r,
              "options " + letter(static_cast<int>(j) + 1) + " and " +
                  letter(static_cast<int>(i) + 1) + " are identical");
          break;
        }
      }
    }
  }

  /// A letter that is right far more or far less often than a fifth of the time lets a
  /// candidate score by guessing.
  template <class S>
  void checkAnswerSpread(Int16Field<S> answerField, int items, const std::array<int, 6>& count) {
    // Below ten items the sample is too small to judge, so no spread warning is given.
    constexpr int kMinItems = 10;
    if (items < kMinItems) {
      return;
    }
    for (int option = 1; option <= 5; ++option) {
      int n = count[static_cast<std::size_t>(option)];
      // Outside 10% .. 30% of the bank's items, in whole numbers.
      if (n * 10 < items || n * 10 > items * 3) {
        add(Severity::Warning, answerField, 0,
            "answer " + letter(option) + " is correct in " + std::to_string(n) + " of " +
                std::to_string(items) + " questions (" + std::to_string(n * 100 / items) +
                "%); each letter should be right about a fifth of the time");
      }
    }
  }

  void checkPassages() {
    const ConstRows<Cdd> passages = store_.rows<Cdd>();
    const ConstRows<Vcmd> questions = store_.rows<Vcmd>();

    // Where each passage's questions sit in vcmd.
    std::map<int, std::vector<int>> questionsOf;
    // Records are visited in ascending order, so each passage's list of vcmd records is sorted,
    // which the consecutiveness check below relies on.
    for (int r = 1; r < questions.next(); ++r) {
      questionsOf[questions[r].get(Vcmd::passage)].push_back(r);
    }
    std::map<int, int> firstRecordOf;
    for (int r = 1; r < passages.next(); ++r) {
      const ConstRow<Cdd> p = passages[r];
      int number = p.get(Cdd::number);
      // A repeated passage number is reported, but the other checks still run for that record
      // against the same question list.
      if (auto [it, fresh] = firstRecordOf.emplace(number, r); !fresh) {
        add(Severity::Error, Cdd::number, r,
            "passage number " + std::to_string(number) + " is already used by record " +
                std::to_string(it->second));
      }
      if (trimmed(p.get(Cdd::text)).empty()) {
        add(Severity::Error, Cdd::text, r, "the passage text is empty");
      }
      int declared = p.get(Cdd::questionCount);
      auto found = questionsOf.find(number);
      int actual = found == questionsOf.end() ? 0 : static_cast<int>(found->second.size());
      // This and the next check can both fire: a passage declaring 1 with 1 question found passes
      // this test but fails the minimum of two.
      if (declared != actual) {
        add(Severity::Error, Cdd::questionCount, r,
            "passage " + std::to_string(number) + " declares " + std::to_string(declared) +
                " questions but " + storeName(FileId::vcmd) + " holds " + std::to_string(actual));
      }
      if (actual < 2) {
        add(Severity::Error, Cdd::questionCount, r,
            "passage " + std::to_string(number) + " has " + std::to_string(actual) +
                " question(s); a passage needs at least two");
      }
      checkRange(Cdd::level, r, p.get(Cdd::level), 1, 5, "the level");
    }

    // Counted in a second pass; levels out of range, already reported above, are left out.
    std::array<int, 6> levelCount{};
    for (int r = 1; r < passages.next(); ++r) {
      int level = passages[r].get(Cdd::level);
      if (level >= 1 && level <= 5) {
        ++levelCount[static_cast<std::size_t>(level)];
      }
    }
    if (!passages.empty()) {
      for (int level = 1; level <= 5; ++level) {
        if (levelCount[static_cast<std::size_t>(level)] == 0) {
          add(Severity::Warning, Cdd::level, 0,
              "no passage of level " + std::to_string(level) +
                  "; candidates at that level get passages of other levels");
        }
      }
    }

    for (const auto& [number, records] : questionsOf) {
      // Questions naming an absent passage are reported one by one and skip the order check.
      if (!firstRecordOf.contains(number)) {
        for (int r : records) {
          add(Severity::Error, Vcmd::passage, r,
              "passage " + std::to_string(number) + " does not exist in " + storeName(FileId::cdd));
        }
        continue;
      }
      // The section takes a passage's later questions as the records that follow its first.
      for (std::size_t i = 1; i < records.size(); ++i) {
        // E.g. records 4, 5 and 7 for one passage: record 7 is reported, citing record 5.
        if (records[i] != records[i - 1] + 1) {
          add(Severity::Error, Vcmd::passage, records[i],
              "this question of passage " + std::to_string(number) +
                  " does not follow the passage's previous question (record " +
                  std::to_string(records[i - 1]) + "); a passage's questions must be consecutive");
        }
      }
    }
  }

  /// P is one of the two plans.
  template <class P>
  void checkPlan(std::string_view codes, int expectedLength, const char* section) {
    const ConstRows<P> plan = store_.rows<P>();
    for (int r = 1; r < plan.next(); ++r) {
      const std::string& raw = plan[r].get(P::type);
      // Trimmed and upper-cased only for the membership test; messages quote the raw text.
      std::string code = upper(trimmed(raw));
      if (code.size() != 1 || codes.find(code[0]) == std::string_view::npos) {
        // Builds "P, D" or "C, S, R" from the codes for the message.
        std::string list;
        for (char c : codes) {
          list += list.empty() ? "" : ", ";
          list += c;
        }
        add(Severity::Error, P::type, r,
            "unknown question type " + inQuotes(raw) + "; the " + section + " plan holds " + list);
      } else if (P::kFile == FileId::t1 && (code == "C" || code == "S") && raw != code) {
        // The verbal section records answers and counts passage groups only for an exact
        // "C" or "S".
        add(Severity::Error, P::type, r,
            "question type " + inQuotes(raw) + " must be written exactly " + inQuotes(code));
      }
    }
    // A length mismatch is only a warning, and it counts every row, including those reported
    // above.
    if (plan.size() != expectedLength) {
      add(Severity::Warning, P::kFile, 0, 0,
          "the " + std::string(section) + " plan has " + std::to_string(plan.size()) +
              " questions; a full section has " + std::to_string(expectedLength));
    }
  }

  /// Each run of "C" entries needs its own unused passage of exactly that many questions, or
  /// the section searches for one forever.
  void checkPassageGroups() {
    const ConstRows<T1> plan = store_.rows<T1>();
    std::map<int, int> passagesOfLength;
    const ConstRows<Cdd> passages = store_.rows<Cdd>();
    for (int r = 1; r < passages.next(); ++r) {
      // Passages grouped by their declared question count, duplicates included; the declared
      // count, not the questions found, is what a run is matched against.
      ++passagesOfLength[passages[r].get(Cdd::questionCount)];
    }
    std::map<int, int> runsOfLength;
    for (int r = 1; r < plan.next();) {
      // Exact comparison without trimming, matching checkPlan's rule that verbal entries must be
      // written exactly "C".
      if (plan[r].get(T1::type) != "C") {
        ++r;
        continue;
      }
      int start = r;
      while (r < plan.next() && plan[r].get(T1::type) == "C") {
        ++r;
      }
      // Runs are matched in plan order and reported at their first record; e.g. runs of 3, 3 and 4
      // against one passage of 3 and none of 4: the second run of 3 reports "only 1 for 2", the
      // run of 4 reports "none".
      int length = r - start;
      int used = ++runsOfLength[length];
      int available = passagesOfLength[length];
      if (used > available) {
        add(Severity::Error, T1::type, start,
            "this group of " + std::to_string(length) +
                " reading comprehension questions needs a passage of " + std::to_string(length) +
                " questions, but " + storeName(FileId::cdd) + " has " +
                (available == 0 ? std::string("none")
                                : "only " + std::to_string(available) + " for " +
                                      std::to_string(used) + " such groups"));
      }
    }
  }

  /// A section whose plan asks for more questions of a type than its bank holds cannot finish.
  void checkPlanAgainstBanks() {
    for (const BankKind& bank : kBanks) {
      // P and D are counted in the quantitative plan, the other three letters in the verbal plan;
      // countInPlan trims and upper-cases, unlike checkPassageGroups.
      int needed = bank.letter == 'P' || bank.letter == 'D' ? countInPlan<Qt1d>(bank.letter)
                                                            : countInPlan<T1>(bank.letter);
      int held = store_.of(bank.id).size();
      if (held < needed) {
        add(Severity::Error, bank.id, 0, 0,
            "the plan asks for " + std::to_string(needed) + " " + bank.typeName +
                " questions but the bank holds only " + std::to_string(held));
      }
    }
  }

  // Counts entries whose trimmed, upper-cased type is exactly the one letter `code`.
  template <class P> int countInPlan(char code) const {
    int n = 0;
    const ConstRows<P> plan = store_.rows<P>();
    for (int r = 1; r < plan.next(); ++r) {
      std::string c = upper(trimmed(plan[r].get(P::type)));
      n += c.size() == 1 && c[0] == code ? 1 : 0;
    }
    return n;
  }

  /// The history files feed 16-bit counters (test numbers, marks and their sums per test): a
  /// value past that range would stop the summary, so it is reported here with its place.
  void checkHistory() {
    checkTestNumbers(Uspd::test);
    checkTestNumbers(Tdd::test);
    checkTestNumbers(Tsgd::test);
    const ConstRows<Tdd> results = store_.rows<Tdd>();
    // Sums are tested only when both marks are in range, so a mark already reported out of range
    // gives no second, sum error.
    auto inRange = [](std::int32_t marks) { return marks >= 0 && marks <= kMax16; };
    for (int r = 1; r < results.next(); ++r) {
      const std::int32_t marks = results[r].get(Tdd::marks);
      checkRange(Tdd::marks, r, marks, 0, kMax16, "the marks");
      // The summary adds up the records two by two, in file order.
      if (r % 2 != 0) {
        continue;
      }
      const std::int32_t before = results[r - 1].get(Tdd::marks);
      if (inRange(marks) && inRange(before) && marks + before > kMax16) {
        add(Severity::Error, Tdd::marks, r,
            "the marks of this record and the one before add up to " +
                std::to_string(marks + before) + "; a test's marks must add up to at most " +
                std::to_string(kMax16));
      }
    }
  }

  // In each history file every test number must be 1 to kMax16.
  template <class S> void checkTestNumbers(Int32Field<S> test) {
    const ConstRows<S> table = store_.rows<S>();
    for (int r = 1; r < table.next(); ++r) {
      checkRange(test, r, table[r].get(test), 1, kMax16, "the test number");
    }
  }

  // Largest signed 16-bit value, the ceiling of the counters the summary keeps.
  static constexpr int kMax16 = 32767;
  const StoreTables& store_;
  std::vector<Entry> problems_;
};

} // namespace

// A new Checker for each call, so problems never carry over between stores.
std::vector<Problem> checkStore(const StoreTables& store) {
  return Checker(store).run();
}

// Warnings alone leave this false, and so does an empty list.
bool hasErrors(const std::vector<Problem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const Problem& p) { return p.severity == Problem::Severity::Error; });
}

} // namespace data
