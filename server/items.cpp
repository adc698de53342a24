/*
 * Turns the answer counts the storage keeps into per-question statistics, and writes them out as
 * JSON or CSV. On upload, itemCountsOf and itemSecondsOf fold an upload's new answers into sorted,
 * merged rows. One set is keyed by code, level, key, option and ability band, the other by code
 * and seconds. When statistics are asked for, itemStatistics takes the totals summed from those
 * rows and maps each of the 21 bands to a low, middle or high third with groupsOfBands. It then
 * gathers each code's responses, right answers, options, levels and mean and median seconds.
 * itemsJson and itemsCsv only format those ItemStatistics, with shares rounded to four decimals
 * and seconds to two.
 */
#include "server/items.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

namespace server {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by option number, 0 being no option chosen and 1 to 5 being A to E; both the JSON keys
// and the CSV column names take their text from here, in the order of the chosen arrays.
constexpr std::array<const char*, kOptionCount> kOptionNames = {"none", "A", "B", "C", "D", "E"};

// part / whole rounded to four decimals, e.g. 1 of 3 gives 0.3333; a whole of zero or less gives 0
// instead of dividing, so an item or group no one answered shows 0.
double share(std::int64_t part, std::int64_t whole) {
  if (whole <= 0)
    return 0;
  return std::round(10000.0 * static_cast<double>(part) / static_cast<double>(whole)) / 10000.0;
}

// Two decimals, e.g. 12.3456 seconds becomes 12.35.
double rounded(double value) {
  return std::round(value * 100.0) / 100.0;
}

/// The value of the highest count (the lowest value among equals).
template <class Map> std::int32_t mostCommon(const Map& counts) {
  std::int32_t best = 0;
  std::int64_t most = -1;
  for (const auto& [value, n] : counts) {
    // Strictly greater, so a later value with an equal count never replaces the earlier one; a
    // std::map iterates in key order, which is how the lowest value wins ties, and an empty map
    // gives 0.
    if (n > most) {
      best = value;
      most = n;
    }
  }
  return best;
}

// One share per option name, each against all `responses`; ordered_json keeps the keys in
// insertion order, none then A to E.
Json options(const std::array<std::int64_t, kOptionCount>& chosen, std::int64_t responses) {
  Json out = Json::object();
  for (int o = 0; o < kOptionCount; ++o)
    out[kOptionNames[static_cast<std::size_t>(o)]] =
        share(chosen[static_cast<std::size_t>(o)], responses);
  return out;
}

/// A CSV field: quoted when it holds a separator, a quote or a line break; a text a
/// spreadsheet would take for a formula gets a leading apostrophe, since codes come from
/// whoever sent an upload.
std::string csvField(const std::string& text) {
  // The apostrophe goes in before the quoting check, so =1,2 becomes "'=1,2", quoted because of
  // its comma.
  std::string value = text;
  if (!value.empty() && std::string_view("=+-@").find(value.front()) != std::string_view::npos)
    value.insert(value.begin(), '\'');
  if (value.find_first_of(",\"\r\n") == std::string::npos)
    return value;
  std::string out = "\"";
  for (const char c : value) {
    // A quote inside is doubled, e.g. a"b is written "a""b".
    if (c == '"')
      out += '"';
    out += c;
  }
  return out + "\"";
}

// Formats a double as the JSON library writes it, so the CSV shows the same numbers as the JSON,
// e.g. 0.5 rather than std::to_string's 0.500000.
std::string number(double value) {
  Json j = value;
  return j.dump();
}

/// The first character of UTF-8 text, whole: a code may begin with a letter such as é.
std::string firstCharacter(const std::string& text) {
  if (text.empty())
    return text;
  // The length comes from the lead byte alone: below 0x80 one byte, 0xF0 and up four, 0xE0 and up
  // three, anything else two (é starts with 0xC3, so two); substr stops at the end of a shorter
  // text.
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return text.substr(0, length);
}

} // namespace

int abilityBand(const std::vector<Answer>& answers) {
  // An empty upload is band 0 rather than a division by zero.
  if (answers.empty())
    return 0;
  std::int64_t levels = 0;
  for (const Answer& a : answers) {
    if (a.chosen == a.correct)
      levels += a.level;
  }
  // Worked: three answers, the right ones asked at levels 5 and 6, give 4 × 11 / 3 = 14; a mean
  // level of 5 or more is capped at band 20.
  return static_cast<int>(std::min<std::int64_t>(
      kAbilityBands - 1, 4 * levels / static_cast<std::int64_t>(answers.size())));
}

