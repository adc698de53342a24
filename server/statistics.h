// Distributions of the stored scores: how many candidates had each value of each measure
// (scaled score, section marks, correct answers per question type), and what the comparison
// page reads from them: counts, mean, percentile rank, histogram bins.
//
// A distribution is a count per value, never a list of scores, so the comparison costs the
// same however many candidates are stored.
#pragma once

#include "server/query.h"

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace server {

/// What the comparison sets side by side.
enum class Measure { Total, Verbal, Quant, SC, RC, CR, PS, DS };
inline constexpr std::array<Measure, 8> kMeasures = {
    Measure::Total, Measure::Verbal, Measure::Quant, Measure::SC,
    Measure::RC,    Measure::CR,     Measure::PS,    Measure::DS};

/// The name a measure is stored under ("total", "verbal", ..., "ds").
std::string_view measureKey(Measure m);
/// The measure stored under `key`; false when there is none.
bool measureFromKey(std::string_view key, Measure& m);
/// The measure's value in a score line.
std::int32_t valueOf(const ScoreLine& line, Measure m);

/// One bar of a histogram: values from `from` up to (not including) `to`.
struct Bin {
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int64_t count = 0;
  bool operator==(const Bin&) const = default;
};

/// How many candidates had each value.
class Distribution {
public:
  void add(std::int32_t value, std::int64_t candidates = 1);
  /// Takes one candidate with `value` away, when there is one.
  void removeOne(std::int32_t value);
  std::int64_t count() const { return count_; }
  /// The mean value; 0 when empty.
  double mean() const;
  /// Percent of candidates below `value`, counting those with exactly `value` half (so the
  /// middle of a tie): 0 to 100; 0 when empty.
  double percentileRank(std::int32_t value) const;
  /// Counts in bins of `width` from `from`, up to the bin holding `to` (at least one bin).
  /// Values below `from` go in the first bin and above `to` in the last.
  std::vector<Bin> bins(std::int32_t from, std::int32_t to, std::int32_t width) const;
  std::int32_t lowest() const;
  std::int32_t highest() const;
  const std::map<std::int32_t, std::int64_t>& counts() const { return counts_; }

private:
  std::map<std::int32_t, std::int64_t> counts_;
  std::int64_t count_ = 0;
};

/// One distribution per measure, all over the same candidates.
struct Distributions {
  std::array<Distribution, kMeasures.size()> of;

  Distribution& operator[](Measure m) { return of[static_cast<std::size_t>(m)]; }
  const Distribution& operator[](Measure m) const { return of[static_cast<std::size_t>(m)]; }
  /// Adds one candidate's line to every measure.
  void add(const ScoreLine& line);
  /// Takes the candidate of `line` away (once), when every measure holds its values: what is
  /// left are the others a candidate whose score is stored is compared with.
  void removeOne(const ScoreLine& line);
  /// Candidates counted (those of the scaled score).
  std::int64_t candidates() const { return (*this)[Measure::Total].count(); }
};

} // namespace server
