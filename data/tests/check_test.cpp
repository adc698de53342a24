#include "data/check.h"
#include "data/tests/sample_store.h"

#include <functional>
#include <gtest/gtest.h>

namespace data {
namespace {

using Severity = Problem::Severity;

std::string describe(const std::vector<Problem>& problems) {
  std::string s;
  for (const Problem& p : problems) {
    s += (p.severity == Severity::Error ? "error: " : "warning: ") + p.place + ": " + p.message +
         "\n";
  }
  return s;
}

TEST(CheckStore, SampleStoreIsSound) {
  StoreTables store = testing::sampleStore();
  ASSERT_EQ(store.of(FileId::t1).size(), 41);
  std::vector<Problem> problems = checkStore(store);
  EXPECT_TRUE(problems.empty()) << describe(problems);
  EXPECT_FALSE(hasErrors(problems));
}

struct BrokenCase {
  const char* name;
  std::function<void(StoreTables&)> spoil;
  Severity severity;
  const char* place;
  const char* message; ///< a part of the message
};

class Broken : public ::testing::TestWithParam<BrokenCase> {};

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

Table& of(StoreTables& s, FileId id) {
  return s.of(id);
}

const Severity kError = Severity::Error;
const Severity kWarning = Severity::Warning;

TEST(CheckStore, PlanTypesAreComparedTrimmedAndUpperCased) {
  StoreTables store = testing::sampleStore();
  store.of(FileId::qt1d)[2].setText(2, " d ");
  store.of(FileId::t1)[2].setText(2, "r ");
  std::vector<Problem> problems = checkStore(store);
  EXPECT_TRUE(problems.empty()) << describe(problems);
}

INSTANTIATE_TEST_SUITE_P(
    Banks, Broken,
    ::testing::Values(
        BrokenCase{"DuplicateId", [](StoreTables& s) { of(s, FileId::qpsd)[4].setText(1, "P2"); },
                   kError, "dqpsmast.dll, record 4, field 1 (id)", "already used by record 2"},
        BrokenCase{"IdOfAnotherType",
                   [](StoreTables& s) { of(s, FileId::vrmd)[3].setText(1, "S99"); }, kError,
                   "dvrmast.dll, record 3, field 1 (id)", "does not start with R"},
        BrokenCase{
            "IdWithANulByte",
            [](StoreTables& s) { of(s, FileId::vrmd)[3].setText(1, std::string("X\0Y", 3)); },
            kError, "dvrmast.dll, record 3, field 1 (id)",
            "question id \"X\\x00Y\" does not start with R"},
        BrokenCase{"LevelOutOfRange", [](StoreTables& s) { of(s, FileId::qpsd)[4].setI16(8, 6); },
                   kError, "dqpsmast.dll, record 4, field 8 (level)", "must be 1 to 5"},
        BrokenCase{"PassageLevelZero", [](StoreTables& s) { of(s, FileId::cdd)[2].setI16(5, 0); },
                   kError, "dcomdet.dll, record 2, field 5 (level)", "must be 1 to 5"},
        BrokenCase{"AnswerOutOfRange", [](StoreTables& s) { of(s, FileId::vsmd)[5].setI16(10, 0); },
                   kError, "dvsmast.dll, record 5, field 10 (answer)", "must be 1 to 5"},
        BrokenCase{"FigureOutOfRange",
                   [](StoreTables& s) { of(s, FileId::qdsmd)[2].setI16(10, 6); }, kError,
                   "dqdsmast.dll, record 2, field 10 (figure)", "must be 0 to 5"},
        BrokenCase{"EmptyOption", [](StoreTables& s) { of(s, FileId::vsmd)[3].setText(5, "  "); },
                   kError, "dvsmast.dll, record 3, field 5 (option B)", "option B is empty"},
        BrokenCase{"EmptyExplanation",
                   [](StoreTables& s) { of(s, FileId::vcmd)[7].setText(12, ""); }, kError,
                   "dvcmast.dll, record 7, field 12 (explanation)", "explanation is empty"},
        BrokenCase{"IdenticalOptions",
                   [](StoreTables& s) { of(s, FileId::qpsd)[1].setText(6, "P1 choice A"); },
                   kWarning, "dqpsmast.dll, record 1, field 6 (option D)",
                   "options A and D are identical"},
        BrokenCase{"LevelWithoutQuestions",
                   [](StoreTables& s) {
                     Table& t = of(s, FileId::vrmd);
                     for (int r = 1; r < t.next(); ++r) {
                       if (t[r].i16(8) == 4) {
                         t[r].setI16(8, 3);
                       }
                     }
                   },
                   kWarning, "dvrmast.dll, field 8 (level)", "no question of level 4"},
        BrokenCase{"AnswerLetterTooOften",
                   [](StoreTables& s) {
                     Table& t = of(s, FileId::qdsmd);
                     for (int r = 1; r <= 4; ++r) {
                       t[r].setI16(5, 3);
                     }
                   },
                   kWarning, "dqdsmast.dll, field 5 (answer)", "answer C is correct in 7 of 20"},
        BrokenCase{"BankSmallerThanPlan",
                   [](StoreTables& s) { of(s, FileId::vsmd).records().resize(10); }, kError,
                   "dvsmast.dll", "asks for 16 Sentence Correction questions"},
        BrokenCase{"NoTestRecords", [](StoreTables& s) { of(s, FileId::tsgd).clear(); }, kError,
                   "dtesgiv.dll", "holds no tests"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Passages, Broken,
    ::testing::Values(
        BrokenCase{"CountDiffersFromQuestions",
                   [](StoreTables& s) { of(s, FileId::cdd)[4].setI16(3, 3); }, kError,
                   "dcomdet.dll, record 4, field 3 (question count)",
                   "declares 3 questions but dvcmast.dll holds 2"},
        BrokenCase{"TooFewQuestions",
                   [](StoreTables& s) {
                     of(s, FileId::cdd)[5].setI16(3, 1);
                     of(s, FileId::vcmd)[13].setI16(10, 14); // moved to passage 14 (record 4)
                     of(s, FileId::cdd)[4].setI16(3, 3);
                   },
                   kError, "dcomdet.dll, record 5, field 3 (question count)", "needs at least two"},
        BrokenCase{
            "QuestionsNotConsecutive",
            [](StoreTables& s) { std::swap(of(s, FileId::vcmd)[3], of(s, FileId::vcmd)[4]); },
            kError, "dvcmast.dll, record 4, field 10 (passage)", "must be consecutive"},
        BrokenCase{"QuestionOfMissingPassage",
                   [](StoreTables& s) { of(s, FileId::vcmd)[2].setI16(10, 99); }, kError,
                   "dvcmast.dll, record 2, field 10 (passage)", "passage 99 does not exist"},
        BrokenCase{"DuplicatePassageNumber",
                   [](StoreTables& s) { of(s, FileId::cdd)[5].setI16(1, 14); }, kError,
                   "dcomdet.dll, record 5, field 1 (passage)", "already used by record 4"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Plans, Broken,
    ::testing::Values(
        BrokenCase{"UnknownQuantType",
                   [](StoreTables& s) { of(s, FileId::qt1d)[5].setText(2, "S"); }, kError,
                   "dqtemp1.dll, record 5, field 2 (type)", "unknown question type \"S\""},
        BrokenCase{"UnknownVerbalType",
                   [](StoreTables& s) { of(s, FileId::t1)[1].setText(2, "X"); }, kError,
                   "dtemp1.dll, record 1, field 2 (type)", "unknown question type \"X\""},
        BrokenCase{"PassageGroupWrittenInexactly",
                   [](StoreTables& s) { of(s, FileId::t1)[4].setText(2, "c"); }, kError,
                   "dtemp1.dll, record 4, field 2 (type)", "must be written exactly \"C\""},
        BrokenCase{"GroupLengthNoPassageHas",
                   [](StoreTables& s) {
                     of(s, FileId::t1)[6].setText(2, "C");
                     of(s, FileId::t1)[7].setText(2, "C");
                   },
                   kError, "dtemp1.dll, record 3, field 2 (type)",
                   "needs a passage of 5 questions, but dcomdet.dll has none"},
        BrokenCase{"MoreGroupsThanPassages",
                   [](StoreTables& s) { of(s, FileId::cdd)[2].setI16(3, 5); }, kError,
                   "dtemp1.dll, record 14, field 2 (type)", "only 1 for 2 such groups"},
        BrokenCase{"ShortQuantPlan",
                   [](StoreTables& s) { of(s, FileId::qt1d).records().pop_back(); }, kWarning,
                   "dqtemp1.dll", "has 36 questions; a full section has 37"},
        BrokenCase{"LongVerbalPlan",
                   [](StoreTables& s) {
                     Table& t = of(s, FileId::t1);
                     t.add(t[1]);
                   },
                   kWarning, "dtemp1.dll", "has 42 questions; a full section has 41"}),
    [](const auto& info) { return std::string(info.param.name); });

/// Section results of tests 1, 1, 2, ... with the given marks, Quantitative before Verbal.
void results(StoreTables& s, std::initializer_list<std::int32_t> marks) {
  Table& t = of(s, FileId::tdd);
  for (std::int32_t m : marks) {
    Record r(t.layout());
    r.setI32(1, t.size() / 2 + 1);
    r.setText(2, t.size() % 2 == 0 ? "Quantitative" : "Verbal");
    r.setI32(4, m);
    t.add(r);
  }
}

// The history feeds the summary's 16-bit counters: what would overflow them is found at start.
INSTANTIATE_TEST_SUITE_P(
    History, Broken,
    ::testing::Values(
        BrokenCase{"MarksPastSixteenBits",
                   [](StoreTables& s) {
                     results(s, {12, 40000});
                   },
                   kError, "dtesdet.dll, record 2, field 4 (marks)",
                   "the marks is 40000; it must be 0 to 32767"},
        BrokenCase{"MarksOfATestAddUpPastSixteenBits",
                   [](StoreTables& s) {
                     results(s, {12, 30, 20000, 20000});
                   },
                   kError, "dtesdet.dll, record 4, field 4 (marks)", "add up to 40000"},
        BrokenCase{"ResultOfTestPastSixteenBits",
                   [](StoreTables& s) {
                     results(s, {12});
                     of(s, FileId::tdd)[1].setI32(1, 40000);
                   },
                   kError, "dtesdet.dll, record 1, field 1 (test)", "the test number is 40000"},
        BrokenCase{"ResponseOfTestPastSixteenBits",
                   [](StoreTables& s) {
                     Record r(layoutOf(FileId::uspd));
                     r.setText(1, "P1");
                     r.setI32(2, 70000);
                     of(s, FileId::uspd).add(r);
                   },
                   kError, "duserprof.dll, record 1, field 2 (test)", "the test number is 70000"},
        BrokenCase{"StatusOfTestZero", [](StoreTables& s) { of(s, FileId::tsgd)[2].setI32(1, 0); },
                   kError, "dtesgiv.dll, record 2, field 1 (test)", "the test number is 0"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace data