std::vector<ItemCount> itemCountsOf(const std::vector<Answer>& answers, std::size_t repeated) {
  // The band is taken over the whole upload, repeated answers included, while only the answers
  // from `repeated` on are counted below.
  const int band = abilityBand(answers);
  std::map<std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t>, ItemCount> merged;
  for (std::size_t i = repeated; i < answers.size(); ++i) {
    const Answer& a = answers[i];
    // operator[] makes a zeroed row on first sight of a key, so answers sharing code, level, key
    // and option add to one row: answers by one, seconds by this answer's time.
    ItemCount& c = merged[{a.code, a.level, a.correct, a.chosen}];
    c = {a.code, a.level, a.correct, a.chosen, band, c.answers + 1, c.seconds + a.seconds};
  }
  std::vector<ItemCount> out;
  // The map's key order is the sorted order every storage updates rows in.
  for (auto& [key, c] : merged)
    out.push_back(std::move(c));
  return out;
}

std::vector<ItemSeconds> itemSecondsOf(const std::vector<Answer>& answers, std::size_t repeated) {
  std::map<std::pair<std::string, std::int32_t>, std::int64_t> merged;
  // Keyed by code and exact seconds: two answers to one code that each took 42 seconds become one
  // row of 2 answers, from which the median is found without the answers themselves.
  for (std::size_t i = repeated; i < answers.size(); ++i)
    ++merged[{answers[i].code, answers[i].seconds}];
  std::vector<ItemSeconds> out;
  for (const auto& [key, n] : merged)
    out.push_back({key.first, key.second, n});
  return out;
}

std::array<int, kAbilityBands> groupsOfBands(const std::array<std::int64_t, kAbilityBands>& n) {
  double total = 0;
  for (const std::int64_t c : n)
    total += static_cast<double>(c);
  std::array<int, kAbilityBands> out{};
  double before = 0;
  // `before` holds the answers in lower bands, and a band goes to the third its middle answer
  // falls in. Example: 30, 30 and 30 answers in bands 0 to 2 (total 90) put the middles at 15, 45
  // and 75 against limits 30 and 60, giving groups 0, 1 and 2. An empty band's middle is `before`,
  // so it goes where the count so far falls.
  for (std::size_t b = 0; b < n.size(); ++b) {
    const double middle = before + static_cast<double>(n[b]) / 2.0;
    out[b] = middle < total / 3.0 ? 0 : middle < 2.0 * total / 3.0 ? 1 : 2;
    before += static_cast<double>(n[b]);
  }
  return out;
}

