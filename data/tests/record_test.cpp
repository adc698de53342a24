/*
 * Tests how record files are read and written for each FileId's Layout. parseRecords turns bytes
 * into typed Records and reports, through an out flag, whether the input was already canonical.
 * formatRecords writes canonical bytes, each record ending in CRLF. parseKeepingLines keeps the
 * read bytes in a shared string, so each Record holds a KeptLine. An unchanged record then saves
 * its original bytes, and a number set on it is rewritten inside that line. Bad input or
 * unwritable values throw DataError naming the file, record, line and field. The file also checks
 * names, field counts and field types per FileId.
 */
#include "data/files.h"
#include "data/record.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace data {
namespace {

// One parse-and-save case: the bytes read for the file's layout and the exact bytes a save must
// give back. The name becomes the test's suffix.
struct RoundTripCase {
  const char* name;
  FileId file;
  std::string input;
  std::string saved; ///< the canonical bytes written back
};

// Each byte from 0x80 to 0xFF once, 128 in all, to show bytes outside ASCII pass through quoted
// text untouched.
std::string highBytes() {
  std::string s;
  for (int c = 0x80; c <= 0xFF; ++c) {
    s += static_cast<char>(c);
  }
  return s;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, SavesCanonicalBytes) {
  const RoundTripCase& c = GetParam();
  const Layout& layout = layoutOf(c.file);
  bool canonical = false;
  // canonical starts false, so a case whose input equals its saved bytes passes only if the parse
  // sets the flag to true.
  std::vector<Record> records = parseRecords(layout, c.input, "test.enc", canonical);
  std::string saved = formatRecords(layout, records);
  EXPECT_EQ(saved, c.saved);
  // A copy writes input it was told is canonical as it is, so the flag must never be wrong.
  EXPECT_EQ(canonical, c.input == c.saved);
  // Canonical output is a fixed point.
  EXPECT_EQ(formatRecords(layout, parseRecords(layout, saved, "test.enc")), saved);
  // Records that keep the lines they were read from save the same bytes: only a line read in
  // canonical form is kept as it was.
  EXPECT_EQ(formatRecords(layout, parseKeepingLines(layout, std::make_shared<std::string>(c.input),
                                                    "test.enc", canonical)),
            c.saved);
}

// Two qpsd records already in canonical form. The quoted texts hold commas, a CRLF, outer blanks
// and an empty value. The second record has field 8 at the 16-bit minimum and field 13 at the
// 32-bit minimum.
const std::string kCanonicalQuestion =
    "\"P1\",\"Which is larger: 3, 4 and 5 or 12?\",\"3, 4 and 5\",\"12\",\"line one\r\nline "
    "two\",\" padded \",\"\",3,1,0,#TRUE#,\"Both, equal.\",7\r\n"
    "\"P2\",\"x\",\"a\",\"b\",\"c\",\"d\",\"e\",-32768,32767,5,#FALSE#,\"\",-2147483648\r\n";

// The cases where input and saved differ show each normalisation. Unquoted text gains quotes and
// loses outer blanks, and blanks outside fields go. LF-only or missing line ends become CRLF,
// truth values go upper case, and leading zeros and -0 are dropped. Empty fields become 0, "" or
// an empty date, trailing blank lines vanish, and a file of one empty line saves as nothing.
INSTANTIATE_TEST_SUITE_P(
    Records, RoundTrip,
    ::testing::Values(
        RoundTripCase{"CanonicalUnchanged", FileId::qpsd, kCanonicalQuestion, kCanonicalQuestion},
        RoundTripCase{
            "DatesAndTruth", FileId::tdd,
            "1,\"Quantitative\",4500,12,#2003-03-03#\r\n2,\"Verbal\",0,0,#2024-02-29#\r\n",
            "1,\"Quantitative\",4500,12,#2003-03-03#\r\n2,\"Verbal\",0,0,#2024-02-29#\r\n"},
        RoundTripCase{"HighBytesUnchanged", FileId::lin, "\"" + highBytes() + "\",1\r\n",
                      "\"" + highBytes() + "\",1\r\n"},
        RoundTripCase{"UnquotedTextBecomesQuoted", FileId::lin, "STUDENT,2\r\n",
                      "\"STUDENT\",2\r\n"},
        RoundTripCase{"BlanksAroundFieldsDropped", FileId::tsgd, "  1 ,  #TRUE#\t, #FALSE#  \r\n",
                      "1,#TRUE#,#FALSE#\r\n"},
        RoundTripCase{"UnquotedTextTrimmedQuotedKept", FileId::lin, "  a b  , 1\r\n\" a \",2\r\n",
                      "\"a b\",1\r\n\" a \",2\r\n"},
        RoundTripCase{"LineFeedOnlyEnds", FileId::qt1d, "1,\"P\"\n2,\"D\"\n",
                      "1,\"P\"\r\n2,\"D\"\r\n"},
        RoundTripCase{"LastLineWithoutEnd", FileId::qt1d, "1,\"P\"\r\n2,\"D\"",
                      "1,\"P\"\r\n2,\"D\"\r\n"},
        RoundTripCase{"EmptyFieldsAreEmptyZeroFalse", FileId::tdd, ",,,,\r\n", "0,\"\",0,0,\r\n"},
        RoundTripCase{"LowerCaseTruthAndLeadingZeros", FileId::tsgd, "007,#true#,#False#\r\n",
                      "7,#TRUE#,#FALSE#\r\n"},
        RoundTripCase{"TrailingBlankLinesDropped", FileId::qt1d, "1,\"P\"\r\n\r\n  \r\n\n",
                      "1,\"P\"\r\n"},
        // Each alone, so the canonical flag is checked for every kind of field.
        RoundTripCase{"LeadingZerosAlone", FileId::qt1d, "007,\"P\"\r\n", "7,\"P\"\r\n"},
        RoundTripCase{"MinusZeroAlone", FileId::qt1d, "-0,\"P\"\r\n", "0,\"P\"\r\n"},
        RoundTripCase{"LowerCaseTruthAlone", FileId::tsgd, "1,#true#,#FALSE#\r\n",
                      "1,#TRUE#,#FALSE#\r\n"},
        RoundTripCase{"BlankAfterQuoteAlone", FileId::lin, "\"a\" ,1\r\n", "\"a\",1\r\n"},
        RoundTripCase{"EmptyFile", FileId::qt1d, "", ""},
        RoundTripCase{"ClearedFileHoldsNoRecords", FileId::qt1d, "\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields are addressed by number from 1, and each getter reads the value as the layout's type
// parsed it.
TEST(Record, ParsedValuesAreTyped) {
  const Layout& layout = layoutOf(FileId::qpsd);
  std::vector<Record> r = parseRecords(layout, kCanonicalQuestion, "qpsd.enc");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].text(2), "Which is larger: 3, 4 and 5 or 12?");
  EXPECT_EQ(r[0].text(5), "line one\r\nline two");
  EXPECT_EQ(r[0].text(6), " padded ");
  EXPECT_EQ(r[0].i16(8), 3);
  EXPECT_TRUE(r[0].truth(11));
  // Field 11 is Bool, yet i16 on it gives kTrue, so a truth value reads as a 16-bit number.
  EXPECT_EQ(r[0].i16(11), kTrue);
  EXPECT_FALSE(r[1].truth(11));
  EXPECT_EQ(r[1].i16(8), -32768);
  // Writing -2147483647 - 1 spells the Int32 minimum without an out-of-range literal, since
  // 2147483648 does not fit int before the minus applies.
  EXPECT_EQ(r[1].i32(13), -2147483647 - 1);

  std::vector<Record> t =
      parseRecords(layoutOf(FileId::tdd), "1,\"Verbal\",10,3,#2003-03-03#\r\n", "tdd.enc");
  EXPECT_EQ(t[0].date(5), (Date{2003, 3, 3}));
}

// A fresh Record is built from fields set by number. formatRecord gives one line without the CRLF
// that formatRecords adds after each record.
TEST(Record, WritesWhatWasSet) {
  const Layout& layout = layoutOf(FileId::tdd);
  Record r(layout);
  r.setI32(1, 2);
  r.setText(2, "Verbal");
  r.setI32(3, 4500);
  r.setI32(4, 31);
  r.setDate(5, Date{2003, 3, 3});
  EXPECT_EQ(formatRecord(layout, r), "2,\"Verbal\",4500,31,#2003-03-03#");
}

// A record keeps its formatted line between saves; every kind of change must still reach the
// next save, and a change that makes the record unwritable must still be refused.
TEST(Record, EveryChangeReachesTheNextSave) {
  const Layout& layout = layoutOf(FileId::tdd);
  struct Change {
    const char* name;
    void (*apply)(Record&);
    const char* expected; ///< the second record's line after the change; nullptr: refused
  };
  // "same value" sets field 3 to the 4500 it already holds, so the line must not change. The date
  // case with Date{} saves an empty date field.
  const Change changes[] = {
      {"number", [](Record& r) { r.setI32(4, 12); }, "2,\"Verbal\",4500,12,#2003-03-03#"},
      {"text", [](Record& r) { r.setText(2, "Quantitative"); },
       "2,\"Quantitative\",4500,31,#2003-03-03#"},
      {"date", [](Record& r) { r.setDate(5, Date{}); }, "2,\"Verbal\",4500,31,"},
      {"same value", [](Record& r) { r.setI32(3, 4500); }, "2,\"Verbal\",4500,31,#2003-03-03#"},
      {"double quote", [](Record& r) { r.setText(2, "say \"hi\""); }, nullptr},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Records are rebuilt per case so changes never accumulate from one case to the next.
    std::vector<Record> records(2, Record(layout));
    records[0].setText(2, "Quantitative");
    records[1].setI32(1, 2);
    records[1].setText(2, "Verbal");
    records[1].setI32(3, 4500);
    records[1].setI32(4, 31);
    records[1].setDate(5, Date{2003, 3, 3});
    // Record 0 has only its text set, so its other fields format as defaults: 0 for numbers and an
    // empty date.
    const std::string first = "0,\"Quantitative\",0,0,\r\n";
    // This first format gives the records their kept lines, so the change applied after it tests
    // that a kept line is refreshed or refused.
    ASSERT_EQ(formatRecords(layout, records), first + "2,\"Verbal\",4500,31,#2003-03-03#\r\n");
    c.apply(records[1]);
    if (c.expected == nullptr) {
      EXPECT_THROW(formatRecords(layout, records), DataError);
    } else {
      EXPECT_EQ(formatRecords(layout, records), first + c.expected + "\r\n");
    }
  }
}

// formatRecords gives saved[0] a kept line. Equality must compare field values only, so an
// unformatted twin still compares equal.
TEST(Record, EqualityIgnoresWhetherARecordWasFormatted) {
  const Layout& layout = layoutOf(FileId::lin);
  std::vector<Record> saved(1, Record(layout));
  saved[0].setText(1, "STUDENT");
  formatRecords(layout, saved);
  Record fresh(layout);
  fresh.setText(1, "STUDENT");
  EXPECT_EQ(saved[0], fresh);
}

// set stores a value the record accepts but formatting refuses; why is a fragment the message must
// contain.
struct UnwritableCase {
  const char* name;
  FileId file;
  int field;
  void (*set)(Record&, int);
  const char* why;
};

class Unwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(Unwritable, FormatThrowsNamingTheField) {
  const UnwritableCase& c = GetParam();
  const Layout& layout = layoutOf(c.file);
  Record r(layout);
  c.set(r, c.field);
  try {
    // The bad record comes second, after a default one, so the message must count it as record 2.
    formatRecords(layout, {Record(layout), r}, "x.enc");
    FAIL() << "no error";
  } catch (const DataError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("x.enc, record 2"), std::string::npos) << m;
    // Field names come from the layout, indexed from 0 while field numbers start at 1.
    std::string field = "field " + std::to_string(c.field) + " (" +
                        layout.fields[static_cast<std::size_t>(c.field - 1)].name + ")";
    EXPECT_NE(m.find(field), std::string::npos) << m;
    EXPECT_NE(m.find(c.why), std::string::npos) << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, Unwritable,
    ::testing::Values(UnwritableCase{"DoubleQuoteInText", FileId::qpsd, 2,
                                     [](Record& r, int f) { r.setText(f, "say \"hi\""); },
                                     "double quote"},
                      UnwritableCase{"Int16OutOfRange", FileId::qpsd, 8,
                                     [](Record& r, int f) { r.setI32(f, 70000); }, "does not fit"},
                      UnwritableCase{"InvalidDate", FileId::tdd, 5,
                                     [](Record& r, int f) {
                                       // 2003 is not a leap year, so 29 February is refused here,
                                       // while the DatesAndTruth case shows 2024-02-29 accepted.
                                       r.setDate(f, Date{2003, 2, 29});
                                     },
                                     "not a valid date"}),
    [](const auto& info) { return std::string(info.param.name); });

// record counts records and line counts physical lines; the two part once a quoted text holds a
// line break.
struct MalformedCase {
  const char* name;
  FileId file;
  std::string bytes;
  int record;
  int line;
  int field; ///< 0 when the message names no field
  const char* why;
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, NamesFileRecordLineAndField) {
  const MalformedCase& c = GetParam();
  const Layout& layout = layoutOf(c.file);
  try {
    parseRecords(layout, c.bytes, "bad.enc");
    FAIL() << "no error";
  } catch (const DataError& e) {
    std::string m = e.what();
    std::string place =
        "bad.enc, record " + std::to_string(c.record) + ", line " + std::to_string(c.line);
    if (c.field > 0) {
      place += ", field " + std::to_string(c.field) + " (" +
               layout.fields[static_cast<std::size_t>(c.field - 1)].name + ")";
    }
    // rfind(place, 0) == 0 holds only when the message begins with the place, so the location must
    // come before the reason.
    EXPECT_EQ(m.rfind(place, 0), 0u) << m;
    EXPECT_NE(m.find(c.why), std::string::npos) << m;
  }
}

const std::string kGoodResult = "1,\"Quantitative\",300,12,#2003-03-03#\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, Malformed,
    ::testing::Values(
        MalformedCase{"TextInNumberField", FileId::tdd, "1,\"Verbal\",abc,12,\r\n", 1, 1, 3,
                      "expected a whole number"},
        MalformedCase{"QuotedNumber", FileId::tdd, "\"1\",\"Verbal\",3,12,\r\n", 1, 1, 1,
                      "expected a whole number"},
        MalformedCase{"NulByteInNumber", FileId::tdd,
                      std::string("1,\"Verbal\",3") + '\0' + "x,12,\r\n", 1, 1, 3,
                      "found \"3\\x00x\""},
        MalformedCase{"NumberTooBigFor16Bits", FileId::lin, "\"STUDENT\",70000\r\n", 1, 1, 2,
                      "does not fit"},
        MalformedCase{"NumberTooBigFor32Bits", FileId::tdd, "1,\"V\",2147483648,1,\r\n", 1, 1, 3,
                      "does not fit"},
        MalformedCase{"BadTruthValue", FileId::tsgd, "1,#YES#,#FALSE#\r\n", 1, 1, 2,
                      "#TRUE# or #FALSE#"},
        MalformedCase{"NumberInTruthField", FileId::tsgd, "1,-1,#FALSE#\r\n", 1, 1, 2,
                      "#TRUE# or #FALSE#"},
        MalformedCase{"BadDate", FileId::tdd, "1,\"V\",3,4,#2003-3-3#\r\n", 1, 1, 5, "date"},
        MalformedCase{"ImpossibleDate", FileId::tdd, "1,\"V\",3,4,#2003-02-30#\r\n", 1, 1, 5,
                      "not a valid date"},
        MalformedCase{"RecordCutShort", FileId::tdd, kGoodResult + "2,\"Verbal\",300\r\n", 2, 2, 3,
                      "cut short"},
        MalformedCase{"RecordSpreadOverLines", FileId::tdd,
                      kGoodResult + "2,\"Verbal\",\r\n300,12,#2003-03-03#\r\n", 2, 2, 3,
                      "cut short"},
        MalformedCase{"TooManyFields", FileId::tsgd, "1,#TRUE#,#FALSE#,7\r\n", 1, 1, 3,
                      "stray text after the last field"},
        MalformedCase{"BlankLineInTheMiddle", FileId::tdd, kGoodResult + "\r\n" + kGoodResult, 2, 2,
                      0, "blank line"},
        MalformedCase{"BlanksOnlyLineInTheMiddle", FileId::tdd,
                      kGoodResult + "   \r\n" + kGoodResult, 2, 2, 0, "blank line"},
        MalformedCase{"StrayTextAfterClosingQuote", FileId::lin, "\"STU\"DENT,1\r\n", 1, 1, 1,
                      "after the closing quote"},
        MalformedCase{"QuoteInsideUnquotedText", FileId::lin, "STU\"DENT\",1\r\n", 1, 1, 1,
                      "double quote"},
        MalformedCase{"UnterminatedQuote", FileId::lin, "\"a\",1\r\n\"STUDENT,1\r\n", 2, 2, 1,
                      "never closed"},
        MalformedCase{"LoneCarriageReturnAtRecordEnd", FileId::lin, "\"a\",1\r\"b\",2\r\n", 1, 1, 2,
                      "carriage return without a line feed"},
        MalformedCase{"LoneCarriageReturnInsideRecord", FileId::lin, "\"a\"\r,1\r\n", 1, 1, 1,
                      "carriage return without a line feed"},
        MalformedCase{"LineCountedPastQuotedLineBreak", FileId::lin,
                      "\"two\r\nlines\",1\r\n\"x\",y\r\n", 2, 3, 2, "expected a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
  FileId id;
  int fields;
  const char* working;
  const char* store;
};

// The working and store names differ for every file except lin, whose two names are the same.
TEST(Files, NamesAndFieldCounts) {
  const LayoutCase cases[] = {
      {FileId::qt1d, 2, "qt1d.enc", "dqtemp1.dll"},
      {FileId::qpsd, 13, "qpsd.enc", "dqpsmast.dll"},
      {FileId::qdsmd, 11, "qdsmd.enc", "dqdsmast.dll"},
      {FileId::t1, 2, "t1.enc", "dtemp1.dll"},
      {FileId::vrmd, 18, "vrmd.enc", "dvrmast.dll"},
      {FileId::vsmd, 13, "vsmd.enc", "dvsmast.dll"},
      {FileId::vcmd, 17, "vcmd.enc", "dvcmast.dll"},
      {FileId::cdd, 5, "cdd.enc", "dcomdet.dll"},
      {FileId::uspd, 9, "uspd.enc", "duserprof.dll"},
      {FileId::tdd, 5, "tdd.enc", "dtesdet.dll"},
      {FileId::tsgd, 3, "tsgd.enc", "dtesgiv.dll"},
      {FileId::lin, 2, "dlin.dll", "dlin.dll"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(shortName(c.id));
    EXPECT_EQ(layoutOf(c.id).fieldCount(), c.fields);
    EXPECT_EQ(workingName(c.id), c.working);
    EXPECT_EQ(storeName(c.id), c.store);
    // workingPath joins the folder with the working name and nothing else.
    EXPECT_EQ(workingPath("/app", c.id), std::filesystem::path("/app") / c.working);
  }
}

TEST(Files, FieldTypesOfTheBanks) {
  // The fields the screens address by number; a shifted type would misread every record.
  using T = FieldType;
  struct Expect {
    FileId id;
    int field;
    T type;
  };
  const Expect cases[] = {
      {FileId::qpsd, 8, T::Int16},  {FileId::qpsd, 11, T::Bool},  {FileId::qpsd, 13, T::Int32},
      {FileId::qdsmd, 1, T::Int32}, {FileId::qdsmd, 6, T::Bool},  {FileId::qdsmd, 11, T::Bool},
      {FileId::vrmd, 11, T::Bool},  {FileId::vrmd, 17, T::Int32}, {FileId::vrmd, 18, T::Bool},
      {FileId::vsmd, 4, T::Text},   {FileId::vsmd, 11, T::Bool},  {FileId::vcmd, 10, T::Int16},
      {FileId::vcmd, 11, T::Bool},  {FileId::cdd, 4, T::Bool},    {FileId::uspd, 8, T::Int32},
      {FileId::uspd, 9, T::Int16},  {FileId::tdd, 5, T::Date},    {FileId::tsgd, 3, T::Bool},
      {FileId::lin, 2, T::Int16},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(std::string(shortName(c.id)) + " field " + std::to_string(c.field));
    EXPECT_EQ(layoutOf(c.id).fields[static_cast<std::size_t>(c.field - 1)].type, c.type);
  }
}

// The bytes of a kept line belong to one record, which is what lets a number be rewritten where
// the line lies: the type allows a line to be moved to another record, never copied.
static_assert(!std::is_copy_constructible_v<KeptLine> && !std::is_copy_assignable_v<KeptLine>);
// A move that cannot throw lets std::vector relocate records by move when it grows. A copying
// relocation would drop every kept line.
static_assert(std::is_nothrow_move_constructible_v<KeptLine> &&
              std::is_nothrow_move_constructible_v<Record>);

// A record moved keeps its line, so a save writes it without formatting it again; a copy has
// none and is formatted afresh, to the same bytes.
TEST(KeptLine, GoesWithAMoveAndNeverWithACopy) {
  const Layout& layout = layoutOf(FileId::qpsd);
  bool canonical = false;
  const auto read = std::make_shared<std::string>(kCanonicalQuestion);
  std::vector<Record> records = parseKeepingLines(layout, read, "t", canonical);
  ASSERT_EQ(records.size(), 2u);
  // recordLines gives one view per record. For a record that keeps its line, the view points into
  // the bytes that were read.
  const std::vector<std::string_view> kept = recordLines(layout, records, "t");
  std::vector<Record> moved;
  moved.push_back(std::move(records[0]));
  // The copy is taken from the moved record, so it would inherit the line if copying carried one.
  const Record copied = moved[0];
  const std::vector<std::string_view> again = recordLines(layout, moved, "t");
  EXPECT_EQ(again[0].data(), kept[0].data()) << "the moved record kept its line where it lay";
  const std::vector<Record> copies{copied};
  const std::vector<std::string_view> fresh = recordLines(layout, copies, "t");
  EXPECT_NE(fresh[0].data(), kept[0].data()) << "a copy never shares the line's bytes";
  // Though its bytes are separate, the copy formats to the same text.
  EXPECT_EQ(fresh[0], kept[0]);
}

// A number field set in a record that keeps its line is rewritten inside the line: the saved
// line is what formatting the record afresh gives, whatever field and value.
TEST(KeptLine, FollowsEveryNumberFieldSet) {
  const Layout& layout = layoutOf(FileId::qpsd);
  struct Case {
    int field;
    std::int32_t value;
  };
  // The values hit both 16-bit limits and the 32-bit maximum. The Bool field 11 gets 0 and -1, and
  // -1 counts as true.
  for (const Case c : {Case{8, 5}, Case{8, -32768}, Case{9, 32767}, Case{10, 12}, Case{11, 0},
                       Case{11, -1}, Case{13, 2147483647}, Case{13, -7}}) {
    SCOPED_TRACE(c.field);
    SCOPED_TRACE(c.value);
    bool canonical = false;
    // Two records read together share the bytes they were read from; changing the first must
    // leave the second's line as read, and a copy taken before the change as it was.
    const auto read = std::make_shared<std::string>(kCanonicalQuestion);
    std::vector<Record> records = parseKeepingLines(layout, read, "t", canonical);
    ASSERT_EQ(records.size(), 2u);
    // These copies are taken before any change. A copy has no kept line, so editing records[0]
    // cannot reach them.
    const Record second = records[1];
    const std::vector<Record> before = records;
    {
      Record& r = records[0];
      // The setter is chosen by the layout's type, so one case list works whatever type each field
      // has.
      if (layout.fields[static_cast<std::size_t>(c.field - 1)].type == FieldType::Bool) {
        r.setTruth(c.field, c.value != 0);
      } else if (layout.fields[static_cast<std::size_t>(c.field - 1)].type == FieldType::Int16) {
        r.setI16(c.field, static_cast<std::int16_t>(c.value));
      } else {
        r.setI32(c.field, c.value);
      }
      // A second change of the same line, in another field.
      r.setI16(9, static_cast<std::int16_t>(r.i16(9) == 1 ? 2 : 1));
    }
    // The expected bytes come from formatting each record afresh, which ignores any kept line.
    std::string fresh;
    for (const Record& r : records) {
      fresh += formatRecord(layout, r) + "\r\n";
    }
    EXPECT_EQ(formatRecords(layout, records), fresh);
    EXPECT_EQ(records[1], second);
    // The copies in before still format to the exact bytes read.
    EXPECT_EQ(formatRecords(layout, before), kCanonicalQuestion);
    // The second record's line is the input's tail from "P2". It must end the saved bytes
    // unchanged, showing the edits stayed inside the first line.
    const std::string secondLine = kCanonicalQuestion.substr(kCanonicalQuestion.find("\"P2\""));
    EXPECT_EQ(fresh.substr(fresh.size() - secondLine.size()), secondLine);
  }
}

} // namespace
} // namespace data
