/*
 * Tests checkStore against a sample store. The untouched sample must yield no problems at all.
 * Each BrokenCase spoils one thing in a fresh copy and expects a problem of its severity, with
 * exactly its place and a message containing the given part. The cases are grouped into banks,
 * passages, plans and history, each a suite of the one parameterized test Broken, named by the
 * case's name.
 */
#include "data/check.h"
#include "data/schema.h"
#include "data/tests/sample_store.h"

#include <functional>
#include <gtest/gtest.h>

namespace data {
namespace {

using Severity = Problem::Severity;

// Puts each problem on its own line, so a failing expectation shows everything checkStore
// reported, not only the missing match.
std::string describe(const std::vector<Problem>& problems) {
  std::string s;
  for (const Problem& p : problems) {
    s += (p.severity == Severity::Error ? "error: " : "warning: ") + p.place + ": " + p.message +
         "\n";
  }
  return s;
}

// The verbal plan's size of 41 is asserted first because the plan cases count from it, for example
// LongVerbalPlan adding one record to reach 42.
TEST(CheckStore, SampleStoreIsSound) {
  StoreTables store = testing::sampleStore();
  ASSERT_EQ(store.of(FileId::t1).size(), 41);
  std::vector<Problem> problems = checkStore(store);
  EXPECT_TRUE(problems.empty()) << describe(problems);
  EXPECT_FALSE(hasErrors(problems));
}

// One way to spoil the sample. `spoil` changes the tables in place, and the expected problem is
// matched by severity, exact place and a part of its message.
struct BrokenCase {
  const char* name;
  std::function<void(StoreTables&)> spoil;
  Severity severity;
  const char* place;
  const char* message; ///< a part of the message
};

class Broken : public ::testing::TestWithParam<BrokenCase> {};

// Passes when at least one reported problem matches, and others may appear too. hasErrors must
// also agree with the expected severity, so a warning case fails if any error is reported
// alongside it.
TEST_P(Broken, ReportsTheProblemWithItsPlace) {
  const BrokenCase& c = GetParam();
  StoreTables store = testing::sampleStore();
  c.spoil(store);
  std::vector<Problem> problems = checkStore(store);
  bool found = false;
  for (const Problem& p : problems) {
    found = found || (p.severity == c.severity && p.place == c.place &&
                      p.message.find(c.message) != std::string::npos);
  }
  EXPECT_TRUE(found) << describe(problems);
  EXPECT_EQ(hasErrors(problems), c.severity == Severity::Error) << describe(problems);
}

// Lets the lambdas reach a table by its FileId instead of through its schema's rows.
Table& of(StoreTables& s, FileId id) {
  return s.of(id);
}

const Severity kError = Severity::Error;
const Severity kWarning = Severity::Warning;

// The lower-case, padded types " d " and "r " must be accepted, so no problem may appear at all.
TEST(CheckStore, PlanTypesAreComparedTrimmedAndUpperCased) {
  StoreTables store = testing::sampleStore();
  store.rows<Qt1d>()[2].set(Qt1d::type, " d ");
  store.rows<T1>()[2].set(T1::type, "r ");
  std::vector<Problem> problems = checkStore(store);
  EXPECT_TRUE(problems.empty()) << describe(problems);
}

// Places use 1-based record slots and the layout's field numbers. IdWithANulByte expects the NUL
// byte written out as \x00 in the message, so a reported id is escaped rather than cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Banks, Broken,
    ::testing::Values(
        BrokenCase{"DuplicateId", [](StoreTables& s) { s.rows<Qpsd>()[4].set(Qpsd::id, "P2"); },
                   kError, "dqpsmast.dll, record 4, field 1 (id)", "already used by record 2"},
        BrokenCase{"IdOfAnotherType",
                   [](StoreTables& s) { s.rows<Vrmd>()[3].set(Vrmd::id, "S99"); }, kError,
                   "dvrmast.dll, record 3, field 1 (id)", "does not start with R"},
        BrokenCase{"IdWithANulByte",
                   [](StoreTables& s) { s.rows<Vrmd>()[3].set(Vrmd::id, std::string("X\0Y", 3)); },
                   kError, "dvrmast.dll, record 3, field 1 (id)",
                   "question id \"X\\x00Y\" does not start with R"},
        BrokenCase{"LevelOutOfRange",
                   [](StoreTables& s) { s.rows<Qpsd>()[4].set(Qpsd::level, std::int16_t{6}); },
                   kError, "dqpsmast.dll, record 4, field 8 (level)", "must be 1 to 5"},
        BrokenCase{"PassageLevelZero",
                   [](StoreTables& s) { s.rows<Cdd>()[2].set(Cdd::level, std::int16_t{0}); },
                   kError, "dcomdet.dll, record 2, field 5 (level)", "must be 1 to 5"},
        BrokenCase{"AnswerOutOfRange",
                   [](StoreTables& s) { s.rows<Vsmd>()[5].set(Vsmd::answer, std::int16_t{0}); },
                   kError, "dvsmast.dll, record 5, field 10 (answer)", "must be 1 to 5"},
        BrokenCase{"FigureOutOfRange",
                   [](StoreTables& s) { s.rows<Qdsmd>()[2].set(Qdsmd::figure, std::int16_t{6}); },
                   kError, "dqdsmast.dll, record 2, field 10 (figure)", "must be 0 to 5"},
        BrokenCase{"EmptyOption",
                   [](StoreTables& s) { s.rows<Vsmd>()[3].set(Vsmd::optionB, "  "); }, kError,
                   "dvsmast.dll, record 3, field 5 (option B)", "option B is empty"},
        BrokenCase{"EmptyExplanation",
                   [](StoreTables& s) { s.rows<Vcmd>()[7].set(Vcmd::explanation, ""); }, kError,
                   "dvcmast.dll, record 7, field 12 (explanation)", "explanation is empty"},
        BrokenCase{"IdenticalOptions",
                   [](StoreTables& s) { s.rows<Qpsd>()[1].set(Qpsd::optionD, "P1 choice A"); },
                   kWarning, "dqpsmast.dll, record 1, field 6 (option D)",
                   "options A and D are identical"},
        BrokenCase{"LevelWithoutQuestions",
                   [](StoreTables& s) {
                     // Moves every level-4 verbal question to level 3, leaving level 4 empty. The
                     // warning then names only the field, with no record.
                     const Rows<Vrmd> t = s.rows<Vrmd>();
                     for (int r = 1; r < t.next(); ++r) {
                       if (t[r].get(Vrmd::level) == 4) {
                         t[r].set(Vrmd::level, std::int16_t{3});
                       }
                     }
                   },
                   kWarning, "dvrmast.dll, field 8 (level)", "no question of level 4"},
        BrokenCase{"AnswerLetterTooOften",
                   [](StoreTables& s) {
                     // Records 1 to 4 get answer 3, letter C. Together with the sample's other
                     // answers, this makes C correct in 7 of the 20 questions, which the check
                     // warns about.
                     const Rows<Qdsmd> t = s.rows<Qdsmd>();
                     for (int r = 1; r <= 4; ++r) {
                       t[r].set(Qdsmd::answer, std::int16_t{3});
                     }
                   },
                   kWarning, "dqdsmast.dll, field 5 (answer)", "answer C is correct in 7 of 20"},
        BrokenCase{"BankSmallerThanPlan",
                   [](StoreTables& s) { of(s, FileId::vsmd).records().resize(10); }, kError,
                   "dvsmast.dll", "asks for 16 Sentence Correction questions"},
        BrokenCase{"NoTestRecords", [](StoreTables& s) { of(s, FileId::tsgd).clear(); }, kError,
                   "dtesgiv.dll", "holds no tests"}),
    [](const auto& info) { return std::string(info.param.name); });

// Passage cases. A passage's declared count must equal the questions in dvcmast.dll that name it,
// there must be at least two of them, and they must stand in consecutive records.
INSTANTIATE_TEST_SUITE_P(
    Passages, Broken,
    ::testing::Values(
        BrokenCase{
            "CountDiffersFromQuestions",
            [](StoreTables& s) { s.rows<Cdd>()[4].set(Cdd::questionCount, std::int16_t{3}); },
            kError, "dcomdet.dll, record 4, field 3 (question count)",
            "declares 3 questions but dvcmast.dll holds 2"},
        BrokenCase{"TooFewQuestions",
                   [](StoreTables& s) {
                     // The declared counts are kept equal to the actual ones, so the error
                     // reported is that passage record 5 has a single question, not a count
                     // mismatch.
                     s.rows<Cdd>()[5].set(Cdd::questionCount, std::int16_t{1});
                     s.rows<Vcmd>()[13].set(Vcmd::passage,
                                            std::int16_t{14}); // moved to passage 14 (record 4)
                     s.rows<Cdd>()[4].set(Cdd::questionCount, std::int16_t{3});
                   },
                   kError, "dcomdet.dll, record 5, field 3 (question count)", "needs at least two"},
        BrokenCase{
            "QuestionsNotConsecutive",
            [](StoreTables& s) { std::swap(of(s, FileId::vcmd)[3], of(s, FileId::vcmd)[4]); },
            kError, "dvcmast.dll, record 4, field 10 (passage)", "must be consecutive"},
        BrokenCase{"QuestionOfMissingPassage",
                   [](StoreTables& s) { s.rows<Vcmd>()[2].set(Vcmd::passage, std::int16_t{99}); },
                   kError, "dvcmast.dll, record 2, field 10 (passage)",
                   "passage 99 does not exist"},
        BrokenCase{"DuplicatePassageNumber",
                   [](StoreTables& s) { s.rows<Cdd>()[5].set(Cdd::number, std::int16_t{14}); },
                   kError, "dcomdet.dll, record 5, field 1 (passage)", "already used by record 4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Plan cases. A verbal group type must be written exactly "C", each run of C records needs a
// passage of that length, and there must be at least as many such passages as groups. A plan one
// question short or long only warns.
INSTANTIATE_TEST_SUITE_P(
    Plans, Broken,
    ::testing::Values(
        BrokenCase{"UnknownQuantType",
                   [](StoreTables& s) { s.rows<Qt1d>()[5].set(Qt1d::type, "S"); }, kError,
                   "dqtemp1.dll, record 5, field 2 (type)", "unknown question type \"S\""},
        BrokenCase{"UnknownVerbalType", [](StoreTables& s) { s.rows<T1>()[1].set(T1::type, "X"); },
                   kError, "dtemp1.dll, record 1, field 2 (type)", "unknown question type \"X\""},
        BrokenCase{"PassageGroupWrittenInexactly",
                   [](StoreTables& s) { s.rows<T1>()[4].set(T1::type, "c"); }, kError,
                   "dtemp1.dll, record 4, field 2 (type)", "must be written exactly \"C\""},
        BrokenCase{"GroupLengthNoPassageHas",
                   [](StoreTables& s) {
                     // Turning records 6 and 7 into C lengthens the group that starts at record 3
                     // to 5 questions, a length no passage has.
                     s.rows<T1>()[6].set(T1::type, "C");
                     s.rows<T1>()[7].set(T1::type, "C");
                   },
                   kError, "dtemp1.dll, record 3, field 2 (type)",
                   "needs a passage of 5 questions, but dcomdet.dll has none"},
        BrokenCase{
            "MoreGroupsThanPassages",
            [](StoreTables& s) { s.rows<Cdd>()[2].set(Cdd::questionCount, std::int16_t{5}); },
            kError, "dtemp1.dll, record 14, field 2 (type)", "only 1 for 2 such groups"},
        BrokenCase{"ShortQuantPlan",
                   [](StoreTables& s) { of(s, FileId::qt1d).records().pop_back(); }, kWarning,
                   "dqtemp1.dll", "has 36 questions; a full section has 37"},
        BrokenCase{"LongVerbalPlan",
                   [](StoreTables& s) {
                     // Appends a copy of record 1, taking the plan from 41 to 42 records.
                     Table& t = of(s, FileId::t1);
                     t.add(t[1]);
                   },
                   kWarning, "dtemp1.dll", "has 42 questions; a full section has 41"}),
    [](const auto& info) { return std::string(info.param.name); });

/// Section results of tests 1, 1, 2, ... with the given marks, Quantitative before Verbal.
void results(StoreTables& s, std::initializer_list<std::int32_t> marks) {
  // The test and section come from the rows already held. The next row is test t.size() / 2 + 1,
  // and it is Quantitative when t.size() is even. On an empty table, marks {12, 30, 20000, 20000}
  // become test 1 Quantitative, test 1 Verbal, test 2 Quantitative and test 2 Verbal.
  Table& t = of(s, FileId::tdd);
  for (std::int32_t m : marks) {
    RecordOf<Tdd> r;
    r.set(Tdd::test, t.size() / 2 + 1);
    r.set(Tdd::section, t.size() % 2 == 0 ? "Quantitative" : "Verbal");
    r.set(Tdd::marks, m);
    t.add(r);
  }
}

// The history feeds the summary's 16-bit counters: what would overflow them is found at start.
INSTANTIATE_TEST_SUITE_P(
    History, Broken,
    ::testing::Values(
        BrokenCase{"MarksPastSixteenBits",
                   [](StoreTables& s) {
                     // Record 2 is test 1's Verbal result. 40000 is above 32767, the largest value
                     // a signed 16-bit counter holds.
                     results(s, {12, 40000});
                   },
                   kError, "dtesdet.dll, record 2, field 4 (marks)",
                   "the marks is 40000; it must be 0 to 32767"},
        BrokenCase{"MarksOfATestAddUpPastSixteenBits",
                   [](StoreTables& s) {
                     // Each 20000 fits on its own, but test 2's two sections sum to 40000,
                     // reported at the second of them, record 4.
                     results(s, {12, 30, 20000, 20000});
                   },
                   kError, "dtesdet.dll, record 4, field 4 (marks)", "add up to 40000"},
        BrokenCase{"ResultOfTestPastSixteenBits",
                   [](StoreTables& s) {
                     results(s, {12});
                     // Puts the only result's test number past 16 bits.
                     s.rows<Tdd>()[1].set(Tdd::test, 40000);
                   },
                   kError, "dtesdet.dll, record 1, field 1 (test)", "the test number is 40000"},
        BrokenCase{"ResponseOfTestPastSixteenBits",
                   [](StoreTables& s) {
                     // The response is the only record of the history's response table, hence
                     // record 1 in the expected place.
                     RecordOf<Uspd> r;
                     r.set(Uspd::questionId, "P1");
                     r.set(Uspd::test, 70000);
                     of(s, FileId::uspd).add(r);
                   },
                   kError, "duserprof.dll, record 1, field 2 (test)", "the test number is 70000"},
        BrokenCase{"StatusOfTestZero", [](StoreTables& s) { s.rows<Tsgd>()[2].set(Tsgd::test, 0); },
                   kError, "dtesgiv.dll, record 2, field 1 (test)", "the test number is 0"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace data
