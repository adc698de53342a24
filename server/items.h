// Item statistics for bank authors (GET /api/items): per question code, how many answered it,
// the share right, the time taken, the share of each option chosen and the level it was asked
// at, overall and for the weaker, middle and stronger third of the answers.
//
// The storage keeps counts per (code, level, key, option chosen, ability band) and per (code,
// seconds), updated with each upload, so the statistics read a few rows per question however
// many answers are stored. A candidate's ability is read from the upload itself: the mean
// level of the questions answered right, a wrong answer counting 0, in quarter-level bands.
// An adaptive test asks a strong candidate harder questions, so this sets strong candidates
// apart where the plain share right (near the same for everyone) would not.
#pragma once

#include "server/query.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

/// Ability bands 0 .. kAbilityBands - 1 (a quarter level each).
inline constexpr int kAbilityBands = 21;
/// Options 0 (none chosen) to 5 ("E").
inline constexpr int kOptionCount = 6;

/// The ability band of the candidate who sent `answers`: 4 x (sum of the levels of the right
/// answers) / (number of answers), whole-number division, at most kAbilityBands - 1. The same
/// formula is written in SQL where the storage fills its counts from stored answers.
int abilityBand(const std::vector<Answer>& answers);

/// Answers of one code with one level, key, chosen option and band, and their total seconds.
struct ItemCount {
  std::string code;
  std::int32_t level = 0;
  std::int32_t correct = 0;
  std::int32_t chosen = 0;
  std::int32_t band = 0;
  std::int64_t answers = 0;
  std::int64_t seconds = 0;
  bool operator==(const ItemCount&) const = default;
};

/// Answers of one code that took exactly `seconds`.
struct ItemSeconds {
  std::string code;
  std::int32_t seconds = 0;
  std::int64_t answers = 0;
  bool operator==(const ItemSeconds&) const = default;
};

/// The counts one upload adds: its answers after the first `repeated` (those repeat an earlier
/// upload), each in the upload's ability band; sorted by key and merged, so every storage
/// updates rows in one order (two uploads stored at once never wait on each other in a ring).
std::vector<ItemCount> itemCountsOf(const std::vector<Answer>& answers, std::size_t repeated);
std::vector<ItemSeconds> itemSecondsOf(const std::vector<Answer>& answers, std::size_t repeated);

/// What the storage hands over for the statistics: the counts of the codes with at least the
/// minimum number of answers, and the answers per band over every code.
struct ItemTotals {
  std::vector<ItemCount> counts;
  std::vector<ItemSeconds> seconds;
  std::array<std::int64_t, kAbilityBands> answersByBand{};
};

/// One ability group's answers to an item.
struct GroupAnswers {
  std::int64_t responses = 0;
  std::int64_t right = 0;
  std::array<std::int64_t, kOptionCount> chosen{};
};

inline constexpr std::array<const char*, 3> kGroupNames = {"low", "middle", "high"};

struct ItemStatistics {
  std::string code;
  std::string type;       ///< the code's first character, the program's type code
  std::int32_t level = 0; ///< the level most answers were asked at
  std::int32_t key = 0;   ///< the right option most answers were scored against
  std::vector<std::pair<std::int32_t, std::int64_t>> levels; ///< answers per level asked
  std::int64_t responses = 0;
  std::int64_t right = 0;
  double medianSeconds = 0;
  double meanSeconds = 0;
  std::array<std::int64_t, kOptionCount> chosen{};
  std::array<GroupAnswers, kGroupNames.size()> groups{};
};

/// The group (0 low, 1 middle, 2 high) of each band: the thirds of all counted answers by
/// band, a band going where its middle answer falls.
std::array<int, kAbilityBands> groupsOfBands(const std::array<std::int64_t, kAbilityBands>& n);

/// The statistics of every code in `totals`, in code order.
std::vector<ItemStatistics> itemStatistics(const ItemTotals& totals);

/// The statistics as JSON (see the server's README section) and as CSV with one line per code.
/// Which uploads the statistics count, said in the JSON and the CSV: an upload proves nothing
/// of who sent it, so a reader must know that a forged one counts like any other.
inline constexpr const char* kItemsCountNote =
    "every upload this server has stored, from anyone who reached its upload address; an "
    "upload carries no proof of who sent it, so forged uploads count like real ones";

std::string itemsJson(const std::vector<ItemStatistics>& items, std::int64_t minResponses);
std::string itemsCsv(const std::vector<ItemStatistics>& items);

} // namespace server