std::vector<ItemStatistics> itemStatistics(const ItemTotals& totals) {
  // The thirds come from the answers to every code, so a band is in the same group for all items.
  const std::array<int, kAbilityBands> groupOf = groupsOfBands(totals.answersByBand);
  // Per-code accumulator: levels and keys count answers per level asked and per key, for the most
  // common of each, and seconds sums the time for the mean.
  struct Gathered {
    ItemStatistics item;
    std::map<std::int32_t, std::int64_t> levels;
    std::map<std::int32_t, std::int64_t> keys;
    std::int64_t seconds = 0;
  };
  std::map<std::string, Gathered> byCode;
  for (const ItemCount& c : totals.counts) {
    Gathered& g = byCode[c.code];
    const bool right = c.chosen == c.correct;
    // An option number outside 0 to 5 is counted at the nearer end instead of indexing past the
    // array; the band is clamped the same way below.
    const auto option = static_cast<std::size_t>(std::clamp(c.chosen, 0, kOptionCount - 1));
    g.item.responses += c.answers;
    g.item.right += right ? c.answers : 0;
    g.item.chosen[option] += c.answers;
    g.levels[c.level] += c.answers;
    g.keys[c.correct] += c.answers;
    g.seconds += c.seconds;
    // Every count also goes to its band's group, so the three groups' responses add up to the
    // item's.
    GroupAnswers& group = g.item.groups[static_cast<std::size_t>(
        groupOf[static_cast<std::size_t>(std::clamp(c.band, 0, kAbilityBands - 1))])];
    group.responses += c.answers;
    group.right += right ? c.answers : 0;
    group.chosen[option] += c.answers;
  }
  std::map<std::string, std::vector<std::pair<std::int32_t, std::int64_t>>> times;
  for (const ItemSeconds& s : totals.seconds)
    times[s.code].emplace_back(s.seconds, s.answers);

  std::vector<ItemStatistics> out;
  out.reserve(byCode.size());
  for (auto& [code, g] : byCode) {
    ItemStatistics& item = g.item;
    item.code = code;
    item.type = firstCharacter(code);
    // Ties between levels or keys go to the lowest value, by mostCommon.
    item.level = mostCommon(g.levels);
    item.key = mostCommon(g.keys);
    item.levels.assign(g.levels.begin(), g.levels.end());
    if (item.responses > 0)
      item.meanSeconds = static_cast<double>(g.seconds) / static_cast<double>(item.responses);
    // The median: the middle answer's seconds, or the mean of the two middle ones.
    auto& t = times[code];
    std::sort(t.begin(), t.end());
    std::int64_t n = 0;
    for (const auto& [seconds, count] : t)
      n += count;
    if (n > 0) {
      // Ranks are 0-based: n = 4 gives ranks 1 and 2, n = 3 gives 1 and 1. Example: rows (10 s,
      // 1), (20 s, 2), (30 s, 1) make n 4, both ranks fall in the 20-second run covering ranks 1
      // to 2, and the median is 20.
      const std::int64_t lowRank = (n - 1) / 2;
      const std::int64_t highRank = n / 2;
      double low = 0;
      double high = 0;
      std::int64_t seen = 0;
      for (const auto& [seconds, count] : t) {
        if (lowRank >= seen && lowRank < seen + count)
          low = seconds;
        if (highRank >= seen && highRank < seen + count) {
          high = seconds;
          // highRank is never below lowRank, so when it is found both are set.
          break;
        }
        seen += count;
      }
      item.medianSeconds = (low + high) / 2.0;
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::string itemsJson(const std::vector<ItemStatistics>& items, std::int64_t minResponses) {
  Json list = Json::array();
  for (const ItemStatistics& item : items) {
    Json levels = Json::object();
    for (const auto& [level, n] : item.levels)
      levels[std::to_string(level)] = n;
    Json groups = Json::object();
    for (std::size_t g = 0; g < kGroupNames.size(); ++g) {
      const GroupAnswers& a = item.groups[g];
      groups[kGroupNames[g]] = {{"responses", a.responses},
                                {"right", share(a.right, a.responses)},
                                {"options", options(a.chosen, a.responses)}};
    }
    // Only keys 1 to 5 have an option name; any other key, 0 included, is shown as none.
    list.push_back(
        {{"code", item.code},
         {"type", item.type},
         {"level", item.level},
         {"levels", levels},
         {"key", item.key >= 1 && item.key <= 5 ? kOptionNames[static_cast<std::size_t>(item.key)]
                                                : "none"},
         {"responses", item.responses},
         {"right", share(item.right, item.responses)},
         {"seconds",
          {{"median", rounded(item.medianSeconds)}, {"mean", rounded(item.meanSeconds)}}},
         {"options", options(item.chosen, item.responses)},
         {"by_ability", groups}});
  }
  Json out = {{"min_responses", minResponses},
              {"ability",
               "thirds of the counted answers by the candidate's mean level of questions "
               "answered right (wrong answers counting 0) over the whole upload"},
              {"counts", kItemsCountNote},
              {"items", list}};
  // Replacing rather than throwing: a code the storage holds must never make the page fail.
  return out.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string itemsCsv(const std::vector<ItemStatistics>& items) {
  // A first line starting with # carries the note on which uploads count, ahead of the header;
  // lines end in CRLF.
  std::string out = std::string("# ") + kItemsCountNote + "\r\n";
  out += "code,type,level,key,responses,right,median_seconds,mean_seconds";
  // Appends one column per option name, none and A to E, after a prefix such as low_; used once
  // overall and once per group, matching the order of the values in each row below.
  const auto optionColumns = [&](const std::string& prefix) {
    for (const char* o : kOptionNames)
      out += "," + prefix + o;
  };
  optionColumns("");
  for (const char* g : kGroupNames) {
    out += "," + std::string(g) + "_responses," + g + "_right";
    optionColumns(std::string(g) + "_");
  }
  out += "\r\n";
  for (const ItemStatistics& item : items) {
    // Code and type go through csvField, the only text that comes from uploads; the rest are
    // numbers or fixed names.
    out += csvField(item.code) + "," + csvField(item.type) + "," + std::to_string(item.level) +
           "," +
           (item.key >= 1 && item.key <= 5 ? kOptionNames[static_cast<std::size_t>(item.key)]
                                           : "none") +
           "," + std::to_string(item.responses) + "," + number(share(item.right, item.responses)) +
           "," + number(rounded(item.medianSeconds)) + "," + number(rounded(item.meanSeconds));
    // Overall option shares, then for each group its responses, share right and option shares, as
    // in the header.
    for (const std::int64_t c : item.chosen)
      out += "," + number(share(c, item.responses));
    for (const GroupAnswers& g : item.groups) {
      out += "," + std::to_string(g.responses) + "," + number(share(g.right, g.responses));
      for (const std::int64_t c : g.chosen)
        out += "," + number(share(c, g.responses));
    }
    out += "\r\n";
  }
  return out;
}

} // namespace server
