#include "bank/quality.h"

#include "data/schema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace bank {

namespace {

using data::Cdd;
using data::ConstRows;
using data::FileId;
using data::Problem;
using data::Qdsmd;
using data::Qpsd;
using data::TextField;
using data::Vcmd;
using data::Vrmd;
using data::Vsmd;
using Severity = data::Problem::Severity;

std::string placeOf(FileId id, int record, int field) {
  std::string place = data::storeName(id);
  if (record > 0)
    place += ", record " + std::to_string(record);
  if (field > 0) {
    place += ", field " + std::to_string(field) + " (" +
             data::layoutOf(id).fields[static_cast<std::size_t>(field - 1)].name + ")";
  }
  return place;
}

/// Lower-case words of a text (letters, digits and apostrophes), as a candidate reads them.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '\'') {
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty())
    words.push_back(std::move(word));
  return words;
}

/// The level of each record of bank S; Reading Comprehension takes its passage's level.
template <class S> std::vector<int> levelsOf(const data::StoreTables& store) {
  const ConstRows<S> table = store.rows<S>();
  std::vector<int> levels(static_cast<std::size_t>(table.next()), 0);
  if constexpr (requires { S::level; }) {
    for (int r = 1; r < table.next(); ++r)
      levels[static_cast<std::size_t>(r)] = table[r].get(S::level);
  } else {
    const ConstRows<Cdd> passages = store.rows<Cdd>();
    std::unordered_map<int, int> levelOfPassage;
    for (int r = 1; r < passages.next(); ++r)
      levelOfPassage.emplace(passages[r].get(Cdd::number), passages[r].get(Cdd::level));
    for (int r = 1; r < table.next(); ++r) {
      auto found = levelOfPassage.find(table[r].get(S::passage));
      levels[static_cast<std::size_t>(r)] = found == levelOfPassage.end() ? 0 : found->second;
    }
  }
  return levels;
}

class QualityChecker {
public:
  explicit QualityChecker(const data::StoreTables& store) : store_(store) {}

  std::vector<Problem> run() {
    checkBank<Qpsd>("Problem Solving", Qpsd::question, {});
    checkBank<Qdsmd>("Data Sufficiency", Qdsmd::question, {Qdsmd::statement1, Qdsmd::statement2});
    checkBank<Vsmd>("Sentence Correction", Vsmd::sentence, {});
    checkBank<Vrmd>("Critical Reasoning", Vrmd::question,
                    {Vrmd::statementI, Vrmd::statementII, Vrmd::statementIII});
    checkBank<Vcmd>("Reading Comprehension", Vcmd::question, {});
    checkStatements();
    checkFigureLabels<Qpsd>({Qpsd::question});
    checkFigureLabels<Qdsmd>({Qdsmd::question, Qdsmd::statement1, Qdsmd::statement2});
    return std::move(problems_);
  }

private:
  void add(Severity severity, FileId id, int record, int field, std::string message) {
    problems_.push_back({severity, placeOf(id, record, field), std::move(message)});
  }

  /// `question` holds the question text (the sentence of Sentence Correction), `statements`
  /// what the question says besides it. A bank without options of its own (Data Sufficiency,
  /// whose five answers are the program's) has no length cues.
  template <class S>
  void checkBank(const char* typeName, TextField<S> question,
                 const std::vector<TextField<S>>& statements) {
    if constexpr (requires { S::options; })
      checkLengthCues<S>(typeName);
    checkNearDuplicates<S>(typeName, question, statements);
  }

  /// A key that is the one longest (or shortest) option of its item far more often than a
  /// fifth of the time lets a candidate score by length alone; checked by characters and by
  /// words, at every level, since a cue can hide at one level of a type that is sound overall.
  template <class S> void checkLengthCues(const char* typeName) {
    const ConstRows<S> table = store_.rows<S>();
    const std::vector<int> levels = levelsOf<S>(store_);

    struct Tally {
      int items = 0;
      int longest[2] = {0, 0}; // by characters, by words
      int shortest[2] = {0, 0};
    };
    std::array<Tally, 6> tally{};
    for (int r = 1; r < table.next(); ++r) {
      const int level = levels[static_cast<std::size_t>(r)];
      const int answer = table[r].get(S::answer);
      if (level < 1 || level > 5 || answer < 1 || answer > 5)
        continue; // the soundness checks report these
      Tally& t = tally[static_cast<std::size_t>(level)];
      ++t.items;
      for (int measure = 0; measure < 2; ++measure) {
        std::array<std::size_t, 5> length{};
        for (std::size_t i = 0; i < 5; ++i) {
          const std::string& option = table[r].get(S::options[i]);
          length[i] = measure == 0 ? option.size() : wordsOf(option).size();
        }
        const auto key = static_cast<std::size_t>(answer - 1);
        bool longest = true;
        bool shortest = true;
        for (std::size_t i = 0; i < 5; ++i) {
          if (i == key)
            continue;
          longest = longest && length[key] > length[i];
          shortest = shortest && length[key] < length[i];
        }
        t.longest[measure] += longest ? 1 : 0;
        t.shortest[measure] += shortest ? 1 : 0;
      }
    }
    int levelField = 0; // a passage question's level is its passage's
    if constexpr (requires { S::level; })
      levelField = S::level.number;
    for (int level = 1; level <= 5; ++level) {
      const Tally& t = tally[static_cast<std::size_t>(level)];
      if (t.items < kLengthCueMinItems)
        continue;
      for (int measure = 0; measure < 2; ++measure) {
        const char* by = measure == 0 ? "characters" : "words";
        for (auto [count, what] : {std::pair{t.longest[measure], "longest"},
                                   std::pair{t.shortest[measure], "shortest"}}) {
          if (count > kLengthCueLimit * t.items) {
            add(Severity::Warning, S::kFile, 0, levelField,
                std::string(typeName) + ", level " + std::to_string(level) +
                    ": the right answer is the " + what + " option (by " + by + ") in " +
                    std::to_string(count) + " of " + std::to_string(t.items) + " questions (" +
                    std::to_string(count * 100 / t.items) +
                    "%); a candidate who picks by length scores without the skill (at most " +
                    std::to_string(static_cast<int>(kLengthCueLimit * 100)) + "%)");
          }
        }
      }
    }
  }

