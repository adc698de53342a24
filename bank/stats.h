// korvat-bank stats: reads the item statistics of a results server (GET /api/items, JSON) and
// lists the questions of a bank whose answers suggest a fault, with the evidence, the
// strongest first. It changes nothing.
//
// What it looks for, per question:
// - a level that looks wrong: the share right far from what questions of the same type and
//   level give to candidates of the same ability (the server splits the answers into thirds
//   by the candidate's ability, so an adaptive test's habit of asking strong candidates hard
//   questions does not hide it);
// - a distractor almost nobody chooses (below 5% of the wrong answers);
// - a possible wrong key: a distractor the strongest third chooses more often than the key;
// - a time far above its type's median (twice or more).
// Strength is in standard deviations (z) from what the question's peers give, so the kinds
// can be sorted together.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace bank {

/// A question of the bank: its code, type letter, level and key (1 to 5).
struct BankItem {
  std::string code;
  char type = '?';
  int level = 0;
  int key = 0;
};

/// Every question of the store tables (Reading Comprehension at its passage's level).
std::vector<BankItem> bankItems(const std::filesystem::path& storeOrSource);

/// One ability group's answers as the statistics give them (counts from shares).
struct GroupFigures {
  long long responses = 0;
  long long right = 0;
  std::array<long long, 6> chosen{}; ///< none, A..E
};

/// One question code of the statistics.
struct ItemFigures {
  std::string code;
  std::string type;
  int level = 0;
  int key = 0;
  long long responses = 0;
  long long right = 0;
  double medianSeconds = 0;
  double meanSeconds = 0;
  std::array<long long, 6> chosen{};
  std::array<GroupFigures, 3> groups{}; ///< low, middle, high
};

/// Reads /api/items JSON. Throws std::runtime_error saying what is wrong.
std::vector<ItemFigures> parseItemStatistics(const std::string& json);

/// The text of a file, or of an http:// or https:// address, asked for with `token` as its
/// bearer token when one is given. Throws std::runtime_error.
std::string fetchStatistics(const std::string& fileOrAddress, const std::string& token = {});

/// The bank authors' token: the first line of `file`. Throws std::runtime_error.
std::string readToken(const std::filesystem::path& file);

enum class SignKind { WrongKey, Level, UnusedDistractor, Slow };

/// One sign of a fault, with its evidence in words.
struct Sign {
  SignKind kind;
  double strength = 0; ///< standard deviations
  std::string text;
};

struct ItemReport {
  std::string code;
  std::string heading; ///< type, level, key, answers
  double strength = 0; ///< the strongest sign's
  std::vector<Sign> signs;
};

struct StatsOptions {
  long long minResponses = 30;     ///< questions answered less often are not judged
  std::filesystem::path tokenFile; ///< the bearer token the server's item statistics ask for
};

/// The questions with evidence of a fault, strongest first. `bank` gives the current level
/// and key of each question (a difference from what the answers were scored with is noted).
std::vector<ItemReport> judgeItems(const std::vector<ItemFigures>& items,
                                   const std::vector<BankItem>& bank, const StatsOptions& options);

/// The command: reads both, prints the report to `out`; returns the exit status (0, or 1
/// when either cannot be read).
int stats(const std::filesystem::path& storeOrSource, const std::string& statistics,
          const StatsOptions& options, std::ostream& out, std::ostream& err);

} // namespace bank
