// The rules of the results screen that need no control: the scaled score, the list of section
// results with its pair totals, the time texts, the per-type counts of correct answers, the next
// test of the series, the addresses of the results web server and the promotional text.
#pragma once

#include "app/session.h"
#include "data/table.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

/// The scaled score of one test's marks (Verbal plus Quantitative): 200 for 0 or 1 marks, else
/// 5 x marks + 270.
std::int32_t Actual_Score(std::int16_t marks);

/// The time taken as the list shows it: hours, minutes and seconds, each "00" when 0, "0" and
/// the digit below 10, otherwise a blank and the number ("00: 25: 30" for 1530 s). Minutes
/// count up to 60 before an hour is taken off, so 3600 s reads "00: 60:00".
std::string timeText(std::int32_t seconds);

/// The list of finished sections as the summary builds it while it reads the section results.
struct SummaryList {
  std::string text;              ///< one line per record, a total line after each pair
  std::int16_t verbal_marks = 0; ///< marks of the last "Verbal" record
  std::int16_t quant_marks = 0;  ///< marks of the last record of any other section
  std::int16_t total_marks = 0;  ///< sum of the last pair, or the last record of an odd count
  std::vector<std::int32_t> pairScores; ///< the scaled score of each complete pair, in order
};

/// Walks the section results in file order, pairing records by position (the test number is
/// not consulted). `dateText` turns the record's date into its shown form. Marks are added
/// with 16-bit checks.
SummaryList buildSummaryList(const data::Table& tdd,
                             const std::function<std::string(const data::Date&)>& dateText);

/// Tops of the review links 1..count: each below the one before it, +450 twips for an odd
/// link (room for the total line of the pair above) and +240 for an even one. `top0` is the
/// top of the designed element 0.
std::vector<int> reviewLinkTops(int top0, int count);

/// Correct answers per type letter, by the first character of the question code.
struct TypeCounts {
  std::int16_t S = 0; ///< Sentence Correction
  std::int16_t C = 0; ///< Reading Comprehension
  std::int16_t R = 0; ///< Critical Reasoning
  std::int16_t P = 0; ///< Problem Solving
  std::int16_t D = 0; ///< Data Sufficiency
  bool operator==(const TypeCounts&) const = default;
};

/// The five question types.
enum class QuestionType {
  SentenceCorrection,
  CriticalReasoning,
  ReadingComprehension,
  ProblemSolving,
  DataSufficiency
};

/// The type a question code belongs to by its very first character ("S", "R", "C", "P" or
/// "D", case-sensitive); nothing for a blank, lower-case or any other first character.
std::optional<QuestionType> typeOfCode(std::string_view code);

/// Counts every response of every test whose chosen option equals its correct option, under
/// the first character of its question code (typeOfCode); a code of no type counts nowhere.
TypeCounts countCorrectByType(const data::Table& uspd);

/// Field `field` of record `record` of the working file `id` as a 16-bit number; a value past
/// that range throws std::overflow_error naming the file, the record and the field.
std::int16_t field16(const data::Table& table, data::FileId id, int record, int field);

/// The lowest test number not yet taken, 0 when every test is taken (or there are none).
std::int16_t nextTestNo(const data::Table& tsgd);

/// Reads the test status file afresh and returns the next test to take (0 when all are
/// taken); sets `g.g_test_no` when the result is not 0 and leaves it alone otherwise.
std::int16_t CheckTestNo(const std::filesystem::path& appDir, app::Globals& g);

/// A working file as a table; a file that does not exist reads as an empty table, a malformed
/// one throws data::DataError naming it.
data::Table loadOrEmpty(const std::filesystem::path& appDir, data::FileId id);

/// Percent-encodes a query value: the unreserved characters A-Z a-z 0-9 - . _ ~ stay, every
/// other byte becomes %XX (upper-case hex).
std::string percentEncode(std::string_view value);

/// The answers of every response in table order, five values per response (question code,
/// seconds, level, correct option, chosen option), each value percent-encoded and followed by
/// a literal comma, the separator the results server splits on.
std::string testData(const data::Table& uspd);

/// What the comparison page is told.
struct Comparison {
  TypeCounts counts;
  std::int16_t verbal = 0;
  std::int16_t quant = 0;
  std::int32_t total = 0; ///< scaled score
  std::string login;
  std::int16_t chkval = 2;
};

/// The score comparison address on `server` (scheme and host).
std::string comparisonAddress(const std::string& server, const Comparison& c);
/// The answer upload address on `server`; `testdata` as testData builds it (already encoded).
std::string uploadAddress(const std::string& server, std::int16_t tempval,
                          const std::string& testdata);
/// The order page on `server`.
std::string orderAddress(const std::string& server);

/// What the candidate is told when no web browser could open `address`: that the page could
/// not be opened, and the address to copy into a browser.
std::string pageNotOpenedText(const std::string& address);

/// The promotional text of the summary's second view.
std::string promotionText();

} // namespace results
