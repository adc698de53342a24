/*
 * Tests the korvat-bank tool on a small fixture source. They build it into exact store bytes,
 * export a store back to a source that rebuilds the same store, and report broken sources and
 * stores at their file, line, record and field. They also cover the item quality checks, turning
 * texts into the store's code page, and the command-line tool run as a child process. Most tests
 * copy the fixture into a temporary folder, spoil one file, and then look for one finding whose
 * severity, place and part of its message match, while other findings may appear. Failures print
 * every finding through `describe`.
 */
#include "bank/checks.h"
#include "bank/simulate.h"
#include "bank/source_io.h"
#include "bank/text.h"
#include "data/folder_lock.h"
#include "data/table.h"
#include "tests/support/scenario.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace bank {
namespace {

namespace fs = std::filesystem;
using data::FileId;

// The fixture source folder, from the BANK_FIXTURES compile definition. Tests that spoil a file
// work on a copy made by copyOfTiny; the rest only read it or build from it into a temporary
// folder.
const fs::path kTiny = fs::path(BANK_FIXTURES) / "tiny";

// Joins the formatted findings one per line. The result serves as a failure message and as the
// text some tests search for parts of messages.
std::string describe(const std::vector<Finding>& findings) {
  std::string s;
  for (const Finding& f : findings)
    s += formatFinding(f) + "\n";
  return s;
}

// Binary mode writes the bytes exactly as given, so "\r\n" and code-page bytes reach the file
// without newline translation.
void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const fs::path& file) {
  return data::readFile(file);
}

/// The tiny source in a temporary folder, to be spoiled by a test.
fs::path copyOfTiny(const fs::path& to) {
  // Copies only the folder's direct entries. copy_file fails when a target file already exists, so
  // `to` must be new or empty.
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(kTiny))
    fs::copy_file(e.path(), to / e.path().filename());
  return to;
}

void buildInto(const fs::path& src, const fs::path& out) {
  // ASSERT_FALSE here ends only buildInto, not the calling test: when the source has errors, no
  // store is written and the caller goes on, failing later on the missing files.
  BuiltSource built = readSource(src);
  ASSERT_FALSE(hasErrors(built.findings)) << describe(built.findings);
  writeStore(built.store, built.login, out);
}

// ---------------------------------------------------------------------------------------------
// Build

TEST(Build, TinySourceGivesTheExpectedStoreBytes) {
  support::TempDir tmp;
  buildInto(kTiny, tmp.path());
  // The expected bytes show the store form: records end in CRLF, texts are in double quotes, flags
  // are #TRUE# or #FALSE#, and non-ASCII characters are single code-page bytes. The literal is
  // split after "\x96" because a hex escape takes every following hex digit, so "\x963" would be
  // one escape.
  const std::map<std::string, std::string> expected = {
      {"dqtemp1.dll", "1,\"P\"\r\n2,\"D\"\r\n"},
      {"dtemp1.dll", "1,\"S\"\r\n2,\"R\"\r\n3,\"C\"\r\n4,\"C\"\r\n"},
      {"dqpsmast.dll",
       "\"P1\",\"In the right triangle, ab = 3 and ac = 4.\r\nWhat is bc?\",\"4\",\"5\",\"6\","
       "\"7\",\"12\",3,2,4,#FALSE#,\"bc\xB2 = 3\xB2 + 4\xB2 = 25, so bc = 5.\",0\r\n"},
      {"dqdsmast.dll", "0,\"D1\",\"Is x positive?\",2,1,#FALSE#,\"x \xD7 2 = 6.\",\"x\xB2 = 9.\","
                       "\"(1) gives x = 3; (2) allows 3 or \x96"
                       "3.\",0,#TRUE#\r\n"},
      {"dvsmast.dll", "\"S1\",\"The team have won.\",\"have won\",\"\",\"has won\",\"have winned\","
                      "\"has winned\",\"having won\",1,2,#FALSE#,\"\x91Team\x92 takes a singular "
                      "verb here.\",0\r\n"},
      {"dvrmast.dll", "\"R1\",\"All cats purr. Tom purrs.\r\n\r\nWhich must be true?\",\"I only\","
                      "\"II only\",\"both\",\"neither\",\"cannot tell\",5,4,\"Purring does not "
                      "make Tom a cat.\",#FALSE#,\"Tom is a cat.\",\"Some cats are named Tom.\","
                      "\"\",\"\",\"\",0,#FALSE#\r\n"},
      {"dcomdet.dll",
       "7,\"First paragraph, with a comma.\r\n\r\nSecond paragraph.\",2,#FALSE#,4\r\n"},
      {"dvcmast.dll", "\"C1\",\"The passage is about\",\"a\",\"b\",\"c\",\"d\",\"e\",4,5,7,#FALSE#,"
                      "\"It says so.\",\"\",\"\",\"\",\"\",\"\"\r\n"
                      "\"C2\",\"The author\",\"a\",\"b\",\"c\",\"d\",\"e\",2,1,7,#FALSE#,"
                      "\"See the\r\nsecond paragraph.\",\"\",\"\",\"\",\"\",\"\"\r\n"},
      {"duserprof.dll", ""},
      {"dtesdet.dll", ""},
      {"dtesgiv.dll", "1,#FALSE#,#FALSE#\r\n2,#FALSE#,#FALSE#\r\n"},
      {"dlin.dll", "\"STUDENT\",0\r\n"},
  };
  for (const auto& [name, bytes] : expected)
    EXPECT_EQ(readText(tmp.path() / name), bytes) << name;
  // Exactly twelve entries: the build leaves no file beyond the store tables and the login file,
  // such as a lock file.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator{}), 12);
}

