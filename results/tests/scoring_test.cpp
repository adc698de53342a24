/*
 * Checks the scoring and upload helpers of the results screen against fixed inputs: the scaled
 * score, time text, the summary list built from section records, overflow reporting, review link
 * spacing, correct counts by question type, the next-test lookup, and the addresses sent to the
 * results server. Most tests build a Table from the layout of the file it stands for, add records
 * and pass it in. The CheckTestNo tests instead save the status file into a temporary folder and
 * let the function read it from there.
 */
#include "data/files.h"
#include "data/schema.h"
#include "results/scoring.h"
#include "results/tests/records.h"
#include "tests/support/scenario.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using data::FileId;
using results::Actual_Score;

using resultstest::sectionResult;

// A response in test 1, Verbal, with only the code and answers set; seconds and level stay unset
// unless a test sets them.
data::RecordOf<data::Uspd> response(const std::string& code, int correct, int chosen) {
  data::RecordOf<data::Uspd> r;
  r.set(data::Uspd::questionId, code);
  r.set(data::Uspd::test, 1);
  r.set(data::Uspd::section, "Verbal");
  r.set(data::Uspd::correctAnswer, static_cast<std::int16_t>(correct));
  r.set(data::Uspd::chosenAnswer, static_cast<std::int16_t>(chosen));
  return r;
}

// Date formatter handed to buildSummaryList; it gives the year-month-day text seen in the list
// lines.
std::string isoDay(const data::Date& d) {
  return ui::Platform::isoDate(d);
}

// From two marks on, the table rises by 5 per mark: 2 gives 280, 40 gives 470 and 78 gives 660.
// Both 0 and 1 stay at 200. The largest 16-bit mark gives 164105, which is past 16 bits, so the
// score needs its 32-bit type.
TEST(ActualScore, ScalesMarksWithAFloorOf200) {
  struct Case {
    const char* name;
    std::int16_t marks;
    std::int32_t score;
  };
  const Case cases[] = {{"no marks", 0, 200},
                        {"one mark", 1, 200},
                        {"two marks", 2, 280},
                        {"three marks", 3, 285},
                        {"forty marks", 40, 470},
                        {"every question", 78, 660},
                        {"largest marks", 32767, 164105}};
  for (const Case& c : cases)
    EXPECT_EQ(Actual_Score(c.marks), c.score) << c.name;
}

// The cases show the layout. Hours appear only above 3600 seconds, so 3600 reads as 60 minutes. A
// space comes before minutes or seconds only when they have two digits, so 605 gives 00: 10:05 and
// 3725 gives 01:02:05.
TEST(TimeText, ShowsHoursMinutesAndSecondsWithTheirBlanks) {
  struct Case {
    const char* name;
    std::int32_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {"two-digit minutes and seconds", 1530, "00: 25: 30"},
      {"one-digit seconds", 605, "00: 10:05"},
      {"past the hour", 3725, "01:02:05"},
      {"exactly an hour stays in minutes", 3600, "00: 60:00"},
      {"an hour and a minute", 3660, "01:01:00"},
      {"nothing", 0, "00:00:00"},
      {"the whole section", 4500, "01: 15:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(results::timeText(c.seconds), c.text) << c.name;
}

// Records pair by position, first with second and third with fourth, and each pair's summed marks
// go through Actual_Score. A leftover record gets no total line, but its marks become both the
// quant and the total marks, while verbal keeps the last pair's value. In the last case the first
// pair sums 1 + 0 = 1, scoring 200, and the fifth record counts as quant although it is named
// verbal.
TEST(SummaryList, PairsRecordsByPositionAndTotalsEachPair) {
  struct Case {
    const char* name;
    std::vector<data::Record> records;
    std::vector<std::int32_t> pairScores;
    std::int16_t verbal, quant, total;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}, 0, 0, 0},
      {"one record leaves no total", {sectionResult(1, "Quantitative", 60, 20)}, {}, 0, 20, 20},
      {"one pair",
       {sectionResult(1, "Quantitative", 60, 20), sectionResult(1, "Verbal", 60, 18)},
       {Actual_Score(38)},
       18,
       20,
       38},
      {"three records: the third stands alone",
       {sectionResult(1, "Quantitative", 60, 20), sectionResult(1, "Verbal", 60, 18),
        sectionResult(2, "Quantitative", 60, 7)},
       {Actual_Score(38)},
       18,
       7,
       7},
      {"pairs go by position, not by test number",
       {sectionResult(1, "Quantitative", 60, 1), sectionResult(2, "Verbal", 60, 0),
        sectionResult(3, "Quantitative", 60, 30), sectionResult(3, "Verbal", 60, 10),
        sectionResult(4, "verbal", 60, 5)},
       {200, Actual_Score(40)},
       10,
       5,
       5},
  };
  for (const Case& c : cases) {
    data::Table tdd(data::layoutOf(FileId::tdd));
    for (const auto& r : c.records)
      tdd.add(r);
    const auto list = results::buildSummaryList(tdd, isoDay);
    EXPECT_EQ(list.pairScores, c.pairScores) << c.name;
    EXPECT_EQ(list.verbal_marks, c.verbal) << c.name;
    EXPECT_EQ(list.quant_marks, c.quant) << c.name;
    EXPECT_EQ(list.total_marks, c.total) << c.name;
  }
}