  /// Both statements are what a Data Sufficiency item asks about; without one its fixed
  /// answers have no meaning. The layout without statement fields carries them in the question.
  void checkStatements() {
    const ConstRows<Qdsmd> table = store_.rows<Qdsmd>();
    const std::array<TextField<Qdsmd>, 2> statements = {Qdsmd::statement1, Qdsmd::statement2};
    const std::array<const char*, 2> marks = {"(1)", "(2)"};
    for (int r = 1; r < table.next(); ++r) {
      const std::string& text = table[r].get(Qdsmd::question);
      for (std::size_t i = 0; i < 2; ++i) {
        const std::string& statement = table[r].get(statements[i]);
        const bool given = statement.find_first_not_of(" \t\r\n") != std::string::npos ||
                           text.find(marks[i]) != std::string::npos;
        if (!given) {
          add(Severity::Error, FileId::qdsmd, r, statements[i].number,
              std::string("Data Sufficiency: statement ") + marks[i] +
                  " is missing; give it in its field, or in the question text as " + marks[i]);
        }
      }
    }
  }

  /// Labels drawn by each fixed figure (1 circle with centre o; 2 the same with x on the
  /// circle; 3 rectangle abcd; 4 right triangle abc; 5 rectangle abcd with its diagonals).
  static std::string_view labelsOf(int figure) {
    switch (figure) {
    case 1:
      return "o";
    case 2:
      return "ox";
    case 3:
    case 5:
      return "abcd";
    case 4:
      return "abc";
    default:
      return "";
    }
  }

  /// Points and segments are named by lower-case letters: after a word such as "point" or
  /// "triangle", or as a two- to four-letter name set equal to something ("ae = 4"). Any letter
  /// of such a name that the figure does not draw sends the candidate looking for a point that
  /// is not there.
  template <class S> void checkFigureLabels(const std::vector<TextField<S>>& fields) {
    const ConstRows<S> table = store_.rows<S>();
    for (int r = 1; r < table.next(); ++r) {
      const int figure = table[r].get(S::figure);
      const std::string_view drawn = labelsOf(figure);
      if (drawn.empty())
        continue;
      for (const TextField<S> field : fields) {
        std::set<std::string> missing;
        for (const std::string& label : labelsNamedIn(table[r].get(field))) {
          if (label.find_first_not_of(drawn) != std::string::npos)
            missing.insert(label);
        }
        for (const std::string& label : missing) {
          add(Severity::Error, S::kFile, r, field.number,
              "names \"" + label + "\", but figure " + std::to_string(figure) +
                  " draws only the labels " + spaced(drawn) +
                  "; use only what the figure shows and give the rest in words");
        }
      }
    }
  }

  static std::string spaced(std::string_view letters) {
    std::string out;
    for (char c : letters) {
      if (!out.empty())
        out += ' ';
      out += c;
    }
    return out;
  }

