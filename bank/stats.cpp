/*
 * Checks exam questions against their answer statistics. It loads the bank's questions from a
 * store or source folder and fetches the JSON item statistics from a web address or a file. It
 * turns the statistics' shares back into counts, then flags questions whose level, key,
 * distractors or answer time look off. `stats` drives the run: `bankItems`, then `readToken` and
 * `fetchStatistics`, then `parseItemStatistics` and `judgeItems`. `judgeItems` groups the
 * questions into pools by type and level, runs one check per kind of sign, and prints the reports
 * strongest first.
 */
#include "bank/stats.h"

#include "bank/checks.h"
#include "bank/keys.h"
#include "bank/source_io.h"
#include "data/code_page.h"
#include "data/schema.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <httplib.h>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace bank {

namespace fs = std::filesystem;
using data::FileId;
using Json = nlohmann::json;

namespace {

// The index is the option number used by the `chosen` arrays and by keys: 0 is no answer, 1 to 5
// are A to E.
constexpr std::array<const char*, 6> kOptionNames = {"none", "A", "B", "C", "D", "E"};
// Ability groups in the order of `groups`; index 2 is the strongest third, which `wrongKeySign`
// reads.
constexpr std::array<const char*, 3> kGroupNames = {"low", "middle", "high"};

/// Signs weaker than this many standard deviations are not reported.
constexpr double kLevelZ = 3.0;
// A level sign needs both thresholds: |z| at least kLevelZ and the share right at least kLevelGap
// away from what the pool predicts.
constexpr double kLevelGap = 0.15; ///< and the share right at least this far off
// A distractor is flagged when it draws under 5% of the wrong answers, and only once there are at
// least kUnusedMinWrong wrong answers.
constexpr double kUnusedShare = 0.05;
constexpr long long kUnusedMinWrong = 20;
// A wrong-key sign needs at least kWrongKeyMinStrong answers in the strongest group and a z of at
// least kWrongKeyZ.
constexpr double kWrongKeyZ = 2.0;
constexpr long long kWrongKeyMinStrong = 10;
// A question counts as slow when its median time is at least this many times its type's median.
constexpr double kSlowRatio = 2.0;

// Maps a type letter to a heading name; an unknown letter comes out as "type X".
std::string typeName(char type) {
  switch (type) {
  case 'P':
    return "Problem Solving";
  case 'D':
    return "Data Sufficiency";
  case 'S':
    return "Sentence Correction";
  case 'R':
    return "Critical Reasoning";
  case 'C':
    return "Reading Comprehension";
  default:
    return std::string("type ") + type;
  }
}

// Any option outside 0 to 5 prints as "?".
std::string letter(int option) {
  return option >= 0 && option <= 5 ? kOptionNames[static_cast<std::size_t>(option)] : "?";
}

// Rounds to a whole percent, so a share of 0.456 prints as "46%".
std::string percent(double share) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(0) << 100.0 * share << "%";
  return s.str();
}

std::string fixed(double value, int digits = 1) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(digits) << value;
  return s.str();
}

