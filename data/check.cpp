#include "data/check.h"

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

/// Where the fields of one question bank sit. 0 means the bank has no such field.
struct BankFields {
  FileId id;
  char letter;
  const char* typeName;
  int idField;
  int levelField;
  int answerField;
  int figureField;
  std::array<int, 5> optionFields;
  int explanationField;
};

constexpr std::array<BankFields, 5> kBanks = {{
    {FileId::qdsmd, 'D', "Data Sufficiency", 2, 4, 5, 10, {0, 0, 0, 0, 0}, 9},
    {FileId::qpsd, 'P', "Problem Solving", 1, 8, 9, 10, {3, 4, 5, 6, 7}, 12},
    {FileId::vrmd, 'R', "Critical Reasoning", 1, 8, 9, 0, {3, 4, 5, 6, 7}, 10},
    {FileId::vsmd, 'S', "Sentence Correction", 1, 9, 10, 0, {3, 5, 6, 7, 8}, 12},
    {FileId::vcmd, 'C', "Reading Comprehension", 1, 0, 9, 0, {3, 4, 5, 6, 7}, 12},
}};

constexpr int kPassageNumber = 1;
constexpr int kPassageText = 2;
constexpr int kPassageCount = 3;
constexpr int kPassageLevel = 5;
constexpr int kQuestionPassage = 10;
constexpr int kPlanType = 2;
constexpr int kQuantPlanLength = 37;
constexpr int kVerbalPlanLength = 41;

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

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

std::string inQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.append(1, '"').append(printableBytes(s)).append(1, '"');
  return out;
}

std::string letter(int option) {
  return std::string(1, static_cast<char>('A' + option - 1));
}

class Checker {
public:
  explicit Checker(const StoreTables& store) : store_(store) {}

  std::vector<Problem> run() {
    for (const BankFields& bank : kBanks) {
      checkBank(bank);
    }
    checkPassages();
    checkPlan(FileId::qt1d, "PD", kQuantPlanLength, "quantitative");
    checkPlan(FileId::t1, "CSR", kVerbalPlanLength, "verbal");
    checkPassageGroups();
    checkPlanAgainstBanks();
    checkHistory();
    if (store_.of(FileId::tsgd).empty()) {
      add(Severity::Error, FileId::tsgd, 0, 0,
          "holds no tests; the series needs at least one test record");
    }
    std::stable_sort(problems_.begin(), problems_.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.fileIndex, a.record, a.field) < std::tie(b.fileIndex, b.record, b.field);
    });
    std::vector<Problem> out;
    out.reserve(problems_.size());
    for (Entry& e : problems_) {
      out.push_back(std::move(e.problem));
    }
    return out;
  }