TEST(Build, MissingSeriesFileGivesFiveTests) {
  support::TempDir tmp;
  fs::path src = copyOfTiny(tmp.path() / "src");
  fs::remove(src / "series.yaml");
  // Without series.yaml the test status table still gets five rows.
  EXPECT_EQ(readSource(src).store.of(FileId::tsgd).size(), 5);
}

// ---------------------------------------------------------------------------------------------
// Export

TEST(Export, ThenBuildGivesTheSameStore) {
  support::TempDir tmp;
  buildInto(kTiny, tmp.path() / "store");
  // Exporting a freshly built store must give no findings at all, not even warnings.
  std::vector<Finding> findings = exportStore(tmp.path() / "store", tmp.path() / "src", false);
  EXPECT_TRUE(findings.empty()) << describe(findings);
  buildInto(tmp.path() / "src", tmp.path() / "again");
  // The rebuilt store must equal the first store file for file, which proves the export lost
  // nothing the build uses.
  EXPECT_EQ(support::snapshot(tmp.path() / "again"), support::snapshot(tmp.path() / "store"));
}

TEST(Export, AwkwardTextsSurviveTheRoundTrip) {
  support::TempDir tmp;
  BuiltSource built = readSource(kTiny);
  // Index 1 is the row the findings call record 1.
  const data::Row<data::Qpsd> ps = built.store.rows<data::Qpsd>()[1];
  // Each value below would read as something else if written bare in YAML: leading blanks, a tab,
  // a word like "yes", a leading dash with '#' and ':', code-page bytes, a trailing line break, a
  // lone carriage return, or an empty field before a filled one. The round trip shows the exporter
  // keeps each one.
  ps.set(data::Qpsd::question, "  leading blanks\r\nand a tab\there");
  ps.set(data::Qpsd::optionA, "yes");
  ps.set(data::Qpsd::optionB, "- 5, or #6: null");
  ps.set(data::Qpsd::optionC, "\x80 100 \x85");
  ps.set(data::Qpsd::explanation, "ends with a line break\r\n");
  built.store.rows<data::Vsmd>()[1].set(data::Vsmd::spareText, "extra: kept");
  built.store.rows<data::Vrmd>()[1].set(data::Vrmd::statementIII, "");
  built.store.rows<data::Vrmd>()[1].set(data::Vrmd::spareText2, "second spare, first empty");
  built.store.rows<data::Vcmd>()[1].set(data::Vcmd::spareText1, "a\rb");
  writeStore(built.store, built.login, tmp.path() / "store");

  std::vector<Finding> findings = exportStore(tmp.path() / "store", tmp.path() / "src", false);
  EXPECT_TRUE(findings.empty()) << describe(findings);
  buildInto(tmp.path() / "src", tmp.path() / "again");
  EXPECT_EQ(support::snapshot(tmp.path() / "again"), support::snapshot(tmp.path() / "store"));
}