// An empty whole gives 0, so a group without answers adds a zero rate instead of dividing by zero.
double ratio(long long part, long long whole) {
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Returns the first store field of the named key, or 0 when no key has that name.
int fieldOf(const std::vector<KeySpec>& keys, const char* name) {
  for (const KeySpec& k : keys) {
    if (std::string_view(k.key) == name)
      return k.fields.front();
  }
  return 0;
}

// Turns a share back into a count, e.g. 0.456 of 250 answers gives 114. Because of rounding, the
// option counts need not add up exactly to the responses.
long long count(double share, long long of) {
  return std::llround(share * static_cast<double>(of));
}

// ---------------------------------------------------------------------------------------------
// Reading the statistics

const Json& member(const Json& j, const char* key, const std::string& where) {
  // A non-object fails the same way as a missing key, and both messages carry `where`.
  if (!j.is_object() || !j.contains(key))
    throw std::runtime_error(where + ": '" + key + "' is missing");
  return j.at(key);
}

// Accepts any JSON number; callers truncate it when they need an integer.
double numberAt(const Json& j, const char* key, const std::string& where) {
  const Json& v = member(j, key, where);
  if (!v.is_number())
    throw std::runtime_error(where + ": '" + key + "' is not a number");
  return v.get<double>();
}

// The statistics give each option's share of the answers; each share becomes a count against
// `responses`.
std::array<long long, 6> optionsAt(const Json& j, long long responses, const std::string& where) {
  std::array<long long, 6> out{};
  const Json& options = member(j, "options", where);
  for (std::size_t o = 0; o < kOptionNames.size(); ++o)
    out[o] = count(numberAt(options, kOptionNames[o], where + " options"), responses);
  return out;
}

// Only A to E match; "none" or any other text gives 0, which the sign checks treat as having no
// key.
int optionOf(const std::string& name) {
  for (std::size_t o = 1; o < kOptionNames.size(); ++o) {
    if (name == kOptionNames[o])
      return static_cast<int>(o);
  }
  return 0;
}

} // namespace

// Lists every bank question with its code, type letter, level and key, whether the folder is a
// store or a source.
std::vector<BankItem> bankItems(const fs::path& dir) {
  std::optional<data::StoreTables> store;
  // A folder tested as a store is read as one, even if it also passes as a source. Every read
  // finding goes into the thrown message.
  if (isStoreFolder(dir)) {
    std::vector<bank::Finding> findings;
    store = readStoreFiles(dir, findings);
    if (!store) {
      std::string message = "the store " + dir.generic_string() + " cannot be read";
      for (const bank::Finding& f : findings)
        message += "\n" + formatFinding(f);
      throw std::runtime_error(message);
    }
  } else if (isSourceFolder(dir)) {
    BuiltSource source = readSource(dir);
    // Only errors stop the run; a source that has only warnings is still used.
    if (hasErrors(source.findings)) {
      std::string message = "the source " + dir.generic_string() + " has errors";
      for (const bank::Finding& f : source.findings)
        message += "\n" + formatFinding(f);
      throw std::runtime_error(message);
    }
    store = std::move(source.store);
  } else {
    throw std::runtime_error(dir.generic_string() +
                             " is neither a store (no dqtemp1.dll) nor a source (no plans.yaml)");
  }
  std::vector<BankItem> out;
  // For each bank layout, the id, level and answer fields are found by key name. The code is
  // converted from code page 1252, and its first character is the type ('?' for an empty code).
  for (const BankSpec& layout : bankSpecs()) {
    const int id = fieldOf(layout.keys, "id");
    const int level = fieldOf(layout.keys, "level");
    const int key = fieldOf(layout.keys, "answer");
    for (const data::Record& r : store->of(layout.id).records()) {
      const std::string code = data::cp1252ToUtf8(r.text(id));
      out.push_back({code, code.empty() ? '?' : code[0], r.i16(level), r.i16(key)});
    }
  }
  // Passage questions take their level from their passage. A question whose passage number is not
  // in the table gets level 0.
  std::unordered_map<std::int32_t, int> passageLevel;
  const data::ConstRows<data::Cdd> cdd = store->of(FileId::cdd);
  // Rows are visited from 1 up to, but not including, `next()`.
  for (int p = 1; p < cdd.next(); ++p)
    passageLevel[cdd[p].get(data::Cdd::number)] = cdd[p].get(data::Cdd::level);
  const data::ConstRows<data::Vcmd> vcmd = store->of(FileId::vcmd);
  for (int q = 1; q < vcmd.next(); ++q) {
    const data::ConstRow<data::Vcmd> r = vcmd[q];
    const std::string code = data::cp1252ToUtf8(r.get(data::Vcmd::id));
    const auto level = passageLevel.find(r.get(data::Vcmd::passage));
    out.push_back({code, code.empty() ? '?' : code[0],
                   level == passageLevel.end() ? 0 : level->second, r.get(data::Vcmd::answer)});
  }
  return out;
}

