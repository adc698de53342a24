// The passage a Verbal section runs, step by step: each case walks the transitions in the order
// the section takes them and checks the whole value after every step.
#include "sections/verbal/passage.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace verbal {

// Failures show the whole value.
void PrintTo(const PassageRun& p, std::ostream* os) {
  *os << "{" << p.comp_started << ", " << p.comp_count << ", " << p.comp_left << ", " << p.cdd_cur
      << ", " << p.vc_cur << ", \"" << p.q_header << "\"}";
}

namespace {

// vcmd holds 9 questions (vc_end 10), cdd 4 passages (cdd_end 5).
constexpr int kVcEnd = 10;
constexpr int kCddEnd = 5;

struct Step {
  const char* what;
  std::function<void(PassageRun&)> apply;
  PassageRun after; // comp_started, comp_count, comp_left, cdd_cur, vc_cur, q_header
  int answered = 0; // the question on screen after the step, 0: not checked
  int finished = 0; // the passage whose last question is on screen
};

struct PassageCase {
  const char* name;
  PassageRun start;
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& os, const PassageCase& c) {
  return os << c.name;
}

Step begin(std::int16_t count, PassageRun after) {
  return {"begin", [count](PassageRun& p) { p.begin(count); }, std::move(after)};
}
Step open(int passage, int question, PassageRun after) {
  return {"open", [=](PassageRun& p) { p.open(passage, question, "H"); }, std::move(after)};
}
Step step(PassageRun after) {
  return {"step", [](PassageRun& p) { p.step(); }, std::move(after)};
}
Step moveTo(int question, PassageRun after) {
  return {"moveTo", [question](PassageRun& p) { p.moveTo(question); }, std::move(after)};
}
Step drop(PassageRun after) {
  return {"drop", [](PassageRun& p) { p.drop(); }, std::move(after)};
}
Step shown(PassageRun after, int answered, int finished) {
  return {"shown", [](PassageRun& p) { p.shown(kVcEnd, kCddEnd); }, std::move(after), answered,
          finished};
}

class Passage : public testing::TestWithParam<PassageCase> {};

TEST_P(Passage, EachStepLeavesTheWholeRunConsistent) {
  const PassageCase& c = GetParam();
  PassageRun run = c.start;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + " (" + s.what + ")");
    s.apply(run);
    EXPECT_EQ(run, s.after);
    if (s.answered != 0) {
      EXPECT_EQ(run.answered(), s.answered);
      EXPECT_EQ(run.finished(), s.finished);
    }
  }
}

const PassageRun kFresh{};

INSTANTIATE_TEST_SUITE_P(
    Transitions, Passage,
    testing::Values(
        // Passage record 2, its questions from vcmd record 4: the cursor runs one ahead of the
        // question on screen, and moves past the passage with the last question.
        PassageCase{"AGroupOfThree",
                    kFresh,
                    {begin(3, {true, 3, 2, 1, 1, ""}), open(2, 4, {true, 3, 2, 2, 4, "H"}),
                     shown({true, 3, 2, 2, 5, "H"}, 4, 0), step({true, 3, 1, 2, 5, "H"}),
                     moveTo(5, {true, 3, 1, 2, 5, "H"}), shown({true, 3, 1, 2, 6, "H"}, 5, 0),
                     step({true, 3, 0, 2, 6, "H"}), moveTo(7, {true, 3, 0, 2, 7, "H"}),
                     shown({false, 3, 0, 3, 8, "H"}, 7, 2)}},
        // A run of one "C" opens no passage, but both cursors still move on.
        PassageCase{"AGroupOfOneIsDropped",
                    {false, 0, 0, 2, 3, "old"},
                    {begin(1, {true, 1, 0, 2, 3, "old"}), drop({false, 1, 0, 2, 3, "old"}),
                     shown({false, 1, 0, 3, 4, "old"}, 3, 2)}},
        PassageCase{"AnEmptyGroupCountsBelowZero",
                    kFresh,
                    {begin(0, {true, 0, -1, 1, 1, ""}), drop({false, 0, -1, 1, 1, ""}),
                     shown({false, 0, -1, 2, 2, ""}, 1, 1)}},
        // Past the last question of vcmd the group ends where it is.
        PassageCase{
            "TheLastQuestionOfTheBank",
            {true, 3, 1, 2, 9, "H"},
            {shown({true, 3, 1, 2, 10, "H"}, 9, 0), shown({false, 3, 1, 2, 10, "H"}, 9, 0)}},
        // The last passage record is never passed.
        PassageCase{"TheLastPassageOfTheFile",
                    {true, 2, 0, 4, 6, "H"},
                    {shown({false, 2, 0, 5, 7, "H"}, 6, 4), shown({false, 2, 0, 5, 8, "H"}, 7, 4)}},
        // A new group after one that ended starts from where the cursors are.
        PassageCase{"ASecondGroup",
                    {false, 2, 0, 3, 8, "H"},
                    {begin(2, {true, 2, 1, 3, 8, "H"}), open(4, 2, {true, 2, 1, 4, 2, "H"}),
                     shown({true, 2, 1, 4, 3, "H"}, 2, 0)}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace verbal
