// The series of the progress view, computed from the records the program keeps (section
// results, responses): the marks and scaled score of every test, the share of right answers
// per question type, the time taken per question against the even pace, and the levels the
// adaptive rule asked for and found. Plain data; progress_charts.h turns it into charts.
#pragma once

#include "data/schema.h"
#include "data/table.h"
#include "results/scoring.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace results {

/// The types in the order the view lists them: the Verbal ones, then the Quantitative ones.
inline constexpr std::array<QuestionType, 5> kQuestionTypes = {
    QuestionType::SentenceCorrection, QuestionType::CriticalReasoning,
    QuestionType::ReadingComprehension, QuestionType::ProblemSolving,
    QuestionType::DataSufficiency};

/// The type's name as the candidate reads it, such as "Critical Reasoning".
const char* typeName(QuestionType type);

/// The section a record's section name stands for, as the summary reads it: exactly "Verbal"
/// is the Verbal section, any other name the Quantitative one.
bool isVerbal(const std::string& section);

/// The marks and the scaled score of one test.
struct TestMarks {
  std::int32_t test = 0;
  std::optional<std::int16_t> quant;  ///< marks of its Quantitative section, once finished
  std::optional<std::int16_t> verbal; ///< marks of its Verbal section, once finished
  std::optional<std::int32_t> score;  ///< Actual_Score of both marks, once both are finished
  bool operator==(const TestMarks&) const = default;
};

/// One entry per test that has a section result, by test number. A test's marks are those of
/// its last record of each section. For every file the sections write, each test's two
/// records are the pair the summary totals, so the scores agree with the summary's.
std::vector<TestMarks> marksPerTest(data::ConstRows<data::Tdd> tdd);

/// Questions answered and answered right.
struct TypeAccuracy {
  std::int16_t asked = 0;
  std::int16_t right = 0;
  /// Share right in percent; 0 when none was asked.
  double percent() const;
  bool operator==(const TypeAccuracy&) const = default;
};
/// One entry per type, in the order of kQuestionTypes.
using TypeAccuracies = std::array<TypeAccuracy, 5>;

/// The answers per type of test `test`, or of every test when `test` is empty. A response
/// counts under the type of its question code (typeOfCode) and is right when its chosen
/// option is its correct option, as for the per-type counts of the score comparison.
TypeAccuracies accuracyOf(data::ConstRows<data::Uspd> uspd, std::optional<std::int32_t> test);

/// The type with the lowest share right among the types asked; of equal shares the one asked
/// more often, then the first in kQuestionTypes. Nothing when no question was asked, or when no
/// type is behind another (every type asked has the same share right, 100% for one).
std::optional<QuestionType> weakestType(const TypeAccuracies& accuracy);

struct TestAccuracy {
  std::int32_t test = 0;
  TypeAccuracies types;
  std::optional<QuestionType> weakest;
};

/// How a section ended.
enum class SectionEnd {
  Completed,  ///< every question of the section was answered
  EndedEarly, ///< the candidate ended it with questions to go
  TimedOut,   ///< the 75 minutes ran out with questions to go
  NotFinished ///< no section result was written for it
};

/// One question position of a section.
struct QuestionStep {
  int number = 0; ///< position in the section, from 1
  bool answered = false;
  std::string id;           ///< question code; empty when not answered
  std::string type;         ///< type code as recorded
  std::int32_t seconds = 0; ///< seconds spent on it
  std::int32_t elapsed = 0; ///< seconds used by the end of it (up to the last answer)
  double pace = 0;          ///< seconds the even pace has used by the end of it
  bool behind = false;      ///< answered later than the even pace would have
  int levelAsked = 0;       ///< the level the section's rule asked for
  int levelFound = 0;       ///< the level of the question given (the record's)
  bool right = false;
  bool operator==(const QuestionStep&) const = default;
};

/// Every question position of one section of one test.
struct SectionSeries {
  std::int32_t test = 0;
  bool verbal = false;
  int planned = 0;     ///< questions in the whole section
  double evenPace = 0; ///< seconds a question at the pace that ends the section in 75 minutes
  SectionEnd end = SectionEnd::NotFinished;
  std::int32_t used = 0; ///< seconds used: the section result's, else the questions' sum
  std::int16_t marks = 0;
  /// The answered questions in the order answered, then one unanswered step for each
  /// question of the plan not reached.
  std::vector<QuestionStep> questions;

  int answered() const;
  int behind() const;
  /// "Quantitative" or "Verbal".
  const char* sectionName() const;
};

/// The levels the section's level rule asked for, question by question, replayed over the
/// answers given (type code and right or wrong, in the order answered): the rule of the
/// Verbal section when `verbal`, else the Quantitative one's.
std::vector<int> levelsAsked(bool verbal, const std::vector<std::pair<std::string, bool>>& answers);

/// The series of one section of test `test`, from its responses (in file order) and its last
/// section result; `planned` is the number of questions of its plan.
SectionSeries sectionSeries(data::ConstRows<data::Uspd> uspd, data::ConstRows<data::Tdd> tdd,
                            std::int32_t test, bool verbal, int planned);

/// Everything the progress view shows.
struct Progress {
  std::vector<std::int32_t> tests; ///< every test with a section result or a response
  std::vector<TestMarks> marks;
  std::vector<TestAccuracy> accuracy; ///< one per test of `tests`
  TypeAccuracies overall;
  std::optional<QuestionType> weakestOverall;
  /// Per test of `tests`, its Quantitative then its Verbal section, each that has a record.
  std::vector<SectionSeries> sections;
};

/// The progress of the series; the plans hold `quantPlanned` and `verbalPlanned` questions
/// (0: unknown, then the number answered stands for a whole section).
Progress buildProgress(data::ConstRows<data::Uspd> uspd, data::ConstRows<data::Tdd> tdd,
                       int quantPlanned, int verbalPlanned);

} // namespace results
