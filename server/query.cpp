/*
 * Reads the desktop program's two queries into typed values and refuses anything out of shape with
 * a QueryError naming the key. pairs splits a query on '&' and checks that each expected key
 * appears exactly once. Each value then goes through percentDecode, and then through number for
 * bounded decimals or through text, which also converts Windows-1252 bytes to UTF-8. parseTestData
 * splits testdata on raw commas before decoding, so an encoded comma inside a question code stays
 * inside its field. Errors raised inside an answer are rethrown with the answer's position and
 * field name in front.
 */
#include "server/query.h"

#include "data/code_page.h"

#include <map>

namespace server {
namespace {

// Returns -1 for any character that is not a hex digit, which percentDecode reports as a broken
// escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Cuts the value at 20 characters and adds "..." so that a long value stays short in an error
// message.
std::string show(std::string_view value) {
  constexpr std::size_t kShown = 20;
  std::string s(value.substr(0, kShown));
  if (value.size() > kShown)
    s += "...";
  return "'" + s + "'";
}

/// A plain decimal number (digits only) within [low, high].
std::int32_t number(std::string_view text, std::int32_t low, std::int32_t high,
                    const std::string& key) {
  const std::string expected =
      "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (text.empty())
    throw QueryError(key, "the value is empty; expected " + expected + ".");
  // The value is 64-bit and is compared with high after each digit, so a long run of digits stops
  // at the first one that passes high instead of overflowing. For example, "12" with high 1 fails
  // at the '2'. Signs fail the digit test, and leading zeros pass, so "007" reads as 7.
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      throw QueryError(key, show(text) + " is not " + expected + ".");
    value = value * 10 + (c - '0');
    if (value > high)
      throw QueryError(key, show(text) + " is out of range; expected " + expected + ".");
  }
  // low can only be checked at the end, because a prefix may lie below it while the whole number
  // does not: "285" passes through 2 and 28.
  if (value < low)
    throw QueryError(key, show(text) + " is out of range; expected " + expected + ".");
  return static_cast<std::int32_t>(value);
}

// Emptiness and length are checked on the decoded bytes before conversion, so maxBytes counts
// Windows-1252 bytes, not the longer UTF-8 result.
std::string text(std::string_view raw, std::size_t maxBytes, bool mayBeEmpty,
                 const std::string& key) {
  const std::string bytes = percentDecode(raw, key);
  if (bytes.empty() && !mayBeEmpty)
    throw QueryError(key, "the value is empty.");
  if (bytes.size() > maxBytes)
    throw QueryError(key, "the value is longer than " + std::to_string(maxBytes) + " bytes.");
  return windows1252ToUtf8(bytes, key);
}

/// The pairs of a query, values still encoded; every key of `keys` exactly once, no other.
std::map<std::string, std::string_view> pairs(std::string_view query,
                                              const std::vector<std::string>& keys) {
  if (query.size() > kMaxTargetBytes)
    throw QueryError("", "the query is longer than " + std::to_string(kMaxTargetBytes) + " bytes.");
  std::map<std::string, std::string_view> found;
  std::size_t from = 0;
  // An empty query gives no items, so every key is reported missing below. The "<=" makes a
  // trailing '&' produce a final empty item, which is refused as having no key: "a=1&" splits into
  // "a=1" and "".
  while (from <= query.size() && !query.empty()) {
    const std::size_t end = std::min(query.find('&', from), query.size());
    const std::string_view item = query.substr(from, end - from);
    const std::size_t eq = item.find('=');
    // With no '=', eq is npos and the whole item becomes the key. Unknown keys are therefore
    // reported before a missing '='.
    const std::string key(item.substr(0, eq));
    bool known = false;
    for (const std::string& k : keys)
      known = known || k == key;
    if (!known) {
      throw QueryError(key, key.empty() ? "a query item has no key."
                                        : "this key is not one the page knows.");
    }
    if (eq == std::string_view::npos)
      throw QueryError(key, "the key has no '=' and no value.");
    // Values stay as views into query, so the query text must outlive the returned map.
    if (!found.emplace(key, item.substr(eq + 1)).second)
      throw QueryError(key, "the key is given more than once.");
    from = end + 1;
  }
  for (const std::string& k : keys) {
    if (!found.contains(k))
      throw QueryError(k, "the key is missing.");
  }
  return found;
}

} // namespace

// Each of the nine numbers is followed by a comma and no number contains one, so the login always
// starts after the ninth comma, and a login holding commas cannot make two different lines share a
// key.
std::string ScoreLine::key() const {
  std::string k;
  for (const std::int32_t v : {sc, rc, cr, ps, ds, verbal, quant, total, chkval})
    k += std::to_string(v) + ",";
  return k + login;
}

std::string percentDecode(std::string_view text, const std::string& key) {
  std::string out;
  out.reserve(text.size());
  // '+' is kept as it is, not read as a space. The output is never longer than the input, which is
  // why text.size() is reserved.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both following characters must exist, so a '%' in the last two places is broken: "a%4"
    // throws.
    const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0)
      throw QueryError(key, "'%' is not followed by two hexadecimal digits.");
    // Any byte can come out here, 0x00 included; control bytes are refused later by
    // windows1252ToUtf8 or by the digit test in number.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string windows1252ToUtf8(std::string_view bytes, const std::string& key) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes 0x80 and up are left to the code page; only the C0 controls and DEL are refused here.
    if (b < 0x20 || b == 0x7F)
      throw QueryError(key, "the value holds a control character.");
  }
  std::string out = data::cp1252ToUtf8(bytes);
  // The conversion marks the five bytes the code page leaves undefined with U+FFFD, which no
  // defined byte gives.
  if (out.find("\xEF\xBF\xBD") != std::string::npos)
    throw QueryError(key, "the value holds a byte that is no character.");
  return out;
}