// Parses the JSON item statistics into one `ItemFigures` per item. It throws at the first missing
// or mistyped member, naming the item and group.
std::vector<ItemFigures> parseItemStatistics(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Text whose first non-blank characters are "code," or "# " is taken as the CSV form and refused
  // with a hint.
  if (first != std::string::npos &&
      (text.compare(first, 5, "code,") == 0 || text.compare(first, 2, "# ") == 0)) {
    throw std::runtime_error("this is the CSV form of the item statistics; korvat-bank stats "
                             "reads the JSON form (/api/items without ?format=csv)");
  }
  // Parsing with exceptions off yields a discarded value on bad JSON, which is turned into a
  // clearer message.
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded())
    throw std::runtime_error("not JSON (expected the item statistics of /api/items)");
  const Json& list = member(j, "items", "the statistics");
  if (!list.is_array())
    throw std::runtime_error("the statistics: 'items' is not a list");
  std::vector<ItemFigures> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    // Places grow as they nest, e.g. "item 3 (CODE) low options", so each error points at its
    // exact member.
    std::string where = "item " + std::to_string(i + 1);
    const Json& code = member(item, "code", where);
    if (!code.is_string())
      throw std::runtime_error(where + ": 'code' is not a text");
    ItemFigures f;
    f.code = code.get<std::string>();
    where += " (" + f.code + ")";
    const Json& type = member(item, "type", where);
    const Json& key = member(item, "key", where);
    if (!type.is_string() || !key.is_string())
      throw std::runtime_error(where + ": 'type' and 'key' are texts");
    f.type = type.get<std::string>();
    f.key = optionOf(key.get<std::string>());
    // Level and responses are truncated toward zero; `right` below is a share, turned back into a
    // count.
    f.level = static_cast<int>(numberAt(item, "level", where));
    f.responses = static_cast<long long>(numberAt(item, "responses", where));
    f.right = count(numberAt(item, "right", where), f.responses);
    const Json& seconds = member(item, "seconds", where);
    f.medianSeconds = numberAt(seconds, "median", where + " seconds");
    f.meanSeconds = numberAt(seconds, "mean", where + " seconds");
    f.chosen = optionsAt(item, f.responses, where);
    const Json& groups = member(item, "by_ability", where);
    // `by_ability` must hold all three groups, each with responses, right and options.
    for (std::size_t g = 0; g < kGroupNames.size(); ++g) {
      const std::string at = where + " " + kGroupNames[g];
      const Json& group = member(groups, kGroupNames[g], at);
      GroupFigures& gf = f.groups[g];
      gf.responses = static_cast<long long>(numberAt(group, "responses", at));
      gf.right = count(numberAt(group, "right", at), gf.responses);
      gf.chosen = optionsAt(group, gf.responses, at);
    }
    out.push_back(std::move(f));
  }
  return out;
}

// Only the first line counts. Trailing carriage returns and spaces are stripped, leading ones are
// kept, and a line left empty throws.
std::string readToken(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string token;
  if (!in || !std::getline(in, token))
    throw std::runtime_error(file.string() + ": the token file cannot be read");
  while (!token.empty() && (token.back() == '\r' || token.back() == ' '))
    token.pop_back();
  if (token.empty())
    throw std::runtime_error(file.string() + ": the token file's first line is empty");
  return token;
}