// The second line of a pair starts with 1 and has an extra tab after the section name. The pair's
// 21 + 19 = 40 marks give the total 470.
TEST(SummaryList, LinesCarryTabsTimesMarksAndDates) {
  data::Table tdd(data::layoutOf(FileId::tdd));
  tdd.add(sectionResult(1, "Quantitative", 1530, 21, {2003, 3, 3}));
  tdd.add(sectionResult(1, "Verbal", 605, 19, {2003, 3, 3}));
  tdd.add(sectionResult(2, "Quantitative", 3725, 0, {2003, 3, 4}));
  const auto list = results::buildSummaryList(tdd, isoDay);
  EXPECT_EQ(list.text, "\tQuantitative\t00: 25: 30\t\t21\t2003-03-03\r\n"
                       "1\tVerbal\t\t00: 10:05\t\t19\t2003-03-03\r\n"
                       "\tTotal Score : \t\t\t470\r\n"
                       "\tQuantitative\t01:02:05\t\t0\t2003-03-04\r\n");
}

// Each 30000 fits in 16 bits, but the pair's sum of 60000 does not, and that sum raises
// overflow_error.
TEST(SummaryList, MarksPastSixteenBitsAreAnError) {
  data::Table tdd(data::layoutOf(FileId::tdd));
  tdd.add(sectionResult(1, "Quantitative", 60, 30000));
  tdd.add(sectionResult(1, "Verbal", 60, 30000));
  EXPECT_THROW(results::buildSummaryList(tdd, isoDay), std::overflow_error);
}

// The message opens with the file, the 1-based record and the field, then gives the cause. That is
// either a single value past 16 bits or a pair whose sum is past it; a pair is named by its second
// record.
TEST(SummaryList, MarksPastSixteenBitsAreNamedByRecordAndField) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> marks;
    const char* place;
    const char* why;
  } cases[] = {
      {"OneRecord", {12, 40000}, "tdd.enc, record 2, field 4 (marks): ", "40000 marks"},
      {"APair", {12, 30, 20000, 20000}, "tdd.enc, record 4, field 4 (marks): ", "add up to 40000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::Table tdd(data::layoutOf(FileId::tdd));
    for (std::size_t i = 0; i < c.marks.size(); ++i)
      tdd.add(sectionResult(1, i % 2 == 0 ? "Quantitative" : "Verbal", 60, c.marks[i]));
    try {
      results::buildSummaryList(tdd, isoDay);
      ADD_FAILURE() << "no error";
    } catch (const std::overflow_error& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(c.place, 0), 0u) << m;
      EXPECT_NE(m.find(c.why), std::string::npos) << m;
    }
  }
}