std::string_view queryOf(std::string_view target) {
  // Only the first '?' splits. Both "/items" and "/items?" give an empty query.
  const std::size_t q = target.find('?');
  return q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
}

std::vector<Answer> parseTestData(std::string_view raw) {
  const std::string key = "testdata";
  std::vector<Answer> answers;
  // An empty testdata value is an upload with no answers.
  if (raw.empty())
    return answers;
  // Because the last character is a comma, the find below always succeeds and comma - from never
  // involves npos.
  if (raw.back() != ',')
    throw QueryError(key, "the last value is not followed by a comma.");
  std::vector<std::string_view> values;
  for (std::size_t from = 0; from < raw.size();) {
    const std::size_t comma = raw.find(',', from);
    values.push_back(raw.substr(from, comma - from));
    from = comma + 1;
    // The count is checked while splitting, so an oversized list stops at value 2501 instead of
    // being held in full.
    if (values.size() > static_cast<std::size_t>(kMaxAnswers) * 5)
      throw QueryError(key, "more than " + std::to_string(kMaxAnswers) + " answers.");
  }
  if (values.size() % 5 != 0) {
    throw QueryError(key, std::to_string(values.size()) +
                              " values do not make whole answers of five values each.");
  }
  for (std::size_t i = 0; i < values.size(); i += 5) {
    const std::string where = "answer " + std::to_string(i / 5 + 1) + ", ";
    // Decodes the k-th value of the current group and reads it as a bounded number; the rethrown
    // error keeps the key testdata and adds the answer and field.
    auto field = [&](std::size_t k, std::int32_t low, std::int32_t high, const char* name) {
      try {
        return number(percentDecode(values[i + k], key), low, high, key);
      } catch (const QueryError& e) {
        throw QueryError(key, where + name + ": " + e.what());
      }
    };
    Answer a;
    try {
      // The code may not be empty and is limited to kMaxCodeBytes after decoding.
      a.code = text(values[i], kMaxCodeBytes, false, key);
    } catch (const QueryError& e) {
      throw QueryError(key, where + "question code: " + e.what());
    }
    a.seconds = field(1, 0, kMaxSeconds, "seconds");
    a.level = field(2, 1, 5, "level");
    a.correct = field(3, 1, 5, "correct option");
    // chosen allows 0 for no option, while correct starts at 1.
    a.chosen = field(4, 0, 5, "chosen option");
    answers.push_back(std::move(a));
  }
  return answers;
}

Upload parseUpload(std::string_view query) {
  const auto found = pairs(query, {"tempval", "testdata"});
  Upload upload;
  // tempval must decode to 0 or 1.
  upload.tempval = number(percentDecode(found.at("tempval"), "tempval"), 0, 1, "tempval");
  upload.answers = parseTestData(found.at("testdata"));
  upload.testdata = std::string(found.at("testdata"));
  return upload;
}

bool parseItemsQuery(std::string_view query) {
  // An empty query is taken as JSON, the same as format=json.
  if (query.empty())
    return false;
  // format must be the only key. Its value is compared exactly, so "JSON" is refused.
  const std::string format = percentDecode(pairs(query, {"format"}).at("format"), "format");
  if (format != "json" && format != "csv")
    throw QueryError("format",
                     show(format) + " is not a format of this page; expected json or csv.");
  return format == "csv";
}

ScoreLine parseScoreLine(std::string_view query) {
  const auto found = pairs(query, {"vSC", "vRC", "vCR", "vPS", "vDS", "vVerbal", "vQuant", "vTotal",
                                   "vlogin", "vchkval"});
  auto n = [&](const char* key, std::int32_t low, std::int32_t high) {
    return number(percentDecode(found.at(key), key), low, high, key);
  };
  ScoreLine line;
  line.sc = n("vSC", 0, kMaxCount);
  line.rc = n("vRC", 0, kMaxCount);
  line.cr = n("vCR", 0, kMaxCount);
  line.ps = n("vPS", 0, kMaxCount);
  line.ds = n("vDS", 0, kMaxCount);
  line.verbal = n("vVerbal", 0, kMaxSectionMarks);
  line.quant = n("vQuant", 0, kMaxSectionMarks);
  line.total = n("vTotal", 200, kMaxScaledScore);
  // A scaled score is 200 (0 or 1 marks) or 5 x marks + 270 for 2 marks and more.
  if (line.total != 200 && (line.total < 280 || line.total % 5 != 0)) {
    throw QueryError("vTotal", "'" + std::to_string(line.total) +
                                   "' is no scaled score: 200, or 280 and up in steps of 5.");
  }
  // The login may be empty; it is limited to kMaxLoginBytes after decoding.
  line.login = text(found.at("vlogin"), kMaxLoginBytes, true, "vlogin");
  line.chkval = n("vchkval", 0, 2);
  return line;
}

} // namespace server