std::string fetchStatistics(const std::string& location, const std::string& token) {
  if (location.starts_with("http://") || location.starts_with("https://")) {
    const bool https = location.starts_with("https://");
    const std::size_t hostStart = location.find("://") + 3;
    const std::size_t pathStart = location.find('/', hostStart);
    const std::string origin = location.substr(0, pathStart);
    const std::string path = pathStart == std::string::npos ? "/" : location.substr(pathStart);
    if (origin.size() <= hostStart)
      throw std::runtime_error(location + ": no host in the address");
    httplib::Client client(origin);
    if (!client.is_valid())
      throw std::runtime_error(location + ": the address cannot be used");
    // Redirects are followed. Connecting may take 10 seconds and reading 60 before the request
    // fails.
    client.set_follow_location(true);
    client.set_connection_timeout(10);
    client.set_read_timeout(60);
    if (https)
      client.enable_server_certificate_verification(true);
    // An empty token sends no bearer authorization at all.
    if (!token.empty())
      client.set_bearer_token_auth(token);
    const auto res = client.Get(path.c_str());
    if (!res) {
      std::string why = httplib::to_string(res.error());
      if (https && res.error() == httplib::Error::SSLServerVerification)
        why += " (the server's certificate is not trusted by this system)";
      throw std::runtime_error(location + ": " + why);
    }
    // The 401 message depends on whether a token was sent: either one is missing or it was
    // refused.
    if (res->status == 401)
      throw std::runtime_error(location + (token.empty()
                                               ? ": the server asks for the bank authors' token "
                                                 "(--token FILE)"
                                               : ": the server refused the token"));
    if (res->status == 404)
      throw std::runtime_error(location + ": the server has no item statistics there (a "
                                          "server gives them only when started with "
                                          "--items-token)");
    if (res->status != 200)
      throw std::runtime_error(location + ": the server answered " + std::to_string(res->status));
    return res->body;
  }
  std::error_code ec;
  // The local path must name a regular file; a folder or a missing path throws here.
  if (!fs::is_regular_file(location, ec))
    throw std::runtime_error(location + ": no such file (or not a regular file)");
  std::ifstream in(location, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A read failure other than reaching the end of the file throws.
  if (!in && !in.eof())
    throw std::runtime_error(location + ": cannot be read");
  return text.str();
}

namespace {

/// The questions of one type and level: each one's share right in each ability group. A
/// question is compared with the median of the others, so one faulty question among them
/// does not move what its neighbours are compared with.
struct Pool {
  // Pointers into the statistics vector given to `judgeItems`; they are valid only while that
  // vector lives.
  std::vector<const ItemFigures*> items;
};

/// Answers of a group below this many give no share right worth comparing.
constexpr long long kGroupMinResponses = 5;

// Declared here because `expected` uses it before its definition below.
double median(std::vector<double> values);

/// What the questions of `pool` (but `self`) give to this question's candidates: the expected
/// right answers and their variance, each ability group at the median share right of the
/// pool's questions in that group (or over all groups, where none has enough answers there).
std::optional<std::pair<double, double>> expected(const ItemFigures& f, const Pool& pool,
                                                  const ItemFigures* self) {
  // For each group, the rates come from the other questions that have at least kGroupMinResponses
  // answers there. Mean and variance add up one binomial term per group. Example: groups of 40, 40
  // and 40 answers at rates 0.3, 0.5 and 0.8 give a mean of 12 + 20 + 32 = 64 and a variance of 40
  // × (0.21 + 0.25 + 0.16) = 24.8.
  std::array<std::vector<double>, 3> rates;
  std::vector<double> overall;
  for (const ItemFigures* other : pool.items) {
    // The question is left out of its own baseline, so a pool holding only `self` gives no
    // expectation.
    if (other == self)
      continue;
    overall.push_back(ratio(other->right, other->responses));
    for (std::size_t g = 0; g < 3; ++g) {
      if (other->groups[g].responses >= kGroupMinResponses)
        rates[g].push_back(ratio(other->groups[g].right, other->groups[g].responses));
    }
  }
  if (overall.empty())
    return std::nullopt;
  double mean = 0;
  double variance = 0;
  for (std::size_t g = 0; g < 3; ++g) {
    // A group where no other question has enough answers falls back to the median overall share
    // right.
    const double rate = rates[g].empty() ? median(overall) : median(rates[g]);
    const double n = static_cast<double>(f.groups[g].responses);
    mean += n * rate;
    variance += n * rate * (1 - rate);
  }
  return std::make_pair(mean, variance);
}

// Takes its argument by value so sorting leaves the caller's data alone. An even count averages
// the middle pair, e.g. {1, 2, 3, 4} gives 2.5; an empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Adds a Level sign when the share right differs from what its own type-and-level pool predicts
// for these same candidates.
void levelSign(const ItemFigures& f, const std::map<std::pair<std::string, int>, Pool>& pools,
               ItemReport& report) {
  const auto own = pools.find({f.type, f.level});
  if (own == pools.end())
    return;
  const auto e = expected(f, own->second, &f);
  if (!e)
    return;
  const double n = static_cast<double>(f.responses);
  // The variance is floored at 1 so that pools answered almost all right or all wrong cannot
  // inflate z. Example: 150 right of 200 against 100 expected with variance 45 gives z = 50 / 6.71
  // ≈ 7.45 and gap 0.25, so the sign is reported as easier.
  const double z = (static_cast<double>(f.right) - e->first) / std::sqrt(std::max(e->second, 1.0));
  const double gap = (static_cast<double>(f.right) - e->first) / n;
  if (std::fabs(z) < kLevelZ || std::fabs(gap) < kLevelGap)
    return;
  // The level whose questions give these candidates the nearest share right.
  int nearest = f.level;
  double best = std::fabs(gap);
  // Levels 1 to 5 of the same type are tried. Another level is named only when its prediction is
  // strictly closer than the question's own.
  for (int level = 1; level <= 5; ++level) {
    const auto pool = pools.find({f.type, level});
    if (level == f.level || pool == pools.end())
      continue;
    if (const auto other = expected(f, pool->second, &f)) {
      const double d = std::fabs(static_cast<double>(f.right) - other->first) / n;
      if (d < best) {
        best = d;
        nearest = level;
      }
    }
  }
  std::string text = "level looks wrong: " + percent(ratio(f.right, f.responses)) + " right (" +
                     std::to_string(f.right) + " of " + std::to_string(f.responses) +
                     ") where level " + std::to_string(f.level) + " " + typeName(f.type[0]) +
                     " questions give " + percent(e->first / n) +
                     " to candidates of the same ability (z = " + fixed(z) + "); " +
                     (gap > 0 ? "easier" : "harder") + " than its level";
  if (nearest != f.level)
    text += ", answered like level " + std::to_string(nearest);
  // The sign's strength is |z|, so both directions rank alike.
  report.signs.push_back({SignKind::Level, std::fabs(z), text});
}

// Compares each other option with the key among the strongest third using a sign test: z = (c − k)
// / √(c + k). Example: 30 for B against 12 for key A gives 18 / √42 ≈ 2.78, which is reported.
// Several options can each add a sign.
void wrongKeySign(const ItemFigures& f, ItemReport& report) {
  const GroupFigures& strong = f.groups[2];
  if (f.key < 1 || f.key > 5 || strong.responses < kWrongKeyMinStrong)
    return;
  const long long keyCount = strong.chosen[static_cast<std::size_t>(f.key)];
  for (int o = 1; o <= 5; ++o) {
    const long long c = strong.chosen[static_cast<std::size_t>(o)];
    if (o == f.key || c <= keyCount)
      continue;
    const double z =
        static_cast<double>(c - keyCount) / std::sqrt(static_cast<double>(c + keyCount));
    if (z < kWrongKeyZ)
      continue;
    report.signs.push_back(
        {SignKind::WrongKey, z,
         "possible wrong key: the strongest third of the candidates chose " + letter(o) + " " +
             percent(ratio(c, strong.responses)) + " (" + std::to_string(c) + " of " +
             std::to_string(strong.responses) + "), the key " + letter(f.key) + " " +
             percent(ratio(keyCount, strong.responses)) + " (z = " + fixed(z) +
             "); all candidates: " + letter(o) + " " +
             percent(ratio(f.chosen[static_cast<std::size_t>(o)], f.responses)) + ", " +
             letter(f.key) + " " +
             percent(ratio(f.chosen[static_cast<std::size_t>(f.key)], f.responses))});
  }
}

void unusedSign(const ItemFigures& f, ItemReport& report) {
  // A missing key (0) or one outside A to E skips the check.
  if (f.key < 1 || f.key > 5)
    return;
  // `wrong` counts only answers to A to E other than the key; unanswered ("none") is not included.
  long long wrong = 0;
  for (int o = 1; o <= 5; ++o)
    wrong += o == f.key ? 0 : f.chosen[static_cast<std::size_t>(o)];
  if (wrong < kUnusedMinWrong)
    return;
  for (int o = 1; o <= 5; ++o) {
    const long long c = f.chosen[static_cast<std::size_t>(o)];
    if (o == f.key || ratio(c, wrong) >= kUnusedShare)
      continue;
    // Against the four distractors sharing the wrong answers evenly.
    const double w = static_cast<double>(wrong);
    // Binomial with p = 1/4: expected w/4, variance w·3/16. Example: 1 of 40 wrong answers gives z
    // = (10 − 1) / √7.5 ≈ 3.29, at a 2.5% share.
    const double z = (w / 4 - static_cast<double>(c)) / std::sqrt(w * 3.0 / 16.0);
    report.signs.push_back({SignKind::UnusedDistractor, z,
                            "distractor almost nobody chooses: " + letter(o) + " chosen " +
                                std::to_string(c) + " times in " + std::to_string(wrong) +
                                " wrong answers (" + percent(ratio(c, wrong)) +
                                "; an even share would be 25%)"});
  }
}

} // namespace

// Builds one report for each judged question that shows at least one sign, with the signs sorted
// and the reports ordered strongest first.
std::vector<ItemReport> judgeItems(const std::vector<ItemFigures>& all,
                                   const std::vector<BankItem>& bank, const StatsOptions& options) {
  std::vector<const ItemFigures*> judged;
  for (const ItemFigures& f : all) {
    // Questions under `minResponses` answers or without a type are neither reported nor used in
    // any pool's baseline.
    if (f.responses >= options.minResponses && !f.type.empty())
      judged.push_back(&f);
  }
  std::map<std::pair<std::string, int>, Pool> pools;
  std::map<std::string, std::vector<double>> logMedians;
  for (const ItemFigures* f : judged) {
    pools[{f->type, f->level}].items.push_back(f);
    // Only positive median times enter the time baseline; logarithms make "twice as slow" a fixed
    // distance.
    if (f->medianSeconds > 0)
      logMedians[f->type].push_back(std::log(f->medianSeconds));
  }
  // Each type's median time, and the spread of the questions' medians around it (the
  // median absolute deviation of their logarithms, as a standard deviation).
  std::map<std::string, std::pair<double, double>> typeTime;
  for (auto& [type, logs] : logMedians) {
    const double m = median(logs);
    std::vector<double> deviations;
    for (const double l : logs)
      deviations.push_back(std::fabs(l - m));
    // 1.4826 times the median absolute deviation estimates a standard deviation for normal data.
    // The floor of 0.1 keeps z finite when a type's times are nearly equal.
    typeTime[type] = {m, std::max(0.1, 1.4826 * median(deviations))};
  }
  // With duplicate codes, `emplace` keeps the first bank item.
  std::unordered_map<std::string, const BankItem*> byCode;
  for (const BankItem& b : bank)
    byCode.emplace(b.code, &b);

  std::vector<ItemReport> out;
  for (const ItemFigures* f : judged) {
    ItemReport report;
    report.code = f->code;
    report.heading = typeName(f->type[0]) + ", level " + std::to_string(f->level) + ", key " +
                     letter(f->key) + ", " + std::to_string(f->responses) + " answers";
    // The order of these checks decides only the order among signs of equal strength, since the
    // sort below is stable.
    wrongKeySign(*f, report);
    levelSign(*f, pools, report);
    unusedSign(*f, report);
    const auto time = typeTime.find(f->type);
    // A slow sign needs at least three timed questions of the type, so the median is not simply
    // the question's own time.
    if (time != typeTime.end() && logMedians[f->type].size() >= 3 && f->medianSeconds > 0) {
      const double typical = std::exp(time->second.first);
      if (f->medianSeconds >= kSlowRatio * typical) {
        // z is measured in log units against the type's spread.
        const double z = (std::log(f->medianSeconds) - time->second.first) / time->second.second;
        report.signs.push_back({SignKind::Slow, z,
                                "slow: a median of " + fixed(f->medianSeconds, 0) + " seconds, " +
                                    fixed(f->medianSeconds / typical) + " times the median of " +
                                    typeName(f->type[0]) + " questions (" + fixed(typical, 0) +
                                    " s)"});
      }
    }
    // Questions with no sign are dropped before the bank notes are added, so a note alone never
    // produces a report.
    if (report.signs.empty())
      continue;
    const auto b = byCode.find(f->code);
    if (b == byCode.end()) {
      // Notes have strength 0, so they sort below every real sign, and the report's strength comes
      // from a real sign.
      report.signs.push_back({SignKind::Level, 0, "note: the bank has no question " + f->code});
    } else if (b->second->level != f->level || b->second->key != f->key) {
      report.signs.push_back({SignKind::Level, 0,
                              "note: the bank now gives level " + std::to_string(b->second->level) +
                                  " and key " + letter(b->second->key) +
                                  "; the answers above were given at level " +
                                  std::to_string(f->level) + " with key " + letter(f->key)});
    }
    std::stable_sort(report.signs.begin(), report.signs.end(),
                     [](const Sign& a, const Sign& b) { return a.strength > b.strength; });
    report.strength = report.signs.front().strength;
    out.push_back(std::move(report));
  }
  // Stable, so reports of equal strength keep the order of the statistics.
  std::stable_sort(out.begin(), out.end(), [](const ItemReport& a, const ItemReport& b) {
    return a.strength > b.strength;
  });
  return out;
}

// Returns 1 when the bank or the statistics cannot be loaded. Otherwise it returns 0, whether or
// not any faults are found.
int stats(const fs::path& storeOrSource, const std::string& statistics, const StatsOptions& options,
          std::ostream& out, std::ostream& err) {
  std::vector<BankItem> bank;
  std::vector<ItemFigures> items;
  try {
    bank = bankItems(storeOrSource);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return 1;
  }
  try {
    // The token file is read only when one is given; otherwise the request carries no token.
    items = parseItemStatistics(fetchStatistics(
        statistics, options.tokenFile.empty() ? std::string() : readToken(options.tokenFile)));
  } catch (const std::exception& e) {
    err << "error: " << statistics << ": " << e.what() << "\n";
    return 1;
  }
  // These counts feed only the summary line. Membership in the bank is by exact code.
  long long judged = 0;
  long long inBank = 0;
  std::unordered_map<std::string, bool> known;
  for (const BankItem& b : bank)
    known[b.code] = true;
  for (const ItemFigures& f : items) {
    judged += f.responses >= options.minResponses ? 1 : 0;
    inBank += known.contains(f.code) ? 1 : 0;
  }
  const std::vector<ItemReport> reports = judgeItems(items, bank, options);
  out << "item statistics of " << items.size() << " questions (" << inBank << " of them in "
      << storeOrSource.generic_string() << ", which holds " << bank.size() << "); " << judged
      << " answered at least " << options.minResponses << " times are judged\n";
  for (const ItemReport& r : reports) {
    out << "\n" << r.code << "  " << r.heading << "  (strength " << fixed(r.strength) << ")\n";
    for (const Sign& s : r.signs)
      out << "  " << s.text << "\n";
  }
  out << "\n"
      << reports.size() << (reports.size() == 1 ? " question shows" : " questions show")
      << " signs of a fault\n";
  return 0;
}

} // namespace bank