// A test number in the status file that does not fit 16 bits is reported with the same file,
// record and field prefix.
TEST(NextTest, ATestNumberPastSixteenBitsIsNamedByRecordAndField) {
  data::Table tsgd(data::layoutOf(FileId::tsgd));
  for (std::int32_t test : {1, 40000}) {
    data::RecordOf<data::Tsgd> r;
    r.set(data::Tsgd::test, test);
    r.set(data::Tsgd::taken, test == 1);
    tsgd.add(r);
  }
  try {
    results::nextTestNo(tsgd);
    ADD_FAILURE() << "no error";
  } catch (const std::overflow_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("tsgd.enc, record 2, field 1 (test): 40000", 0), 0u)
        << e.what();
  }
}

// The first link sits 450 below the given top, and the gaps then alternate 240 and 450. From 1000
// the links land at 1450, 1690, 2140, 2380 and 2830, with the larger gap before each odd link.
// Zero links give an empty list.
TEST(ReviewLinks, OddLinksLeaveRoomForTheTotalLine) {
  EXPECT_EQ(results::reviewLinkTops(1000, 0), std::vector<int>{});
  EXPECT_EQ(results::reviewLinkTops(1000, 5), (std::vector<int>{1450, 1690, 2140, 2380, 2830}));
}

// Only responses whose chosen answer equals the correct one are counted. Each is counted under the
// code's first character, and only when that character is S, C, R, P or D.
TEST(TypeCounts, GoByTheFirstCharacterOfTheQuestionCode) {
  struct Case {
    const char* name;
    std::vector<data::Record> responses;
    results::TypeCounts counts;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"each letter counts for itself",
       {response("S12", 2, 2), response("C1", 1, 1), response("R7", 3, 3), response("P2", 4, 4),
        response("D9", 5, 5), response("S3", 1, 1)},
       {.S = 2, .C = 1, .R = 1, .P = 1, .D = 1}},
      {"wrong or missing answers count nowhere", {response("S12", 3, 0), response("P2", 3, 4)}, {}},
      {"blank, lower-case and other first characters count nowhere",
       {response(" S12", 2, 2), response("s12", 2, 2), response("", 1, 1), response("X1", 1, 1)},
       {}},
      {"the type field is not consulted: the code decides",
       {[] {
         auto r = response("P5", 2, 2);
         r.set(data::Uspd::type, "D");
         return r;
       }()},
       {.P = 1}},
  };
  for (const Case& c : cases) {
    data::Table uspd(data::layoutOf(FileId::uspd));
    for (const auto& r : c.responses)
      uspd.add(r);
    EXPECT_EQ(results::countCorrectByType(uspd), c.counts) << c.name;
  }
}

// The lowest test number not taken wins, whatever the record order. The result 0 means there is
// none, either because the file is empty or because every test has been taken.
TEST(CheckTestNo, FindsTheLowestTestNotTakenAndSetsTheGlobalOnlyThen) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> status;
    std::int16_t expected;
  };
  const std::vector<Case> cases = {
      {"empty file", {}, 0},
      {"all taken", {{1, true}, {2, true}}, 0},
      {"unordered", {{3, false}, {1, true}, {2, false}}, 2},
      {"first not taken", {{1, false}, {2, false}}, 1},
  };
  for (const Case& c : cases) {
    support::TempDir dir;
    data::Table tsgd(data::layoutOf(FileId::tsgd));
    for (const auto& [test, taken] : c.status)
      tsgd.add(support::testStatus(test, taken));
    data::saveTable(dir.path(), FileId::tsgd, tsgd);
    app::Globals g;
    // Preset to a value no case expects, so a global that CheckTestNo leaves alone still reads 9.
    g.g_test_no = 9;
    data::AppDir folder(dir.path());
    EXPECT_EQ(results::CheckTestNo(folder, g), c.expected) << c.name;
    EXPECT_EQ(g.g_test_no, c.expected == 0 ? 9 : c.expected) << c.name;
  }
}

