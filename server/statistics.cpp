/*
 * Names each measure for storage, reads its field from a score line, and keeps per-value candidate
 * counts in an ordered map with a running total. The Distribution queries walk that map in value
 * order: the mean weights each value by its count, the percentile rank adds the counts below and
 * half of those equal, and bins buckets values into bars of fixed width. Distributions holds one
 * Distribution per measure, indexed by the enum's position. Its add and removeOne apply one score
 * line to every measure, so all of them count the same candidates.
 */
#include "server/statistics.h"

#include <algorithm>

namespace server {

std::string_view measureKey(Measure m) {
  switch (m) {
  case Measure::Total:
    return "total";
  case Measure::Verbal:
    return "verbal";
  case Measure::Quant:
    return "quant";
  case Measure::SC:
    return "sc";
  case Measure::RC:
    return "rc";
  case Measure::CR:
    return "cr";
  case Measure::PS:
    return "ps";
  case Measure::DS:
    return "ds";
  }
  // Reached only when m holds a value outside the listed enumerators.
  return "";
}

// A linear search over kMeasures; m is left untouched when no key matches.
bool measureFromKey(std::string_view key, Measure& m) {
  for (const Measure candidate : kMeasures) {
    if (measureKey(candidate) == key) {
      m = candidate;
      return true;
    }
  }
  return false;
}

std::int32_t valueOf(const ScoreLine& line, Measure m) {
  switch (m) {
  case Measure::Total:
    return line.total;
  case Measure::Verbal:
    return line.verbal;
  case Measure::Quant:
    return line.quant;
  case Measure::SC:
    return line.sc;
  case Measure::RC:
    return line.rc;
  case Measure::CR:
    return line.cr;
  case Measure::PS:
    return line.ps;
  case Measure::DS:
    return line.ds;
  }
  return 0;
}

void Distribution::add(std::int32_t value, std::int64_t candidates) {
  // Skipping zero or negative counts keeps every map entry positive, which lowest and highest rely
  // on when they read the first and last key.
  if (candidates <= 0)
    return;
  counts_[value] += candidates;
  count_ += candidates;
}

// For example, one 300 and three 500s give (300 + 1500) / 4 = 450.
double Distribution::mean() const {
  if (count_ == 0)
    return 0;
  double sum = 0;
  for (const auto& [value, n] : counts_)
    sum += static_cast<double>(value) * static_cast<double>(n);
  return sum / static_cast<double>(count_);
}

// The scan stops at the first key not below value, since the map is ordered. With {300:1, 400:1,
// 500:2, 600:1} and value 500: below 2, equal 2, so 100 × (2 + 1) / 5 = 60.
double Distribution::percentileRank(std::int32_t value) const {
  if (count_ == 0)
    return 0;
  std::int64_t below = 0;
  for (auto it = counts_.begin(); it != counts_.end() && it->first < value; ++it)
    below += it->second;
  const auto same = counts_.find(value);
  const std::int64_t equal = same == counts_.end() ? 0 : same->second;
  return 100.0 * (static_cast<double>(below) + 0.5 * static_cast<double>(equal)) /
         static_cast<double>(count_);
}

std::vector<Bin> Distribution::bins(std::int32_t from, std::int32_t to, std::int32_t width) const {
  // A width of at least 1 keeps the divisions below from dividing by zero.
  width = std::max(width, 1);
  // With from 200, to 905 and width 20 this gives 705 / 20 + 1 = 36 bars, the last 900 to 920.
  // When to is below from, it gives one bar.
  const std::int32_t n = std::max<std::int32_t>(1, (std::max(to, from) - from) / width + 1);
  std::vector<Bin> out(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    out[static_cast<std::size_t>(i)] = {from + i * width, from + (i + 1) * width, 0};
  for (const auto& [value, count] : counts_) {
    // A value of 905 lands in bar 35. A value of 150 gives -2, which is clamped to the first bar.
    const std::int32_t i = std::clamp((value - from) / width, 0, n - 1);
    out[static_cast<std::size_t>(value < from ? 0 : i)].count += count;
  }
  return out;
}

std::int32_t Distribution::lowest() const {
  // An empty distribution also returns 0, so check count() to tell it from a real 0.
  return counts_.empty() ? 0 : counts_.begin()->first;
}

std::int32_t Distribution::highest() const {
  return counts_.empty() ? 0 : counts_.rbegin()->first;
}

// An absent value changes nothing. An entry that reaches zero is erased so no zero counts remain.
void Distribution::removeOne(std::int32_t value) {
  const auto it = counts_.find(value);
  if (it == counts_.end())
    return;
  if (--it->second == 0)
    counts_.erase(it);
  --count_;
}

void Distributions::removeOne(const ScoreLine& line) {
  // Every measure is checked before any is changed. A line missing from one measure is therefore
  // removed from none, and the totals stay equal.
  for (const Measure m : kMeasures) {
    if ((*this)[m].counts().count(valueOf(line, m)) == 0)
      return;
  }
  for (const Measure m : kMeasures)
    (*this)[m].removeOne(valueOf(line, m));
}

void Distributions::add(const ScoreLine& line) {
  for (const Measure m : kMeasures)
    (*this)[m].add(valueOf(line, m));
}

} // namespace server