TEST(Export, ReportsWhatASourceCannotHold) {
  support::TempDir tmp;
  BuiltSource built = readSource(kTiny);
  // A lone LF cannot survive, since source line breaks become CRLF in the store. Used flags,
  // shuffle keys and candidate responses have no place in a source either, so each is expected as
  // a warning naming its file.
  built.store.rows<data::Qpsd>()[1].set(data::Qpsd::question, "a lone\nline feed");
  built.store.rows<data::Qpsd>()[1].set(data::Qpsd::used, true);
  built.store.rows<data::Qdsmd>()[1].set(data::Qdsmd::shuffleKey, 7);
  // An empty record of the candidate-responses layout, enough to make duserprof.dll hold one
  // record.
  data::Record response(data::layoutOf(FileId::uspd));
  built.store.of(FileId::uspd).add(response);
  writeStore(built.store, built.login, tmp.path() / "store");

  const std::string report = describe(exportStore(tmp.path() / "store", tmp.path() / "src", false));
  EXPECT_NE(report.find("dqpsmast.dll, record 1, field 2 (question): warning"), std::string::npos)
      << report;
  EXPECT_NE(report.find("dqpsmast.dll: warning: 1 used flags and shuffle keys"), std::string::npos)
      << report;
  EXPECT_NE(report.find("dqdsmast.dll: warning: 1 used flags"), std::string::npos) << report;
  EXPECT_NE(report.find("duserprof.dll: warning: holds 1 records"), std::string::npos) << report;
}

TEST(Export, WritesNothingOverAnExistingSource) {
  support::TempDir tmp;
  buildInto(kTiny, tmp.path() / "store");
  fs::path src = copyOfTiny(tmp.path() / "src");
  // A source file already at the target: the export must report an error and leave its text
  // unchanged.
  writeText(src / "problem_solving.yaml", "# kept\n");
  std::vector<Finding> findings = exportStore(tmp.path() / "store", src, false);
  EXPECT_TRUE(hasErrors(findings));
  EXPECT_EQ(readText(src / "problem_solving.yaml"), "# kept\n");
}

// ---------------------------------------------------------------------------------------------
// Check

struct BrokenSource {
  const char* name;
  const char* file;
  const char* find; ///< replaced by `with`; empty: the whole file becomes `with`
  const char* with;
  int line;            ///< expected line of the finding in `file`
  const char* message; ///< a part of its message
};

class BrokenSources : public ::testing::TestWithParam<BrokenSource> {};

TEST_P(BrokenSources, ReportTheirFileAndLine) {
  const BrokenSource& c = GetParam();
  support::TempDir tmp;
  fs::path src = copyOfTiny(tmp.path());
  // The file is read only when a part of it is replaced; with an empty `find` the whole text
  // becomes `with`.
  std::string text = std::string(c.find).empty() ? std::string() : readText(src / c.file);
  if (std::string(c.find).empty()) {
    text = c.with;
  } else {
    // Only the first occurrence is replaced, and a `find` missing from the fixture stops the case
    // instead of testing an unchanged file.
    const auto at = text.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.find;
    text.replace(at, std::string(c.find).size(), c.with);
  }
  writeText(src / c.file, text);

  const std::vector<Finding> findings = checkSource(src);
  // Findings name files in generic form with forward slashes, so the comparison uses the same
  // form.
  const std::string file = (src / c.file).generic_string();
  bool found = false;
  // One error at the expected file and line, with the message part, is enough.
  for (const Finding& f : findings)
    found = found || (f.severity == Severity::Error && f.file == file && f.line == c.line &&
                      f.message.find(c.message) != std::string::npos);
  EXPECT_TRUE(found) << "expected " << file << ":" << c.line << ": ..." << c.message << "\n"
                     << describe(findings);
}

const char* const kTwoQuestions = "- id: P1\n  level: 3\n  question: Q\n"
                                  "  options: [a, b, c, d, e]\n  answer: A\n  explanation: E\n"
                                  "- id: P1\n  level: 3\n  question: Q2\n"
                                  "  options: [a, b, c, d, e]\n  answer: B\n  explanation: E\n";

const std::string kNestedTooDeeply =
    "tests: " + std::string(5000, '[') + std::string(5000, ']') + "\n";