// With no saved status file the result is 0. After a file with test 4 not taken is saved, the same
// folder gives 4, so the file is read again on each call.
TEST(CheckTestNo, ReadsTheFileAfreshAndTreatsAMissingOneAsEmpty) {
  support::TempDir dir;
  data::AppDir folder(dir.path());
  app::Globals g;
  EXPECT_EQ(results::CheckTestNo(folder, g), 0);
  data::Table tsgd(data::layoutOf(FileId::tsgd));
  tsgd.add(support::testStatus(4, false));
  data::saveTable(dir.path(), FileId::tsgd, tsgd);
  EXPECT_EQ(results::CheckTestNo(folder, g), 4);
  // A taken field that is not a boolean makes the read fail with DataError.
  std::ofstream(data::workingPath(dir.path(), FileId::tsgd)) << "4,#MAYBE#,#FALSE#\r\n";
  EXPECT_THROW(results::CheckTestNo(folder, g), data::DataError);
}

// Letters, digits and - . _ ~ pass through. Every other byte becomes % and two upper-case hex
// digits, bytes above 127 included.
TEST(PercentEncode, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
  struct Case {
    const char* name;
    std::string value;
    const char* encoded;
  };
  const std::vector<Case> cases = {
      {"plain name", "STUDENT", "STUDENT"},
      {"number", "-470", "-470"},
      {"unreserved marks", "a.b_c~d-e", "a.b_c~d-e"},
      {"query separators", "a&b=c d", "a%26b%3Dc%20d"},
      {"comma, plus, percent, slash", ",+%/", "%2C%2B%25%2F"},
      {"8-bit byte", "caf\xe9", "caf%E9"},
      {"empty", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(results::percentEncode(c.value), c.encoded) << c.name;
}

// For each response, testData writes the code, seconds, level, correct answer and chosen answer,
// each followed by a comma. The code is percent-encoded, as P 1&x=2 shows. An empty table gives an
// empty string.
TEST(Addresses, CarryTheKeysInOrderWithEncodedValues) {
  data::Table uspd(data::layoutOf(FileId::uspd));
  auto r = response("S12", 2, 2);
  r.set(data::Uspd::seconds, 45);
  r.set(data::Uspd::level, 3);
  uspd.add(r);
  auto odd = response("P 1&x=2", 4, 0);
  odd.set(data::Uspd::seconds, 7);
  odd.set(data::Uspd::level, 5);
  uspd.add(odd);
  EXPECT_EQ(results::testData(uspd), "S12,45,3,2,2,P%201%26x%3D2,7,5,4,0,");
  EXPECT_EQ(results::testData(data::Table(data::layoutOf(FileId::uspd))), "");

  // The upload address takes the answer data as given and appends it after testdata=.
  EXPECT_EQ(results::uploadAddress("http://h", 1, "S12,45,3,2,2,"),
            "http://h/php/DiagData.php?tempval=1&testdata=S12,45,3,2,2,");
  // The fields in order are the counts by type, verbal 18, quant 20, total 460, the login name and
  // the check value. In the address only the login name needs encoding.
  results::Comparison c{{.S = 1, .C = 2, .R = 3, .P = 4, .D = 5}, 18, 20, 460, "A B&C", 1};
  EXPECT_EQ(results::comparisonAddress("http://h", c),
            "http://h/php/Vantrelcompare.php?vSC=1&vRC=2&vCR=3&vPS=4&vDS=5&vVerbal=18&vQuant=20"
            "&vTotal=460&vlogin=A%20B%26C&vchkval=1");
  EXPECT_EQ(results::orderAddress("https://x.example"), "https://x.example/order.htm");
}

// The text starts with a blank line before the first bullet and ends on a full stop, with no
// trailing line break.
TEST(Promotion, TextHasItsBulletsInOrderAndEndsWithoutABreak) {
  const std::string t = results::promotionText();
  EXPECT_EQ(t.rfind("\r\n\r\n * Five Full Length Tests like the diagnostic test you just took"
                    "\r\n\r\n * Each test is computer Adaptive",
                    0),
            0u);
  EXPECT_NE(t.find("1000 questions.\r\n\r\n * Identify your weak areas"), std::string::npos);
  EXPECT_NE(t.find("test series\r\n\r\nKORVAT is probably the most important criterion for your "
                   "admission to a top B-School.\r\n\r\nPractice, Practice and Practice is the "
                   "key to success."),
            std::string::npos);
  EXPECT_EQ(t.back(), '.');
}

} // namespace
