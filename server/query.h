// The two queries the desktop program sends, read strictly: the answer upload
// (tempval, testdata) and the score line of the comparison (vSC ... vchkval).
//
// The program percent-encodes every text value (unreserved characters stay) and joins the
// five values of each answer with literal commas, so testdata is split on its raw commas
// before any value is decoded. Texts arrive as Windows-1252 bytes and are kept as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// The longest request target (path and query) the server reads.
inline constexpr std::size_t kMaxTargetBytes = std::size_t{64} * 1024;
/// The most answers one upload may carry (the program's response table holds 500).
inline constexpr int kMaxAnswers = 500;
/// The longest question code and login name, in bytes after decoding.
inline constexpr std::size_t kMaxCodeBytes = 40;
inline constexpr std::size_t kMaxLoginBytes = 100;
/// Upper bounds of the numbers: a correct-answer count covers every response of a series,
/// section marks stay far below 100 (41 and 37 questions at most 1.75 points each), and the
/// seconds on one question stay within a day.
inline constexpr std::int32_t kMaxCount = kMaxAnswers;
inline constexpr std::int32_t kMaxSectionMarks = 100;
inline constexpr std::int32_t kMaxScaledScore = 5 * 2 * kMaxSectionMarks + 270;
inline constexpr std::int32_t kMaxSeconds = 86400;

/// A query the server refuses: the key concerned (empty for the query as a whole) and why,
/// in words a person reading the error page understands.
class QueryError : public std::runtime_error {
public:
  QueryError(std::string key, const std::string& reason)
      : std::runtime_error(reason), key_(std::move(key)) {}
  const std::string& key() const { return key_; }

private:
  std::string key_;
};

/// One recorded answer of an upload.
struct Answer {
  std::string code; ///< question code, UTF-8
  std::int32_t seconds = 0;
  std::int32_t level = 0;   ///< 1 to 5
  std::int32_t correct = 0; ///< 1 to 5
  std::int32_t chosen = 0;  ///< 0 (none) to 5
  bool operator==(const Answer&) const = default;
};

/// The answer upload.
struct Upload {
  std::int32_t tempval = 0;
  std::string testdata; ///< as sent (still encoded): what makes two uploads the same
  std::vector<Answer> answers;
};

/// The values of the comparison address.
struct ScoreLine {
  std::int32_t sc = 0; ///< correct Sentence Correction answers (vSC)
  std::int32_t rc = 0; ///< correct Reading Comprehension answers (vRC)
  std::int32_t cr = 0; ///< correct Critical Reasoning answers (vCR)
  std::int32_t ps = 0; ///< correct Problem Solving answers (vPS)
  std::int32_t ds = 0; ///< correct Data Sufficiency answers (vDS)
  std::int32_t verbal = 0;
  std::int32_t quant = 0;
  std::int32_t total = 0; ///< scaled score
  std::string login;      ///< UTF-8
  std::int32_t chkval = 0;
  bool operator==(const ScoreLine&) const = default;

  /// Every value in one text: two lines are the same score line exactly when their keys are
  /// equal.
  std::string key() const;
};

/// Decodes %XX escapes (either case of hex digit); every other character stays as it is.
/// Throws QueryError for `key` on a broken escape.
std::string percentDecode(std::string_view text, const std::string& key);

/// Windows-1252 bytes as UTF-8. Throws QueryError for `key` on a control character or one of
/// the five bytes that stand for no character.
std::string windows1252ToUtf8(std::string_view bytes, const std::string& key);

/// The query part of a request target ("" when it has none).
std::string_view queryOf(std::string_view target);

/// Reads the raw testdata value: groups of five comma-terminated values (question code,
/// seconds, level, correct option, chosen option).
std::vector<Answer> parseTestData(std::string_view raw);

/// Reads the query of the answer upload: tempval and testdata, each once, nothing else.
Upload parseUpload(std::string_view query);

/// Reads the query of the item statistics: empty, or format=json or format=csv. True for CSV.
bool parseItemsQuery(std::string_view query);

/// Reads the query of the comparison: the ten keys, each once, nothing else.
ScoreLine parseScoreLine(std::string_view query);

} // namespace server
