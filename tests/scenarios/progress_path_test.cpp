// The progress view on the bundled sample bank: the levels it replays for each question are the
// levels the sections asked for while the candidate sat them, also when a section is ended early.
#include "tests/support/scenario.h"

#include <gtest/gtest.h>

namespace {

using support::Scenario;

// Answers `questions` questions of the section on view, the option by `pick`, and returns the
// level asked and found of each as the section held them.
std::vector<std::pair<std::string, std::string>> sitAndRecord(Scenario& s, const std::string& form,
                                                              int questions,
                                                              const std::function<int(int)>& pick) {
  std::vector<std::pair<std::string, std::string>> levels;
  s.run("click " + form + " CMD_PROCEED");
  for (int q = 1; q <= questions; ++q) {
    const auto fields = s.driver().dump(form)["fields"];
    levels.emplace_back(fields["req_level"], fields["q_level"]);
    s.run("tick 40\nclick " + form + " Option" + std::to_string(pick(q)) + "\nclick " + form +
          " cmdnext\nclick " + form + " cmdConfirm");
  }
  return levels;
}

// Level asked and level found of each answered question, as the path chart's table holds them.
std::vector<std::pair<std::string, std::string>> pathTable(Scenario& s, const std::string& id) {
  const auto dump = s.driver().dump("frm_progress");
  std::vector<std::pair<std::string, std::string>> levels;
  for (const auto& chart : dump["charts"]) {
    if (chart["id"] != id)
      continue;
    for (const auto& row : chart["table"]["rows"]) {
      if (row[4] != "not answered")
        levels.emplace_back(row[2], row[3]);
    }
  }
  return levels;
}

TEST(ProgressPath, ReplayedLevelsAreTheLevelsTheSectionsAsked) {
  Scenario s;
  s.useSampleStore();
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5");
  const auto quant = sitAndRecord(s, "frm_quant", 37, [](int q) { return 1 + (q * 7) % 5; });
  const auto verbal = sitAndRecord(s, "frm_verbal", 29, [](int q) { return 1 + (q * 3) % 5; });
  s.run("answer Yes\nclick frm_verbal cmdendsection");
  ASSERT_EQ(s.driver().dump("frm_summary")["visible"], true);

  s.run("click frm_summary Image6");
  EXPECT_EQ(pathTable(s, "path-test-1-quantitative"), quant);
  EXPECT_EQ(pathTable(s, "path-test-1-verbal"), verbal);
  // The questions the End Section left are named as such.
  const auto dump = s.driver().dump("frm_progress");
  for (const auto& chart : dump["charts"]) {
    if (chart["id"] == "pacing-test-1-verbal") {
      EXPECT_NE(chart["description"].get<std::string>().find("The section was ended with 12 "
                                                             "questions not answered (30 to 41)."),
                std::string::npos)
          << chart["description"];
    }
  }
  s.run("click frm_progress cmdBack");
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
}

} // namespace