  static std::vector<std::string> labelsNamedIn(std::string_view text) {
    static const std::set<std::string_view> kIntroducers = {
        "point",     "points",   "vertex",       "vertices", "centre",     "center",   "corner",
        "corners",   "angle",    "angles",       "side",     "sides",      "segment",  "segments",
        "line",      "lines",    "chord",        "chords",   "arc",        "diagonal", "diagonals",
        "radius",    "diameter", "leg",          "legs",     "hypotenuse", "triangle", "triangles",
        "rectangle", "square",   "quadrilateral"};
    static const std::set<std::string_view> kCommonWords = {
        "an",   "as",   "at",   "be",   "by",    "do",   "if",   "in",   "is",   "it",   "no",
        "of",   "on",   "or",   "so",   "to",    "up",   "we",   "and",  "are",  "but",  "can",
        "for",  "has",  "its",  "not",  "the",   "was",  "all",  "any",  "one",  "two",  "six",
        "ten",  "has",  "lies", "meet", "meets", "with", "from", "that", "this", "then", "than",
        "each", "area", "side", "what", "when",  "also", "both", "into", "onto", "have", "must",
        "will", "does", "more", "less", "half",  "same", "down", "long", "from", "cm",   "km",
        "mm",   "leg",  "legs", "pi",   "sq",    "units"};
    struct Token {
      std::string word;
      std::size_t end;
    };
    std::vector<Token> tokens;
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : ' ';
      // Numbers are words of their own, so "side 5 m" names no point m.
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word += c;
      } else if (!word.empty()) {
        tokens.push_back({std::move(word), i});
        word.clear();
      }
    }
    auto isName = [&](const std::string& w) {
      return w.size() <= 4 &&
             std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
             !kCommonWords.contains(w);
    };
    std::vector<std::string> labels;
    bool inList = false; // "points a, b and e"
    for (std::size_t t = 0; t < tokens.size(); ++t) {
      const std::string& w = tokens[t].word;
      std::string before = t > 0 ? tokens[t - 1].word : std::string();
      std::transform(before.begin(), before.end(), before.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const bool introduced =
          kIntroducers.contains(before) || (inList && (before == "and" || before == "or"));
      std::size_t next = tokens[t].end;
      while (next < text.size() && text[next] == ' ')
        ++next;
      const bool equated = w.size() >= 2 && next < text.size() &&
                           (text[next] == '=' || text[next] == '<' || text[next] == '>');
      if ((introduced || equated) && isName(w)) {
        labels.push_back(w);
        inList = true;
      } else if (w != "and" && w != "or") {
        inList = introduced && isName(w);
      }
    }
    return labels;
  }

  /// Items of one type that share most of their words are one item written twice: a candidate
  /// meets the second as a repeat. Words are compared as sets, over the question, its statements
  /// and its options; a pair is found through the rarest words of each text, so a large bank
  /// is checked without comparing every pair.
  template <class S>
  void checkNearDuplicates(const char* typeName, TextField<S> question,
                           const std::vector<TextField<S>>& statements) {
    const ConstRows<S> table = store_.rows<S>();
    std::vector<TextField<S>> textFields = {question};
    textFields.insert(textFields.end(), statements.begin(), statements.end());
    if constexpr (requires { S::options; })
      textFields.insert(textFields.end(), S::options.begin(), S::options.end());

    const auto count = static_cast<std::size_t>(std::max(0, table.next() - 1));
    std::vector<std::vector<std::string>> sets(count);
    std::unordered_map<std::string, int> frequency;
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<std::string> words;
      for (const TextField<S> f : textFields) {
        std::vector<std::string> w = wordsOf(table[static_cast<int>(i) + 1].get(f));
        words.insert(words.end(), w.begin(), w.end());
      }
      std::sort(words.begin(), words.end());
      words.erase(std::unique(words.begin(), words.end()), words.end());
      for (const std::string& w : words)
        ++frequency[w];
      sets[i] = std::move(words);
    }
    // Rarest first, so the prefixes that must overlap hold few common words.
    for (auto& words : sets) {
      std::sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        return std::pair{frequency[a], std::string_view(a)} <
               std::pair{frequency[b], std::string_view(b)};
      });
    }
    std::unordered_map<std::string, std::vector<std::size_t>> index;
    for (std::size_t i = 0; i < count; ++i) {
      const std::vector<std::string>& a = sets[i];
      if (a.empty())
        continue;
      // Sharing more than 80% of the larger set means sharing more than 80% of each, so
      // some word of this prefix is shared.
      const std::size_t keep =
          a.size() - static_cast<std::size_t>(kNearDuplicateShare * static_cast<double>(a.size()));
      std::set<std::size_t> candidates;
      for (std::size_t k = 0; k < keep && k < a.size(); ++k) {
        auto found = index.find(a[k]);
        if (found != index.end())
          candidates.insert(found->second.begin(), found->second.end());
      }
      for (std::size_t j : candidates) {
        if (share(a, sets[j]) > kNearDuplicateShare) {
          const int r = static_cast<int>(i) + 1;
          add(Severity::Warning, S::kFile, r, question.number,
              std::string(typeName) + ": question " + table[r].get(S::id) + " shares over " +
                  std::to_string(static_cast<int>(kNearDuplicateShare * 100)) +
                  "% of its words with " + table[static_cast<int>(j) + 1].get(S::id) +
                  "; make the two items distinct");
        }
      }
      for (std::size_t k = 0; k < keep && k < a.size(); ++k)
        index[a[k]].push_back(i);
    }
  }

  static double share(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::set<std::string_view> inA(a.begin(), a.end());
    std::size_t common = 0;
    for (const std::string& w : b)
      common += inA.contains(w) ? 1 : 0;
    return static_cast<double>(common) / static_cast<double>(std::max(a.size(), b.size()));
  }

  const data::StoreTables& store_;
  std::vector<Problem> problems_;
};

} // namespace

std::vector<data::Problem> checkQuality(const data::StoreTables& store) {
  return QualityChecker(store).run();
}

} // namespace bank