private:
  struct Entry {
    std::size_t fileIndex;
    int record;
    int field;
    Problem problem;
  };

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
    std::size_t fileIndex = static_cast<std::size_t>(
        std::find(kCopyOrder.begin(), kCopyOrder.end(), id) - kCopyOrder.begin());
    problems_.push_back(
        {fileIndex, record, field, Problem{severity, std::move(place), std::move(message)}});
  }

  void checkRange(FileId id, int record, int field, int value, int low, int high,
                  const char* what) {
    if (value < low || value > high) {
      add(Severity::Error, id, record, field,
          std::string(what) + " is " + std::to_string(value) + "; it must be " +
              std::to_string(low) + " to " + std::to_string(high));
    }
  }

  void checkBank(const BankFields& bank) {
    const Table& table = store_.of(bank.id);
    // Every id once, whatever the size of the bank: a hash set, not a tree.
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(static_cast<std::size_t>(table.size()));
    std::array<int, 6> levelCount{};
    std::array<int, 6> answerCount{};
    for (int r = 1; r < table.next(); ++r) {
      const Record& rec = table[r];
      const std::string& id = rec.text(bank.idField);
      if (id.empty() || id.front() != bank.letter) {
        add(Severity::Error, bank.id, r, bank.idField,
            "question id " + inQuotes(id) + " does not start with " + std::string(1, bank.letter) +
                " (" + bank.typeName + ")");
      }
      if (auto [it, fresh] = seen.emplace(id, r); !fresh) {
        add(Severity::Error, bank.id, r, bank.idField,
            "question id " + inQuotes(id) + " is already used by record " +
                std::to_string(it->second) + "; ids must be unique in a bank");
      }
      if (bank.levelField != 0) {
        int level = rec.i32(bank.levelField);
        checkRange(bank.id, r, bank.levelField, level, 1, 5, "the level");
        if (level >= 1 && level <= 5) {
          ++levelCount[static_cast<std::size_t>(level)];
        }
      }
      int answer = rec.i32(bank.answerField);
      checkRange(bank.id, r, bank.answerField, answer, 1, 5, "the correct option");
      if (answer >= 1 && answer <= 5) {
        ++answerCount[static_cast<std::size_t>(answer)];
      }
      if (bank.figureField != 0) {
        checkRange(bank.id, r, bank.figureField, rec.i32(bank.figureField), 0, 5,
                   "the figure number");
      }
      checkOptions(bank, r, rec);
      if (trimmed(rec.text(bank.explanationField)).empty()) {
        add(Severity::Error, bank.id, r, bank.explanationField, "the explanation is empty");
      }
    }
    if (bank.levelField != 0 && !table.empty()) {
      for (int level = 1; level <= 5; ++level) {
        if (levelCount[static_cast<std::size_t>(level)] == 0) {
          add(Severity::Warning, bank.id, 0, bank.levelField,
              "no question of level " + std::to_string(level) +
                  "; candidates at that level get questions of other levels");
        }
      }
    }
    checkAnswerSpread(bank, table.size(), answerCount);
  }

  void checkOptions(const BankFields& bank, int r, const Record& rec) {
    if (bank.optionFields[0] == 0) {
      return;
    }
    for (int i = 0; i < 5; ++i) {
      int field = bank.optionFields[static_cast<std::size_t>(i)];
      std::string_view text = trimmed(rec.text(field));
      if (text.empty()) {
        add(Severity::Error, bank.id, r, field,
            "the text of option " + letter(i + 1) + " is empty");
        continue;
      }
      for (int j = 0; j < i; ++j) {
        if (trimmed(rec.text(bank.optionFields[static_cast<std::size_t>(j)])) == text) {
          add(Severity::Warning, bank.id, r, field,
              "options " + letter(j + 1) + " and " + letter(i + 1) + " are identical");
          break;
        }
      }
    }
  }

  /// A letter that is right far more or far less often than a fifth of the time lets a
  /// candidate score by guessing.
  void checkAnswerSpread(const BankFields& bank, int items, const std::array<int, 6>& count) {
    constexpr int kMinItems = 10;
    if (items < kMinItems) {
      return;
    }
    for (int option = 1; option <= 5; ++option) {
      int n = count[static_cast<std::size_t>(option)];
      // Outside 10% .. 30% of the bank's items, in whole numbers.
      if (n * 10 < items || n * 10 > items * 3) {
        add(Severity::Warning, bank.id, 0, bank.answerField,
            "answer " + letter(option) + " is correct in " + std::to_string(n) + " of " +
                std::to_string(items) + " questions (" + std::to_string(n * 100 / items) +
                "%); each letter should be right about a fifth of the time");
      }
    }
  }

  void checkPassages() {
    const Table& passages = store_.of(FileId::cdd);
    const Table& questions = store_.of(FileId::vcmd);

    // Where each passage's questions sit in vcmd.
    std::map<int, std::vector<int>> questionsOf;
    for (int r = 1; r < questions.next(); ++r) {
      questionsOf[questions[r].i32(kQuestionPassage)].push_back(r);
    }
    std::map<int, int> firstRecordOf;
    for (int r = 1; r < passages.next(); ++r) {
      const Record& p = passages[r];
      int number = p.i32(kPassageNumber);
      if (auto [it, fresh] = firstRecordOf.emplace(number, r); !fresh) {
        add(Severity::Error, FileId::cdd, r, kPassageNumber,
            "passage number " + std::to_string(number) + " is already used by record " +
                std::to_string(it->second));
      }
      if (trimmed(p.text(kPassageText)).empty()) {
        add(Severity::Error, FileId::cdd, r, kPassageText, "the passage text is empty");
      }
      int declared = p.i32(kPassageCount);
      auto found = questionsOf.find(number);
      int actual = found == questionsOf.end() ? 0 : static_cast<int>(found->second.size());
      if (declared != actual) {
        add(Severity::Error, FileId::cdd, r, kPassageCount,
            "passage " + std::to_string(number) + " declares " + std::to_string(declared) +
                " questions but " + storeName(FileId::vcmd) + " holds " + std::to_string(actual));
      }
      if (actual < 2) {
        add(Severity::Error, FileId::cdd, r, kPassageCount,
            "passage " + std::to_string(number) + " has " + std::to_string(actual) +
                " question(s); a passage needs at least two");
      }
      checkRange(FileId::cdd, r, kPassageLevel, p.i32(kPassageLevel), 1, 5, "the level");
    }

    std::array<int, 6> levelCount{};
    for (int r = 1; r < passages.next(); ++r) {
      int level = passages[r].i32(kPassageLevel);
      if (level >= 1 && level <= 5) {
        ++levelCount[static_cast<std::size_t>(level)];
      }
    }
    if (!passages.empty()) {
      for (int level = 1; level <= 5; ++level) {
        if (levelCount[static_cast<std::size_t>(level)] == 0) {
          add(Severity::Warning, FileId::cdd, 0, kPassageLevel,
              "no passage of level " + std::to_string(level) +
                  "; candidates at that level get passages of other levels");
        }
      }
    }

    for (const auto& [number, records] : questionsOf) {
      if (!firstRecordOf.contains(number)) {
        for (int r : records) {
          add(Severity::Error, FileId::vcmd, r, kQuestionPassage,
              "passage " + std::to_string(number) + " does not exist in " + storeName(FileId::cdd));
        }
        continue;
      }
      // The section takes a passage's later questions as the records that follow its first.
      for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i] != records[i - 1] + 1) {
          add(Severity::Error, FileId::vcmd, records[i], kQuestionPassage,
              "this question of passage " + std::to_string(number) +
                  " does not follow the passage's previous question (record " +
                  std::to_string(records[i - 1]) + "); a passage's questions must be consecutive");
        }
      }
    }
  }

  void checkPlan(FileId id, std::string_view codes, int expectedLength, const char* section) {
    const Table& plan = store_.of(id);
    for (int r = 1; r < plan.next(); ++r) {
      const std::string& raw = plan[r].text(kPlanType);
      std::string code = upper(trimmed(raw));
      if (code.size() != 1 || codes.find(code[0]) == std::string_view::npos) {
        std::string list;
        for (char c : codes) {
          list += list.empty() ? "" : ", ";
          list += c;
        }
        add(Severity::Error, id, r, kPlanType,
            "unknown question type " + inQuotes(raw) + "; the " + section + " plan holds " + list);
      } else if (id == FileId::t1 && (code == "C" || code == "S") && raw != code) {
        // The verbal section records answers and counts passage groups only for an exact
        // "C" or "S".
        add(Severity::Error, id, r, kPlanType,
            "question type " + inQuotes(raw) + " must be written exactly " + inQuotes(code));
      }
    }
    if (plan.size() != expectedLength) {
      add(Severity::Warning, id, 0, 0,
          "the " + std::string(section) + " plan has " + std::to_string(plan.size()) +
              " questions; a full section has " + std::to_string(expectedLength));
    }
  }

  /// Each run of "C" entries needs its own unused passage of exactly that many questions, or
  /// the section searches for one forever.
  void checkPassageGroups() {
    const Table& plan = store_.of(FileId::t1);
    std::map<int, int> passagesOfLength;
    const Table& passages = store_.of(FileId::cdd);
    for (int r = 1; r < passages.next(); ++r) {
      ++passagesOfLength[passages[r].i32(kPassageCount)];
    }
    std::map<int, int> runsOfLength;
    for (int r = 1; r < plan.next();) {
      if (plan[r].text(kPlanType) != "C") {
        ++r;
        continue;
      }
      int start = r;
      while (r < plan.next() && plan[r].text(kPlanType) == "C") {
        ++r;
      }
      int length = r - start;
      int used = ++runsOfLength[length];
      int available = passagesOfLength[length];
      if (used > available) {
        add(Severity::Error, FileId::t1, start, kPlanType,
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
    auto countInPlan = [&](FileId plan, char code) {
      int n = 0;
      const Table& t = store_.of(plan);
      for (int r = 1; r < t.next(); ++r) {
        std::string c = upper(trimmed(t[r].text(kPlanType)));
        n += c.size() == 1 && c[0] == code ? 1 : 0;
      }
      return n;
    };
    for (const BankFields& bank : kBanks) {
      FileId plan = bank.letter == 'P' || bank.letter == 'D' ? FileId::qt1d : FileId::t1;
      int needed = countInPlan(plan, bank.letter);
      int held = store_.of(bank.id).size();
      if (held < needed) {
        add(Severity::Error, bank.id, 0, 0,
            "the plan asks for " + std::to_string(needed) + " " + bank.typeName +
                " questions but the bank holds only " + std::to_string(held));
      }
    }
  }

  /// The history files feed 16-bit counters (test numbers, marks and their sums per test): a
  /// value past that range would stop the summary, so it is reported here with its place.
  void checkHistory() {
    constexpr int kMax16 = 32767;
    for (auto [id, testField] :
         {std::pair{FileId::uspd, 2}, std::pair{FileId::tdd, 1}, std::pair{FileId::tsgd, 1}}) {
      const Table& t = store_.of(id);
      for (int r = 1; r < t.next(); ++r) {
        checkRange(id, r, testField, t[r].i32(testField), 1, kMax16, "the test number");
      }
    }
    constexpr int kMarks = 4;
    const Table& results = store_.of(FileId::tdd);
    auto inRange = [](std::int32_t marks) { return marks >= 0 && marks <= kMax16; };
    for (int r = 1; r < results.next(); ++r) {
      const std::int32_t marks = results[r].i32(kMarks);
      checkRange(FileId::tdd, r, kMarks, marks, 0, kMax16, "the marks");
      // The summary adds up the records two by two, in file order.
      if (r % 2 != 0) {
        continue;
      }
      const std::int32_t before = results[r - 1].i32(kMarks);
      if (inRange(marks) && inRange(before) && marks + before > kMax16) {
        add(Severity::Error, FileId::tdd, r, kMarks,
            "the marks of this record and the one before add up to " +
                std::to_string(marks + before) + "; a test's marks must add up to at most " +
                std::to_string(kMax16));
      }
    }
  }

  const StoreTables& store_;
  std::vector<Entry> problems_;
};

} // namespace

std::vector<Problem> checkStore(const StoreTables& store) {
  return Checker(store).run();
}

bool hasErrors(const std::vector<Problem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const Problem& p) { return p.severity == Problem::Severity::Error; });
}

} // namespace data
