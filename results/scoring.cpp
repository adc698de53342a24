/*
 * Holds the rules behind the results screen. It converts marks to scaled scores and formats times.
 * It walks the section results into the summary list, totalling each consecutive pair of records.
 * It counts correct responses per type letter and finds the lowest untaken test. It also builds
 * the result server addresses and their percent-encoded data. Values read from working files are
 * narrowed to 16 bits, and any overflow is rethrown as std::overflow_error naming the file, record
 * and field.
 */
#include "results/scoring.h"

#include "data/files.h"

#include <stdexcept>

namespace results {

namespace {

const std::string kTab = "\t";
const std::string kBr = "\r\n";

// Minutes and seconds of the time text: "00", "0" and the digit, or a blank and the number.
std::string timePart(std::int32_t n) {
  // Zero shows as "00" and 5 as "05", while 25 gets a leading blank, " 25".
  if (n == 0)
    return "00";
  if (n < 10)
    return "0" + std::to_string(n);
  return " " + std::to_string(n);
}

/// A field of a working file's record, as a message names it.
std::string placeOf(data::FileId id, int record, int field) {
  const data::Layout& layout = data::layoutOf(id);
  // Fields are numbered from 1, so field 4 reads the layout's fields[3].
  return data::workingName(id) + ", record " + std::to_string(record) + ", field " +
         std::to_string(field) + " (" + layout.fields[static_cast<std::size_t>(field - 1)].name +
         ")";
}

/// Where the marks of section result `record` sit.
std::string marksPlace(int record) {
  return placeOf(data::FileId::tdd, record, 4);
}

} // namespace

std::int32_t Actual_Score(std::int16_t marks) {
  // For example, 1 mark gives 200, 2 marks give 280, and 10 give 320.
  if (marks < 2)
    return 200;
  return 5 * static_cast<std::int32_t>(marks) + 270;
}

std::string timeText(std::int32_t seconds) {
  std::int32_t m = seconds / 60;
  const std::int32_t s = seconds - 60 * m;
  std::int32_t h = 0;
  // Only one hour is ever split off, so 3700 s reads hours "01" and minutes 1.
  if (m > 60) {
    h = 1;
    m -= 60;
  }
  const std::string hours = h > 0 ? "0" + std::to_string(h) : "00";
  return hours + ":" + timePart(m) + ":" + timePart(s);
}

SummaryList buildSummaryList(const data::Table& tdd,
                             const std::function<std::string(const data::Date&)>& dateText) {
  SummaryList list;
  std::int16_t running = 0;
  for (int k = 1; k < tdd.next(); ++k) {
    const data::Record& rec = tdd[k];
    const std::int32_t marks = rec.i32(4);
    const std::string& section = rec.text(2);
    // The marks go into verbal_marks for a "Verbal" record and into quant_marks otherwise, each
    // keeping only its latest record.
    try {
      (section == "Verbal" ? list.verbal_marks : list.quant_marks) = app::to16(marks);
    } catch (const std::overflow_error&) {
      throw std::overflow_error(marksPlace(k) + ": " + std::to_string(marks) +
                                " marks do not fit the summary's count of at most 32767");
    }
    try {
      // The running sum restarts after each pair. An overflow reports the sum of this record and
      // the one before in 64 bits, so the message shows the true total.
      running = app::add16(running, marks);
    } catch (const std::overflow_error&) {
      throw std::overflow_error(marksPlace(k) +
                                ": the marks of this record and the one before add up to " +
                                std::to_string(std::int64_t{running} + marks) +
                                ", more than the summary's count of at most 32767");
    }
    // Set before the pair reset below, so after an even count it still holds the last pair's sum.
    list.total_marks = running;

    const std::string time = timeText(rec.i32(3));
    const std::string tail = std::to_string(marks) + kTab + dateText(rec.date(5)) + kBr;
    if (section == "Verbal") {
      // Verbal lines begin with the record's field 1 number. Other sections begin with a tab and
      // their own name.
      list.text +=
          std::to_string(rec.i32(1)) + kTab + "Verbal" + kTab + kTab + time + kTab + kTab + tail;
    } else {
      list.text += kTab + section + kTab + time + kTab + kTab + tail;
    }

    // Records are paired by position: 1 with 2, 3 with 4, and so on. An odd last record gets no
    // total line.
    if (k % 2 == 0) {
      const std::int32_t score = Actual_Score(running);
      list.pairScores.push_back(score);
      list.text += kTab + "Total Score : " + kTab + kTab + kTab + std::to_string(score) + kBr;
      running = 0;
    }
  }
  return list;
}

std::vector<int> reviewLinkTops(int top0, int count) {
  std::vector<int> tops;
  int top = top0;
  for (int k = 1; k <= count; ++k) {
    // With top0 1000 and a count of 3, the tops are 1450, 1690 and 2140.
    top += (k % 2 == 1) ? 450 : 240;
    tops.push_back(top);
  }
  return tops;
}

std::optional<QuestionType> typeOfCode(std::string_view code) {
  // Only the very first character decides; a leading blank trims to nothing.
  switch (code.empty() ? ' ' : code.front()) {
  case 'S':
    return QuestionType::SentenceCorrection;
  case 'C':
    return QuestionType::ReadingComprehension;
  case 'R':
    return QuestionType::CriticalReasoning;
  case 'P':
    return QuestionType::ProblemSolving;
  case 'D':
    return QuestionType::DataSufficiency;
  default:
    return std::nullopt;
  }
}

TypeCounts countCorrectByType(const data::Table& uspd) {
  TypeCounts counts;
  for (int i = 1; i < uspd.next(); ++i) {
    const data::Record& rec = uspd[i];
    // Field 4 is the correct option and field 5 the chosen one. Only responses where they are
    // equal count.
    if (rec.i16(4) != rec.i16(5))
      continue;
    const std::optional<QuestionType> type = typeOfCode(rec.text(1));
    if (!type)
      continue;
    std::int16_t* counter = nullptr;
    switch (*type) {
    case QuestionType::SentenceCorrection:
      counter = &counts.S;
      break;
    case QuestionType::ReadingComprehension:
      counter = &counts.C;
      break;
    case QuestionType::CriticalReasoning:
      counter = &counts.R;
      break;
    case QuestionType::ProblemSolving:
      counter = &counts.P;
      break;
    case QuestionType::DataSufficiency:
      counter = &counts.D;
      break;
    }
    *counter = app::add16(*counter, 1);
  }
  return counts;
}

std::int16_t field16(const data::Table& table, data::FileId id, int record, int field) {
  const std::int32_t value = table[record].i32(field);
  try {
    return app::to16(value);
  } catch (const std::overflow_error&) {
    throw std::overflow_error(placeOf(id, record, field) + ": " + std::to_string(value) +
                              " is past the 16-bit range the program counts in (-32768 to "
                              "32767)");
  }
}

std::int16_t nextTestNo(const data::Table& tsgd) {
  int lowest = 0; // the record of the lowest test not taken
  for (int i = 1; i < tsgd.next(); ++i) {
    const data::Record& rec = tsgd[i];
    // A true field 2 marks the test as taken.
    if (rec.truth(2))
      continue;
    // The strict comparison keeps the earlier record when two untaken tests share a number.
    if (lowest == 0 || rec.i32(1) < tsgd[lowest].i32(1))
      lowest = i;
  }
  // Only the chosen record's number is narrowed, so an out-of-range number elsewhere in the file
  // is never checked.
  return lowest != 0 ? field16(tsgd, data::FileId::tsgd, lowest, 1) : std::int16_t{0};
}

std::int16_t CheckTestNo(const std::filesystem::path& appDir, app::Globals& g) {
  const std::int16_t next = nextTestNo(loadOrEmpty(appDir, data::FileId::tsgd));
  // A result of 0 leaves g.g_test_no unchanged.
  if (next != 0)
    g.g_test_no = next;
  return next;
}

data::Table loadOrEmpty(const std::filesystem::path& appDir, data::FileId id) {
  std::error_code ec;
  // Only a clear "does not exist" gives the empty table. If the existence check itself fails,
  // loadTable is left to read the file and report the problem.
  if (!std::filesystem::exists(data::workingPath(appDir, id), ec) && !ec) {
    return data::Table(data::layoutOf(id));
  }
  return data::loadTable(appDir, id);
}

std::string percentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reserves the input size, the least the output can be, since each byte adds one or three
  // characters.
  out.reserve(value.size());
  for (const char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      // The high and low nibbles become two hex digits, so a blank becomes "%20".
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string testData(const data::Table& uspd) {
  std::string out;
  for (int i = 1; i < uspd.next(); ++i) {
    const data::Record& rec = uspd[i];
    // Only the question code is encoded, since the numbers contain no reserved characters. Every
    // value ends in a comma, so the result has a trailing comma and an empty table gives "".
    out += percentEncode(rec.text(1)) + ",";
    out += std::to_string(rec.i32(6)) + ",";
    out += std::to_string(rec.i32(8)) + ",";
    out += std::to_string(rec.i16(4)) + ",";
    out += std::to_string(rec.i16(5)) + ",";
  }
  return out;
}

std::string comparisonAddress(const std::string& server, const Comparison& c) {
  auto n = [](std::int32_t v) { return std::to_string(v); };
  // Only the login is encoded; every other parameter is a decimal number.
  return server + "/php/Vantrelcompare.php?vSC=" + n(c.counts.S) + "&vRC=" + n(c.counts.C) +
         "&vCR=" + n(c.counts.R) + "&vPS=" + n(c.counts.P) + "&vDS=" + n(c.counts.D) +
         "&vVerbal=" + n(c.verbal) + "&vQuant=" + n(c.quant) + "&vTotal=" + n(c.total) +
         "&vlogin=" + percentEncode(c.login) + "&vchkval=" + n(c.chkval);
}

std::string uploadAddress(const std::string& server, std::int16_t tempval,
                          const std::string& testdata) {
  // testdata is appended unchanged, so it must already be encoded as testData builds it.
  return server + "/php/DiagData.php?tempval=" + std::to_string(tempval) + "&testdata=" + testdata;
}

std::string orderAddress(const std::string& server) {
  return server + "/order.htm";
}

std::string pageNotOpenedText(const std::string& address) {
  return "The page could not be opened: no web browser could be started for it.\r\n\r\n"
         "To see it, copy this address into a web browser:\r\n\r\n" +
         address;
}

std::string promotionText() {
  const std::string br2 = kBr + kBr;
  // The text opens with two line breaks and separates each bullet with a blank line.
  std::string t = br2;
  t += " * Five Full Length Tests like the diagnostic test you just took" + br2;
  t += " * Each test is computer Adaptive - similar to the actual KORVAT, that is the questions "
       "you get are not a standard set. The questions you get depend on your responses to "
       "previous questions." +
       br2;
  t += " * The only computer Adaptive tests available over the Internet. Database of more than "
       "1000 questions." +
       br2;
  t += " * Identify your weak areas and focus your preparation accordingly" + br2;
  t += " * Increase your comfort level in the computerized testing environment" + br2;
  t += " * Score higher on the actual KORVAT after practicing on the test series" + br2;
  t +=
      "KORVAT is probably the most important criterion for your admission to a top B-School." + br2;
  t += "Practice, Practice and Practice is the key to success.";
  return t;
}

} // namespace results