// Each case spoils one file. For example, FourOptions deletes "neither, " so the option list has
// four entries, and PassageTooShortForThePlan asks a passage for more Reading Comprehension
// questions than it has.
INSTANTIATE_TEST_SUITE_P(
    Check, BrokenSources,
    ::testing::Values(
        BrokenSource{"UnknownKey", "problem_solving.yaml", "  figure: 4", "  figur: 4", 3,
                     "unknown key 'figur'"},
        BrokenSource{"MissingAnswer", "sentence_correction.yaml", "  answer: B\n", "", 1,
                     "has no 'answer'"},
        BrokenSource{"FourOptions", "critical_reasoning.yaml", "neither, cannot tell",
                     "cannot tell", 8, "has 4 options"},
        BrokenSource{"AnswerLetter", "data_sufficiency.yaml", "answer: A", "answer: F", 7,
                     "one of the letters A, B, C, D, E"},
        BrokenSource{"YamlSyntax", "plans.yaml", "[S, R, C, C]", "[S, R, C, C", 4, "YAML syntax"},
        BrokenSource{"LevelNotANumber", "passages.yaml", "level: 2", "level: two", 14,
                     "whole number"},
        BrokenSource{"LevelOutOfRangeFromTheStoreChecks", "problem_solving.yaml", "level: 3",
                     "level: 7", 2, "the level is 7"},
        BrokenSource{"DuplicateIdFromTheStoreChecks", "problem_solving.yaml", "", kTwoQuestions, 7,
                     "already used by record 1"},
        BrokenSource{"PassageTooShortForThePlan", "plans.yaml", "[S, R, C, C]",
                     "[S, R, C, C, R, C, C, C]", 3, "needs a passage of 3"},
        BrokenSource{"CharacterOutsideTheCodePage", "critical_reasoning.yaml",
                     "Which must be true?", "Which must be true \xE2\x86\x92", 6, "U+2192"},
        BrokenSource{"StraightDoubleQuote", "passages.yaml", "second paragraph.",
                     "second \"paragraph\".", 20, "double quote"},
        BrokenSource{"NestedTooDeeply", "series.yaml", "", kNestedTooDeeply.c_str(), 1,
                     "YAML nested too deeply"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, MissingFileIsAnError) {
  support::TempDir tmp;
  fs::path src = copyOfTiny(tmp.path());
  fs::remove(src / "passages.yaml");
  const std::vector<Finding> findings = checkSource(src);
  // A removed source file is an error on that file's own path, with "missing" in its message.
  EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
    return f.severity == Severity::Error && f.file == (src / "passages.yaml").generic_string() &&
           f.message.find("missing") != std::string::npos;
  })) << describe(findings);
}

struct BrokenStore {
  const char* name;
  const char* file;
  const char* bytes; ///< nullptr: the file is removed
  const char* place; ///< the start of the finding's place
  const char* message;
};

class BrokenStores : public ::testing::TestWithParam<BrokenStore> {};

TEST_P(BrokenStores, ReportTheirRecordAndField) {
  const BrokenStore& c = GetParam();
  support::TempDir tmp;
  buildInto(kTiny, tmp.path());
  // A null `bytes` removes the file; any other value, even "", replaces its content.
  if (c.bytes == nullptr)
    fs::remove(tmp.path() / c.file);
  else
    writeText(tmp.path() / c.file, c.bytes);
  const std::vector<Finding> findings = checkStoreFolder(tmp.path());
  bool found = false;
  // The place is matched as a prefix: rfind(place, 0) == 0 is true only when the file text begins
  // with `place`, so findings may add more after it.
  for (const Finding& f : findings)
    found = found || (f.severity == Severity::Error && f.file.rfind(c.place, 0) == 0 &&
                      f.message.find(c.message) != std::string::npos);
  EXPECT_TRUE(found) << describe(findings);
}

