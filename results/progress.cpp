/*
 * Builds the plain data of the progress view from the section-result rows (tdd) and the response
 * rows (uspd), each walked from slot 1 up to next(). buildProgress collects every test and every
 * (test, section) pair seen in either file. For each test it calls accuracyOf and weakestType, and
 * it calls sectionSeries for each section that has a record. It then does the same accuracy pass
 * over all tests together, and marksPerTest pairs each test's marks into a scaled score.
 * sectionSeries replays levelsAsked over the section's responses in file order, sets each answer
 * against the even pace and pads the plan with unanswered steps. No state is kept between calls.
 */
#include "results/progress.h"

#include "app/session.h"
#include "sections/common/engine.h"
#include "sections/quant/quant_rules.h"
#include "sections/verbal/level_rule.h"

#include <algorithm>
#include <set>

namespace results {

namespace {

// Position of the type in kQuestionTypes, used as the index into TypeAccuracies; for example
// DataSufficiency gives 4.
std::size_t slotOf(QuestionType type) {
  const auto* it = std::find(kQuestionTypes.begin(), kQuestionTypes.end(), type);
  return static_cast<std::size_t>(it - kQuestionTypes.begin());
}

// The last section result of `test` for the section, or 0.
int lastResult(data::ConstRows<data::Tdd> tdd, std::int32_t test, bool verbal) {
  // The loop never stops early, so found ends on the highest matching slot. Slot 0 is never
  // visited, which lets 0 mean that no row matched.
  int found = 0;
  for (int k = 1; k < tdd.next(); ++k) {
    const data::ConstRow<data::Tdd> rec = tdd[k];
    if (rec.get(data::Tdd::test) == test && isVerbal(rec.get(data::Tdd::section)) == verbal)
      found = k;
  }
  return found;
}

} // namespace

const char* typeName(QuestionType type) {
  switch (type) {
  case QuestionType::SentenceCorrection:
    return "Sentence Correction";
  case QuestionType::CriticalReasoning:
    return "Critical Reasoning";
  case QuestionType::ReadingComprehension:
    return "Reading Comprehension";
  case QuestionType::ProblemSolving:
    return "Problem Solving";
  case QuestionType::DataSufficiency:
    return "Data Sufficiency";
  }
  // Reached only for a value outside the named enumerators.
  return "";
}

bool isVerbal(const std::string& section) {
  // Exact, case-sensitive comparison: "verbal" or "VERBAL" counts as Quantitative.
  return section == "Verbal";
}

std::vector<TestMarks> marksPerTest(data::ConstRows<data::Tdd> tdd) {
  // Tests are grouped by a linear search of out. A later row of the same test and section
  // overwrites the earlier marks, so each test keeps the marks of its last row per section.
  std::vector<TestMarks> out;
  for (int k = 1; k < tdd.next(); ++k) {
    const data::ConstRow<data::Tdd> rec = tdd[k];
    const std::int32_t test = rec.get(data::Tdd::test);
    auto it =
        std::find_if(out.begin(), out.end(), [&](const TestMarks& m) { return m.test == test; });
    if (it == out.end()) {
      out.push_back(TestMarks{test, {}, {}, {}});
      // push_back may reallocate and leave the old iterator invalid, so it is pointed again at the
      // new last entry.
      it = out.end() - 1;
    }
    (isVerbal(rec.get(data::Tdd::section)) ? it->verbal : it->quant) =
        app::to16(rec.get(data::Tdd::marks));
  }
  // A score needs both sections; a test with only a Quantitative row keeps score empty.
  for (TestMarks& m : out) {
    if (m.quant && m.verbal)
      m.score = Actual_Score(app::add16(*m.quant, *m.verbal));
  }
  // out was built in first-seen file order; sorting by test number gives the chart its order.
  std::sort(out.begin(), out.end(),
            [](const TestMarks& a, const TestMarks& b) { return a.test < b.test; });
  return out;
}

double TypeAccuracy::percent() const {
  // For example, 3 right of 4 asked gives 75.0; with none asked it returns 0 without dividing.
  return asked == 0 ? 0.0 : 100.0 * right / asked;
}

TypeAccuracies accuracyOf(data::ConstRows<data::Uspd> uspd, std::optional<std::int32_t> test) {
  TypeAccuracies out{};
  // An empty test counts the responses of every test; a response whose code yields no type counts
  // nowhere.
  for (int i = 1; i < uspd.next(); ++i) {
    const data::ConstRow<data::Uspd> rec = uspd[i];
    if (test && rec.get(data::Uspd::test) != *test)
      continue;
    const std::optional<QuestionType> type = typeOfCode(rec.get(data::Uspd::questionId));
    if (!type)
      continue;
    TypeAccuracy& a = out[slotOf(*type)];
    a.asked = app::add16(a.asked, 1);
    // A response is right only when its chosen option equals its correct option; the two are
    // compared as recorded.
    if (rec.get(data::Uspd::correctAnswer) == rec.get(data::Uspd::chosenAnswer))
      a.right = app::add16(a.right, 1);
  }
  return out;
}

std::optional<QuestionType> weakestType(const TypeAccuracies& accuracy) {
  // weakest holds an index into accuracy; types never asked are passed over.
  std::optional<std::size_t> weakest;
  for (std::size_t i = 0; i < accuracy.size(); ++i) {
    const TypeAccuracy& a = accuracy[i];
    if (a.asked == 0)
      continue;
    if (!weakest) {
      weakest = i;
      continue;
    }
    const TypeAccuracy& w = accuracy[*weakest];
    // Compared as right x asked products, so equal shares are equal whatever the rounding.
    const long lhs = static_cast<long>(a.right) * w.asked;
    // Example: a = 3 of 4 against w = 5 of 8 gives lhs 3*8 = 24 and rhs 5*4 = 20, so w stays. For
    // 2 of 4 against 1 of 2, both products are 4, and the type asked more often (4) wins. Equal
    // shares with equal counts keep the earlier index.
    const long rhs = static_cast<long>(w.right) * a.asked;
    if (lhs < rhs || (lhs == rhs && a.asked > w.asked))
      weakest = i;
  }
  if (!weakest)
    return std::nullopt;
  // A type is the weakest only when some other type did better.
  const TypeAccuracy& w = accuracy[*weakest];
  // Same product test as above. If every asked type has the same share, for example 2 of 2 and 1
  // of 1, none is ahead, and nothing is returned.
  const bool behind = std::any_of(accuracy.begin(), accuracy.end(), [&](const TypeAccuracy& a) {
    return a.asked > 0 &&
           static_cast<long>(a.right) * w.asked > static_cast<long>(w.right) * a.asked;
  });
  if (!behind)
    return std::nullopt;
  return kQuestionTypes[*weakest];
}

int SectionSeries::answered() const {
  // Counts over every step, padding included; padded steps have answered and behind left false.
  return static_cast<int>(
      std::count_if(questions.begin(), questions.end(), [](const auto& q) { return q.answered; }));
}

int SectionSeries::behind() const {
  return static_cast<int>(
      std::count_if(questions.begin(), questions.end(), [](const auto& q) { return q.behind; }));
}

const char* SectionSeries::sectionName() const {
  return verbal ? "Verbal" : "Quantitative";
}

std::vector<int> levelsAsked(bool verbal,
                             const std::vector<std::pair<std::string, bool>>& answers) {
  // Replays each section's level rule from an empty start, so the levels depend only on the
  // answers and their order.
  std::vector<int> levels;
  levels.reserve(answers.size());
  double C_score = 0;
  double I_score = 0;
  std::int16_t ans_flag = 0;
  verbal::LevelState state;
  std::int16_t q_no = 0;
  for (const auto& [type, right] : answers) {
    q_no = app::add16(q_no, 1);
    if (verbal) {
      // setLevel runs before ans_flag and I_score are updated, so question n is levelled on the
      // flag and points of answer n-1; the first question sees 0 for both.
      const std::int16_t req = verbal::setLevel(state, C_score, q_no, I_score, ans_flag);
      ans_flag = right ? 1 : 0;
      I_score = verbal::answerPoints(req, ans_flag);
      C_score += I_score;
      levels.push_back(req);
    } else {
      // When the rule yields no level, 0 stands in the output.
      const int req = quant::levelFor(C_score, q_no).value_or(0);
      I_score = quant::answerPoints(req, right);
      // The points are added to the running score only for the answers addsToScore accepts, by
      // type code and position.
      if (quant::addsToScore(type, q_no))
        C_score += I_score;
      levels.push_back(req);
    }
  }
  return levels;
}

SectionSeries sectionSeries(data::ConstRows<data::Uspd> uspd, data::ConstRows<data::Tdd> tdd,
                            std::int32_t test, bool verbal, int planned) {
  SectionSeries s;
  s.test = test;
  s.verbal = verbal;

  std::vector<std::pair<std::string, bool>> answers;
  // Keeps the responses of this test and this section in file order. Each answer's number is its
  // position among them.
  for (int i = 1; i < uspd.next(); ++i) {
    const data::ConstRow<data::Uspd> rec = uspd[i];
    if (rec.get(data::Uspd::test) != test || isVerbal(rec.get(data::Uspd::section)) != verbal)
      continue;
    QuestionStep q;
    q.number = static_cast<int>(s.questions.size()) + 1;
    q.answered = true;
    q.id = rec.get(data::Uspd::questionId);
    q.type = rec.get(data::Uspd::type);
    q.seconds = rec.get(data::Uspd::seconds);
    q.levelFound = rec.get(data::Uspd::level);
    q.right = rec.get(data::Uspd::correctAnswer) == rec.get(data::Uspd::chosenAnswer);
    answers.emplace_back(q.type, q.right);
    s.questions.push_back(std::move(q));
  }
  // asked runs parallel to questions as it stands now, so it must be built before the unanswered
  // steps are appended below.
  const std::vector<int> asked = levelsAsked(verbal, answers);

  const int answered = static_cast<int>(s.questions.size());
  // planned is never less than the number answered; a plan of 0 (unknown) becomes the number
  // answered. With planned 0 and no answers, evenPace stays 0.
  s.planned = std::max(planned, answered);
  s.evenPace = s.planned > 0 ? static_cast<double>(sections::kSectionSeconds) / s.planned : 0;
  std::int64_t elapsed = 0;
  for (std::size_t i = 0; i < s.questions.size(); ++i) {
    QuestionStep& q = s.questions[i];
    // The running sum is kept in 64 bits and clamped to INT32_MAX when stored.
    elapsed += q.seconds;
    q.elapsed = static_cast<std::int32_t>(std::min<std::int64_t>(elapsed, INT32_MAX));
    q.pace = s.evenPace * q.number;
    // Behind when the time used so far exceeds the pace's share by then. For example, with
    // evenPace 120, question 3 at elapsed 400 is behind because 400 > 360.
    q.behind = q.elapsed > q.pace;
    q.levelAsked = asked[i];
  }
  // Unanswered steps keep the elapsed time of the last answer while their pace goes on growing.
  for (int n = answered + 1; n <= s.planned; ++n) {
    QuestionStep q;
    q.number = n;
    q.elapsed = static_cast<std::int32_t>(std::min<std::int64_t>(elapsed, INT32_MAX));
    q.pace = s.evenPace * n;
    s.questions.push_back(std::move(q));
  }

  const int result = lastResult(tdd, test, verbal);
  // With no section result, the time used is the sum of the answers. With one, that row's seconds
  // and marks are used. All planned questions answered means Completed, reaching the section's
  // seconds means TimedOut, and anything else means EndedEarly.
  if (result == 0) {
    s.used = static_cast<std::int32_t>(std::min<std::int64_t>(elapsed, INT32_MAX));
    s.end = SectionEnd::NotFinished;
  } else {
    const data::ConstRow<data::Tdd> rec = tdd[result];
    s.used = rec.get(data::Tdd::seconds);
    s.marks = app::to16(rec.get(data::Tdd::marks));
    if (answered >= s.planned) {
      s.end = SectionEnd::Completed;
    } else if (s.used >= sections::kSectionSeconds) {
      s.end = SectionEnd::TimedOut;
    } else {
      s.end = SectionEnd::EndedEarly;
    }
  }
  return s;
}

Progress buildProgress(data::ConstRows<data::Uspd> uspd, data::ConstRows<data::Tdd> tdd,
                       int quantPlanned, int verbalPlanned) {
  Progress p;
  // std::set keeps each test once and in ascending order, so p.tests comes out sorted.
  std::set<std::int32_t> tests;
  // Which sections of which test have any record: (test, verbal).
  std::set<std::pair<std::int32_t, bool>> sections;
  for (int k = 1; k < tdd.next(); ++k) {
    const data::ConstRow<data::Tdd> rec = tdd[k];
    tests.insert(rec.get(data::Tdd::test));
    sections.emplace(rec.get(data::Tdd::test), isVerbal(rec.get(data::Tdd::section)));
  }
  for (int i = 1; i < uspd.next(); ++i) {
    const data::ConstRow<data::Uspd> rec = uspd[i];
    tests.insert(rec.get(data::Uspd::test));
    sections.emplace(rec.get(data::Uspd::test), isVerbal(rec.get(data::Uspd::section)));
  }
  p.tests.assign(tests.begin(), tests.end());
  p.marks = marksPerTest(tdd);
  for (const std::int32_t test : p.tests) {
    TestAccuracy a;
    a.test = test;
    a.types = accuracyOf(uspd, test);
    a.weakest = weakestType(a.types);
    p.accuracy.push_back(a);
    // Within each test, the Quantitative section comes before the Verbal one, and only sections
    // with a record in either file are included.
    for (const bool verbal : {false, true}) {
      if (sections.contains({test, verbal})) {
        p.sections.push_back(
            sectionSeries(uspd, tdd, test, verbal, verbal ? verbalPlanned : quantPlanned));
      }
    }
  }
  // Accuracy and weakest type over every test together, for the table's "All tests" row and the
  // description.
  p.overall = accuracyOf(uspd, std::nullopt);
  p.weakestOverall = weakestType(p.overall);
  return p;
}

} // namespace results