// In LevelOutOfRange the fields count from 1: "P1" is 1, "Q" is 2, the five options are 3 to 7, so
// the 9 is field 8, the level. RecordCutShort gives a record of only two fields.
INSTANTIATE_TEST_SUITE_P(
    Check, BrokenStores,
    ::testing::Values(
        BrokenStore{"LevelOutOfRange", "dqpsmast.dll",
                    "\"P1\",\"Q\",\"a\",\"b\",\"c\",\"d\",\"e\",9,2,0,#FALSE#,\"E\",0\r\n",
                    "dqpsmast.dll, record 1, field 8 (level)", "the level is 9"},
        BrokenStore{"RecordCutShort", "dvrmast.dll", "\"R1\",\"Q\"\r\n", "dvrmast.dll, record 1",
                    "cut short"},
        BrokenStore{"FileMissing", "dvsmast.dll", nullptr, "dvsmast.dll", "missing"},
        BrokenStore{"NoTestStatus", "dtesgiv.dll", "", "dtesgiv.dll", "holds no tests"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Checks of a bank's worth as a diagnosis

/// Critical Reasoning items of level 2, one per letter of `keyLength`: the key is the longest
/// option ('L'), the shortest ('S') or neither ('M'), by characters and by words alike.
std::string eightArguments(const std::string& keyLength) {
  // The key is always option A. The 'L' key has 29 characters and 6 words, against at most 21 and
  // 5 in the other options. The 'S' key has 5 characters and 1 word, against at least 13 and 3.
  std::string yaml;
  for (std::size_t i = 0; i < keyLength.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    std::string key = keyLength[i] == 'L'   ? "a much longer option here now"
                      : keyLength[i] == 'S' ? "short"
                                            : "a middling option";
    // The numbered words make the questions differ, so two items share far less than 80% of their
    // words and the near-duplicate check stays quiet.
    yaml += "- id: R" + n + "\n  level: 2\n  question: Argument number " + n + " about topic" + n +
            " and matter" + n + " and thing" + n + ".\n  options: [" + key + ", tiny option " + n +
            ", some longer option " + n + ", another option " + n + ", quite a long option " + n +
            "]\n  answer: A\n  explanation: E\n";
  }
  return yaml;
}

// One source file rewritten whole, and the finding its quality check must give in both the source
// check and the check of the store built from it.
struct QualityCase {
  const char* name;
  const char* file;
  std::string text; ///< the whole file's new text
  Severity severity;
  int line;            ///< 0: the file as a whole
  const char* message; ///< a part of the finding's message; nullptr: no finding of this check
  const char* check;   ///< a part that every finding of this check carries
};

class QualityChecks : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualityChecks, FindWhatLetsACandidateScoreWithoutTheSkill) {
  const QualityCase& c = GetParam();
  support::TempDir tmp;
  fs::path src = copyOfTiny(tmp.path());
  writeText(src / c.file, c.text);
  const std::string file = (src / c.file).generic_string();
  // Both checks run on the same spoiled source. The lambda builds into its own temporary store,
  // checks it, and drops the folder when it returns; only the findings are kept.
  for (const auto& findings : {checkSource(src), [&] {
                                 support::TempDir store;
                                 buildInto(src, store.path());
                                 return checkStoreFolder(store.path());
                               }()}) {
    const std::string all = describe(findings);
    // With no message, neither check may give any finding carrying the check's mark.
    if (c.message == nullptr) {
      EXPECT_EQ(all.find(c.check), std::string::npos) << all;
      continue;
    }
    bool found = false;
    // The line is compared only for findings on the rewritten source file. Findings from the store
    // check name a store file and match on severity and message alone.
    for (const Finding& f : findings)
      found =
          found || (f.severity == c.severity && f.message.find(c.message) != std::string::npos &&
                    (f.file != file || f.line == c.line));
    EXPECT_TRUE(found) << "expected " << c.message << "\n" << all;
  }
}

// Three of eight keys longest or shortest are reported, while two longest and two shortest
// (LLSSMMMM) are not. This sets where the warning starts for eight items of one level.
INSTANTIATE_TEST_SUITE_P(
    Check, QualityChecks,
    ::testing::Values(
        QualityCase{"KeyLongestTooOften", "critical_reasoning.yaml", eightArguments("LLLMMMMM"),
                    Severity::Warning, 0,
                    "level 2: the right answer is the longest option (by characters) in 3 of 8",
                    "longest option"},
        QualityCase{"KeyShortestTooOften", "critical_reasoning.yaml", eightArguments("SSSMMMMM"),
                    Severity::Warning, 0, "the shortest option (by words) in 3 of 8",
                    "shortest option"},
        QualityCase{"KeyLengthsSpreadAreFine", "critical_reasoning.yaml",
                    eightArguments("LLSSMMMM"), Severity::Warning, 0, nullptr, "option (by"},
        QualityCase{"DataSufficiencyWithoutStatementTwo", "data_sufficiency.yaml",
                    "- id: D1\n  level: 2\n  question: Is x positive?\n"
                    "  statement1: x > 1.\n  answer: A\n  explanation: E\n",
                    Severity::Error, 1, "statement (2) is missing", "is missing"},
        QualityCase{"DataSufficiencyStatementsInTheQuestion", "data_sufficiency.yaml",
                    "- id: D1\n  level: 2\n  question: |\n    Is x positive?\n    (1) x > 1.\n"
                    "    (2) x < 5.\n  answer: A\n  explanation: E\n",
                    Severity::Error, 0, nullptr, "is missing"},
        QualityCase{"FigureLabelNotDrawn", "problem_solving.yaml",
                    "- id: P1\n  level: 3\n  figure: 4\n  question: |\n"
                    "    In the right triangle, point e lies on bc and ae = 3. What is ab?\n"
                    "  options: ['4', '5', '6', '7', '12']\n  answer: B\n  explanation: E\n",
                    Severity::Error, 4, "names \"ae\", but figure 4 draws only the labels a b c",
                    "draws only"},
        QualityCase{"FigureLabelsDrawnAndAlgebraAreFine", "problem_solving.yaml",
                    "- id: P1\n  level: 3\n  figure: 5\n  question: |\n"
                    "    In rectangle abcd, ab = x and diagonal ad = 5 m. If x = 3, what is the "
                    "area of triangle abd?\n"
                    "  options: ['4', '5', '6', '7', '12']\n  answer: C\n  explanation: E\n",
                    Severity::Error, 0, nullptr, "draws only"},
        QualityCase{"NearDuplicateItems", "problem_solving.yaml",
                    "- id: P1\n  level: 3\n  question: A train travels 120 km in 2 hours at a "
                    "steady speed. What is its speed?\n  options: ['40 km/h', '50 km/h', '60 "
                    "km/h', '70 km/h', '80 km/h']\n  answer: C\n  explanation: E\n"
                    "- id: P2\n  level: 3\n  question: A train travels 120 km in 2 hours at a "
                    "constant speed. What is its speed?\n  options: ['40 km/h', '50 km/h', '60 "
                    "km/h', '70 km/h', '80 km/h']\n  answer: C\n  explanation: E\n",
                    Severity::Warning, 9, "question P2 shares over 80% of its words with P1",
                    "of its words"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture must stay free of these checks' findings, since the other tests build and check it
// expecting none of them.
TEST(Check, TheTinyBankHasNoFindingsOfTheNewChecks) {
  const std::string all = describe(checkSource(kTiny));
  for (const char* part : {"option (by", "is missing", "draws only", "of its words"})
    EXPECT_EQ(all.find(part), std::string::npos) << all;
}

// ---------------------------------------------------------------------------------------------
// The tool as a bank author runs it

struct ToolRun {
  // The tool's exit code, or -1 when it did not exit normally.
  int status;
  std::string output;
};

/// Runs korvat-bank with `arguments` (stopped after 20 seconds: a hang fails, never blocks).
ToolRun bankTool(const std::string& arguments) {
  // `timeout` ends a hung run after 20 seconds, and "2>&1" joins the error stream to the captured
  // output so tests can search messages from both.
  const std::string command = "timeout 20 " + std::string(KORVAT_BANK) + " " + arguments + " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = ::pclose(pipe);
  // WIFEXITED is false when a signal ended the process; such a run gets -1, which matches no
  // expected status.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Single quotes make the shell pass a temporary path with spaces as one argument.
std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

TEST(Tool, PipesInPlaceOfFilesAreReportedNotWaitedOn) {
  support::TempDir tmp;
  const fs::path src = copyOfTiny(tmp.path() / "src");
  fs::remove(src / "plans.yaml");
  // A FIFO in place of a source file: opening it to read would wait for a writer, so the tool must
  // name it as not a regular file, and `timeout` turns a wait into a failure.
  ASSERT_EQ(::mkfifo((src / "plans.yaml").c_str(), 0600), 0);
  const ToolRun source = bankTool("check " + quoted(src));
  EXPECT_EQ(source.status, 1) << source.output;
  EXPECT_NE(source.output.find("plans.yaml: error: is not a regular file"), std::string::npos)
      << source.output;

  const fs::path store = tmp.path() / "store";
  buildInto(kTiny, store);
  fs::remove(store / "dqpsmast.dll");
  ASSERT_EQ(::mkfifo((store / "dqpsmast.dll").c_str(), 0600), 0);
  const ToolRun stored = bankTool("check " + quoted(store));
  EXPECT_EQ(stored.status, 1) << stored.output;
  EXPECT_NE(stored.output.find("dqpsmast.dll ("), std::string::npos) << stored.output;
  EXPECT_NE(stored.output.find("error: is not a regular file"), std::string::npos) << stored.output;
}

// A build over a candidate's folder would empty the responses and reset the test status.
TEST(Tool, BuildRefusesAFolderOfAStoreOrATestUnlessForced) {
  support::TempDir tmp;
  const fs::path dir = tmp.path() / "candidate";
  buildInto(kTiny, dir);
  // One response record makes the folder look like a candidate's, which a plain build must refuse.
  writeText(dir / "duserprof.dll", "\"P1\",1,\"Quantitative\",2,2,40,\"P\",3,0\r\n");
  const auto before = support::snapshot(dir);
  const ToolRun refused = bankTool("build " + quoted(kTiny) + " " + quoted(dir));
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("--force"), std::string::npos) << refused.output;
  // A refused build must leave every file exactly as it was.
  EXPECT_EQ(support::snapshot(dir), before);

  const ToolRun forced = bankTool("build --force " + quoted(kTiny) + " " + quoted(dir));
  EXPECT_EQ(forced.status, 0) << forced.output;
  // The forced build empties the responses and leaves no lock file behind.
  EXPECT_EQ(readText(dir / "duserprof.dll"), "");
  EXPECT_FALSE(fs::exists(dir / data::kLockFile));
}

TEST(Tool, BuildAndSimulateLeaveAFolderHeldByAnotherCopyAlone) {
  support::TempDir tmp;
  const fs::path dir = tmp.path() / "held";
  buildInto(kTiny, dir);
  // The test itself holds the folder's lock for the rest of the test, so both runs of the tool
  // meet another holder.
  const data::FolderLock other(dir);
  const auto before = support::snapshot(dir);
  for (const std::string& command :
       {"build --force " + quoted(kTiny) + " " + quoted(dir), "simulate " + quoted(dir)}) {
    SCOPED_TRACE(command);
    const ToolRun run = bankTool(command);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("in use by another copy"), std::string::npos) << run.output;
    EXPECT_EQ(support::snapshot(dir), before);
  }
}

struct BuildFolderCase {
  const char* name;
  std::vector<const char*> files;
  bool refused;
};

TEST(Build, RefusesAFolderHoldingAnyFileOfAStoreATestOrACommit) {
  // The lock file and unknown files do not make a folder refused, while any store, login, working
  // or commit file does. Each refused name must also appear in the findings.
  const BuildFolderCase cases[] = {
      {"Empty", {}, false},
      {"OnlyOtherFiles", {"notes.txt", "korvat.lock"}, false},
      {"AStoreFile", {"dtesgiv.dll"}, true},
      {"TheLoginFile", {"dlin.dll"}, true},
      {"AWorkingFile", {"uspd.enc"}, true},
      {"AnInterruptedCommit", {"duserprof.dll.new", "commit.pending"}, true},
  };
  for (const BuildFolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDir tmp;
    for (const char* name : c.files)
      writeText(tmp.path() / name, "x\r\n");
    const std::vector<Finding> findings = prepareBuildFolder(tmp.path(), false);
    EXPECT_EQ(hasErrors(findings), c.refused) << describe(findings);
    for (const char* name : c.files) {
      if (c.refused) {
        EXPECT_NE(describe(findings).find(name), std::string::npos) << describe(findings);
      }
    }
  }
}

// A commit a crash interrupted would otherwise be finished over the new build at the next start.
TEST(Build, ForcedOverAnInterruptedCommitTheBuildIsWhatTheNextStartSees) {
  support::TempDir tmp;
  buildInto(kTiny, tmp.path());
  const std::string results = "1,\"Quantitative\",300,12,#2003-03-03#\r\n";
  // Stages a ".new" copy of each store table, with test results in place of the results table,
  // plus the commit marker. This is the state a crash leaves after staging and before copying.
  for (FileId id : data::kCopyOrder)
    writeText(data::storePath(tmp.path(), id).string() + ".new",
              id == FileId::tdd ? results : readText(data::storePath(tmp.path(), id)));
  writeText(tmp.path() / data::kCommitMarker, "staged files complete\r\n");

  // A forced preparation clears the staged commit without reporting anything.
  EXPECT_TRUE(prepareBuildFolder(tmp.path(), true).empty());
  buildInto(kTiny, tmp.path());
  // A later recovery must find nothing to finish: the results table stays empty from the build,
  // and no staged file or marker remains.
  data::recoverStore(tmp.path());
  EXPECT_EQ(readText(data::storePath(tmp.path(), FileId::tdd)), "");
  for (FileId id : data::kCopyOrder)
    EXPECT_FALSE(fs::exists(data::storePath(tmp.path(), id).string() + ".new"));
  EXPECT_FALSE(fs::exists(tmp.path() / data::kCommitMarker));
}

// ---------------------------------------------------------------------------------------------
// Texts

struct TextCase {
  // The case name, which is also the test's name.
  const char* name;
  const char* utf8;
  const char* bytes;   ///< the store bytes when the text is sound
  int problemLine;     ///< -1: no problem
  const char* message; ///< a part of the problem's message
};

class Texts : public ::testing::TestWithParam<TextCase> {};

TEST_P(Texts, ConvertToTheCodePageOrSayWhy) {
  const TextCase& c = GetParam();
  std::vector<TextProblem> problems;
  // The problems are appended to `problems`; the returned bytes are compared only when none was
  // expected.
  const std::string bytes = toStoreText(c.utf8, problems);
  if (c.problemLine < 0) {
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(bytes, c.bytes);
    return;
  }
  ASSERT_EQ(problems.size(), 1u);
  // lineOffset counts from 0. In "a\nb\nx → y" the arrow is on the third line, offset 2, and in
  // "ok\n" plus a cut UTF-8 byte the fault is on offset 1.
  EXPECT_EQ(problems[0].lineOffset, c.problemLine);
  EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Convert, Texts,
    ::testing::Values(
        TextCase{"LineBreaksBecomeCrLf", "a\nb\n", "a\r\nb\r\n", -1, ""},
        TextCase{"CrLfStaysCrLf", "a\r\nb", "a\r\nb", -1, ""},
        TextCase{"CodePageCharacters", "\xE2\x82\xAC \xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xC2\xBD",
                 "\x80 \xE9 \x93q\x94 \xBD", -1, ""},
        TextCase{"ArrowIsNotInTheCodePage", "a\nb\nx \xE2\x86\x92 y", "", 2, "U+2192"},
        TextCase{"MalformedUtf8", "ok\n\xC3", "", 1, "not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Texts, StoreTextsReadBackWithPlainLineBreaks) {
  // The reverse conversion turns CRLF into LF and code-page bytes back into UTF-8. A lone carriage
  // return is not a line break and stays as it is.
  EXPECT_EQ(toSourceText("a\r\nb \x80\r\n"), "a\nb \xE2\x82\xAC\n");
  EXPECT_EQ(toSourceText("lone\rcarriage return"), "lone\rcarriage return");
}

TEST(Texts, StraightDoubleQuotesAreEachReported) {
  std::vector<TextProblem> problems;
  toStoreText("line\nsay \"hi\"", problems);
  // One problem per straight double quote: the two around "hi" give two, both on the second line.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].lineOffset, 1);
  EXPECT_NE(problems[0].message.find("double quote"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Simulate

TEST(Simulate, SitsTheSeriesThroughTheScreens) {
  SimulationOptions options;
  // One candidate, named "perfect", with 1.3 as its value.
  options.candidates = {{"perfect", 1.3}};
  std::ostringstream out;
  std::ostringstream err;
  // The simulation runs over the fixture source and returns 0 when it completes; the report goes
  // to `out` and messages to `err`.
  EXPECT_EQ(simulate(kTiny, options, out, err), 0) << err.str() << out.str();
  const std::string report = out.str();
  // Test 1 uses up the one question of each kind; test 2 finds the banks empty.
  EXPECT_NE(report.find("test 1: quantitative 2 answered, 2 right"), std::string::npos) << report;
  EXPECT_NE(report.find("verbal 4 answered, 4 right"), std::string::npos) << report;
  EXPECT_NE(report.find("bank exhausted (\"Please Update Your Question Bank\"): quantitative "
                        "after 0 answers"),
            std::string::npos)
      << report;
  // The per-type summary lists how many questions the bank has and, as pairs, how often questions
  // were asked and to how many of them.
  EXPECT_NE(report.find("Problem Solving          1 questions; asked to 0:0 1:1"),
            std::string::npos)
      << report;
}

} // namespace
} // namespace bank
