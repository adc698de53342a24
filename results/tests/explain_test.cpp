/*
 * Drives the review screen frm_Explain through the headless scenario. SetUp stores section
 * results, answer records and bank items, writes them and runs start. Each test then clicks a
 * summary link (Label3 n) to open one section's review, and a numbered cmdQno button to show one
 * question. The frm_Explain dump is checked for button layout and colours, the text shown for each
 * question kind, and the notes for missing bank entries; session globals are read back too.
 * verbalCode, verbalCorrect and verbalRight generate the forty-one Verbal answers of test 1, so
 * the expectations can be recomputed from the same formulas.
 */
#include "results/review.h"
#include "results/tests/records.h"

#include <gtest/gtest.h>

namespace {

using data::FileId;
using resultstest::answer;
using resultstest::sectionResult;
using support::Scenario;

// Verbal question k of test 1: S, R, C in turn; every fourth answer wrong.
std::string verbalCode(int k) {
  // Indexed by k % 3 with C at index 0, so k = 1, 2, 3 give S1, R2, C3, and k = 4 starts the cycle
  // again at S4.
  static const char kinds[] = {'C', 'S', 'R'};
  return std::string(1, kinds[k % 3]) + std::to_string(k);
}
int verbalCorrect(int k) {
  // Cycles through 1 to 5: k = 1 gives 2, k = 4 gives 5 and k = 5 gives 1.
  return 1 + k % 5;
}
bool verbalRight(int k) {
  // False for k = 4, 8, ..., 40, so ten of the forty-one answers are wrong and thirty-one are
  // right.
  return k % 4 != 0;
}

// Links: 1 test 1 Quantitative, 2 test 1 Verbal, 3 test 2 Quantitative, 4 test 2 Verbal,
// 5 test 3 Verbal (no responses).
class Review : public ::testing::Test {
protected:
  void SetUp() override {
    resultstest::firstTestSat(s);
    s.store<data::Tsgd>()[2].set(data::Tsgd::taken, true);
    // The order of these section results fixes the link numbers listed above; Label3 n opens the
    // nth.
    for (const auto& [test, name] : {std::pair{1, "Quantitative"},
                                     {1, "Verbal"},
                                     {2, "Quantitative"},
                                     {2, "Verbal"},
                                     {3, "Verbal"}}) {
      s.store(FileId::tdd).add(sectionResult(test, name, 600, 10));
    }
    auto& uspd = s.store(FileId::uspd);
    // Going by the expectations below, answer takes code, test, section, correct answer and given
    // answer; answers 1 to 5 show as A to E, and 0 shows as blank.
    uspd.add(answer("P1", 1, "Quantitative", 2, 2));
    uspd.add(answer("D1", 1, "Quantitative", 3, 1));
    uspd.add(answer("P2", 1, "Quantitative", 4, 0));
    // These become records 4 to 44 of the file; the first Verbal response is the fourth record,
    // which is why review_first is "4".
    for (int k = 1; k <= 41; ++k) {
      // A wrong answer is correct % 5 + 1, which always differs from correct in 1..5: 5 becomes 1
      // and 1 becomes 2.
      const int correct = verbalCorrect(k);
      uspd.add(
          answer(verbalCode(k), 1, "Verbal", correct, verbalRight(k) ? correct : correct % 5 + 1));
    }
    // Test 2 fills records 45 to 48. P1 appears again here with E, while test 1 gave it B.
    uspd.add(answer("P1", 2, "Quantitative", 2, 5));
    // D9 has no entry in the Data Sufficiency bank and P3 carries type X, so these two produce the
    // missing-question and unknown-type notes.
    uspd.add(answer("D9", 2, "Quantitative", 1, 1));
    uspd.add(answer("P3", 2, "Quantitative", 1, 1, 30, 3, "X"));
    uspd.add(answer("C50", 2, "Verbal", 1, 1));

    s.store(FileId::qpsd).add(support::psItem("P10", 3, 1));
    s.store(FileId::qpsd).add(support::psItem("P1", 3, 2));
    s.store(FileId::qpsd).add(support::psItem("P2", 3, 4));
    s.store(FileId::qdsmd).add(support::dsItem("D1", 3, 3, "x > 0", "y > 0"));
    // The bank answers for S1, R2 and C3 come from verbalCorrect, so they match the responses
    // generated above.
    s.store(FileId::vsmd).add(support::scItem("S1", 3, verbalCorrect(1)));
    s.store(FileId::vrmd).add(support::crItem("R2", 3, verbalCorrect(2), "I", "II", "III"));
    s.store(FileId::vcmd).add(support::rcQuestion("C3", 1, verbalCorrect(3)));
    // C50 refers to passage 9 while cdd holds only passage 1, so its review shows the
    // missing-passage note.
    s.store(FileId::vcmd).add(support::rcQuestion("C50", 9, 1));
    s.store(FileId::cdd).add(support::passage(1, 3, 3));
    // The store must be written before start, because the session reads these files.
    s.writeStore();
    s.run("start");
  }

  // Each helper takes a fresh dump, so what it returns reflects the state after the last run.
  nlohmann::ordered_json dump() { return s.driver().dump("frm_Explain"); }
  nlohmann::ordered_json control(const std::string& key) { return dump()["controls"][key]; }
  std::string shown() { return control("rtf_q_explain")["text"]; }
  const app::Globals& globals() { return s.driver().session().globals; }

  Scenario s;
};

TEST_F(Review, FortyOneAnswersGiveFortyOneButtonsInTwoRows) {
  s.run("click frm_summary Label3 2");
  const auto d = dump();
  ASSERT_EQ(d["visible"], true);
  EXPECT_EQ(d["caption"], "Explanation");
  const auto& c = d["controls"];
  // Buttons are numbered from 1; index 0 exists but is hidden, and no button beyond the answer
  // count is created.
  EXPECT_EQ(c["cmdQno(0)"]["visible"], false);
  EXPECT_FALSE(c.contains("cmdQno(42)"));
  const auto places = results::reviewButtonPlaces(41);
  int right = 0;
  for (int k = 1; k <= 41; ++k) {
    const auto& b = c["cmdQno(" + std::to_string(k) + ")"];
    const auto& place = places[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(b["left"], place.left) << k;
    EXPECT_EQ(b["top"], place.top) << k;
    EXPECT_EQ(b["caption"], std::to_string(k));
    EXPECT_EQ(b["visible"], true);
    EXPECT_EQ(b["tooltip"], results::typeToolTip(verbalCode(k).substr(0, 1))) << k;
    EXPECT_EQ(b["strikethrough"], !verbalRight(k)) << k;
    EXPECT_EQ(b["accessiblename"], "Question " + std::to_string(k) +
                                       (verbalRight(k) ? ", answered right" : ", answered wrong"));
    EXPECT_EQ(b["backcolor"] == ui::kRed, !verbalRight(k)) << k;
    right += verbalRight(k) ? 1 : 0;
  }
  // Button 1 sits at left 500 and button 2 at 875, a step of 375. Button 24 therefore sits at 500
  // + 23 × 375 = 9125, and button 25 starts the second row at top 700.
  EXPECT_EQ(c["cmdQno(24)"]["left"], 9125);
  EXPECT_EQ(c["cmdQno(25)"]["top"], 700);
  EXPECT_EQ(c["lblattempted"]["caption"], "Questions Attempted : 41");
  EXPECT_EQ(c["lblright_ans"]["caption"], "Correct Answers       : " + std::to_string(right));
  // The right count, 31, is also kept in the session globals.
  EXPECT_EQ(globals().g_review_correct, right);
  EXPECT_EQ(d["fields"]["review_first"], "4");
}

TEST_F(Review, ShowsEachKindOfQuestionFromItsOwnBank) {
  // Link 1 is test 1 Quantitative: button 1 is P1 (given 2), button 2 is D1 (given 1) and button 3
  // is P2 (given 0).
  s.run("click frm_summary Label3 1\nclick frm_Explain cmdQno 1");
  EXPECT_EQ(shown(),
            results::detailsText(1, results::reviewQuestion(support::psItem("P1", 3, 2)), 2));
  EXPECT_EQ(control("rtf_q_explain")["left"], 300);
  EXPECT_EQ(control("rtf_q_explain")["width"], 9000);
  EXPECT_EQ(control("rtf_comp")["visible"], false);
  EXPECT_EQ(globals().g_review_type, "P");
  EXPECT_EQ(globals().g_review_qid, "P1");

  s.run("click frm_Explain cmdQno 2");
  EXPECT_EQ(shown(),
            results::dataSufficiencyText(2, support::dsItem("D1", 3, 3, "x > 0", "y > 0"), 1));
  s.run("click frm_Explain cmdQno 3");
  // P2 was given 0, so Your Answer is blank, while its bank answer 4 shows as D.
  EXPECT_NE(shown().find("Your Answer   : \r\nActual Answer : D"), std::string::npos);

  // Image1 returns to the summary. Link 2 then reopens test 1 Verbal, whose button 3 is C3 with
  // correct and given answer 4.
  s.run("click frm_Explain Image1\nclick frm_summary Label3 2\nclick frm_Explain cmdQno 3");
  EXPECT_EQ(shown(), results::comprehensionText(
                         3, results::reviewQuestion(support::rcQuestion("C3", 1, 4)), 4));
  // A comprehension question splits the width: the passage runs from 300 for 4400 and the question
  // from 4700 for 4500. Other kinds give the question 300 to 9300 alone.
  EXPECT_EQ(control("rtf_comp")["visible"], true);
  EXPECT_EQ(control("rtf_comp")["text"], "Passage 1 text.");
  EXPECT_EQ(control("rtf_comp")["left"], 300);
  EXPECT_EQ(control("rtf_comp")["width"], 4400);
  EXPECT_EQ(control("rtf_q_explain")["left"], 4700);
  EXPECT_EQ(control("rtf_q_explain")["width"], 4500);

  s.run("click frm_Explain cmdQno 1");
  EXPECT_EQ(control("rtf_comp")["visible"], false);
  // S1 is right (1 % 4 ≠ 0), so the given answer equals verbalCorrect(1) = 2.
  EXPECT_EQ(shown(),
            results::detailsText(1, results::reviewQuestion(support::scItem("S1", 3, 2)), 2));
  s.run("click frm_Explain cmdQno 2");
  // A reasoning question shows the statements its options name, as the test shows them.
  results::ReviewQuestion r2 = results::reviewQuestion(support::crItem("R2", 3, 3, "I"));
  r2.question += "\r\nI.     I\r\nII.    II\r\nIII.   III";
  EXPECT_EQ(shown(), results::detailsText(2, r2, 3));
}

// What the test showed beside the text comes back in the review: a sentence's underlined part,
// a figure, and the verdict in words.
class ReviewAsTheTestShowedIt : public ::testing::Test {
protected:
  void SetUp() override {
    resultstest::firstTestSat(s);
    s.store(FileId::tdd).add(sectionResult(1, "Quantitative", 600, 10));
    s.store(FileId::tdd).add(sectionResult(1, "Verbal", 600, 10));
    auto& uspd = s.store(FileId::uspd);
    // Three responses: P7 right, with figure 4 in its bank item; D7 unanswered (given 0); S7 wrong
    // (4 against 2), with a sentence whose options[0] is the part to underline.
    uspd.add(answer("P7", 1, "Quantitative", 2, 2));
    uspd.add(answer("D7", 1, "Quantitative", 3, 0));
    uspd.add(answer("S7", 1, "Verbal", 2, 4));
    auto ps = support::psItem("P7", 3, 2, 4);
    s.store(FileId::qpsd).add(std::move(ps));
    s.store(FileId::qdsmd).add(support::dsItem("D7", 3, 3, "x > 0", "y > 0"));
    auto sc = support::scItem("S7", 3, 2);
    sc.set(data::Vsmd::sentence, "Neither of the two plans were ready on time.");
    sc.set(data::Vsmd::options[0], "were ready");
    s.store(FileId::vsmd).add(std::move(sc));
    s.writeStore();
    s.run("start");
  }
  nlohmann::ordered_json control(const std::string& key) {
    return s.driver().dump("frm_Explain")["controls"][key];
  }
  Scenario s;
};

TEST_F(ReviewAsTheTestShowedIt, TheUnderlineTheFigureAndTheVerdictInWords) {
  s.run("click frm_summary Label3 1\nclick frm_Explain cmdQno 1");
  // Figure 4, the right triangle, beside the question; the text makes room for it.
  const auto drawing = s.driver().dump("frm_Explain")["drawing"];
  EXPECT_EQ(drawing.size(), 3u) << drawing;
  EXPECT_EQ(control("lab_A")["visible"], true);
  EXPECT_GT(control("lab_A")["top"].get<int>(), control("rtf_q_explain")["top"].get<int>());
  // The question text is narrowed to end at or before 7600, leaving room for the figure.
  EXPECT_LE(control("rtf_q_explain")["left"].get<int>() +
                control("rtf_q_explain")["width"].get<int>(),
            7600);
  EXPECT_EQ(control("lblVerdict")["caption"], "Answered right");
  EXPECT_EQ(control("lblVerdict")["visible"], true);

  s.run("click frm_Explain cmdQno 2");
  // Moving to a question without a figure clears the drawing and restores the full 9000 width.
  EXPECT_EQ(s.driver().dump("frm_Explain")["drawing"].size(), 0u);
  EXPECT_EQ(control("lab_A")["visible"], false);
  EXPECT_EQ(control("rtf_q_explain")["width"], 9000);
  EXPECT_EQ(control("lblVerdict")["caption"], "Not answered");

  s.run("click frm_Explain Image1\nclick frm_summary Label3 2\nclick frm_Explain cmdQno 1");
  const std::string text = control("rtf_q_explain")["text"];
  // underlinedpart is [start, length] within the shown text; substr with those two values yields
  // exactly options[0].
  const auto part = control("rtf_q_explain")["underlinedpart"];
  ASSERT_EQ(part.size(), 2u) << part;
  EXPECT_EQ(text.substr(part[0].get<std::size_t>(), part[1].get<std::size_t>()), "were ready");
  EXPECT_EQ(control("lblVerdict")["caption"], "Answered wrong");
}

TEST_F(Review, YourAnswerIsTheAnswerOfTheResponseOnShow) {
  // P1 was also answered in test 1 (with B); test 2's answer was E.
  s.run("click frm_summary Label3 3\nclick frm_Explain cmdQno 1");
  EXPECT_NE(shown().find("Your Answer   : E\r\nActual Answer : B"), std::string::npos) << shown();
}

TEST_F(Review, AQuestionOrPassageMissingFromTheBankGetsANote) {
  // Button 2 of link 3 is D9, absent from the Data Sufficiency bank. The note replaces the
  // previous P1 text entirely.
  s.run("click frm_summary Label3 3\nclick frm_Explain cmdQno 1\nclick frm_Explain cmdQno 2");
  EXPECT_EQ(shown(), results::missingQuestionNote(2, "D9", "Data Sufficiency"));
  EXPECT_EQ(shown().find("P1"), std::string::npos);

  s.run("click frm_Explain cmdQno 3");
  EXPECT_EQ(shown(), results::unknownTypeNote(3, "P3", "X"));

  s.run("click frm_Explain Image1\nclick frm_summary Label3 4\nclick frm_Explain cmdQno 1");
  EXPECT_EQ(control("rtf_comp")["visible"], true);
  EXPECT_EQ(control("rtf_comp")["text"], results::missingPassageNote("C50", 9));
  // The question text still begins with its header and code even though its passage is missing.
  EXPECT_EQ(shown().rfind("\t Question # 1\r\nC50 question", 0), 0u);
}

TEST_F(Review, BackThenAnotherSectionRebuildsTheReviewFromTheFiles) {
  s.run("click frm_summary Label3 2\nclick frm_Explain cmdQno 3");
  // Meanwhile another section was finished and answered.
  data::Table tdd = s.working(FileId::tdd);
  tdd.add(sectionResult(3, "Quantitative", 600, 1));
  data::saveTable(s.dir(), FileId::tdd, tdd);
  data::Table uspd = s.working(FileId::uspd);
  uspd.add(answer("P2", 3, "Quantitative", 4, 4));
  uspd.add(answer("P1", 3, "Quantitative", 2, 3));
  data::saveTable(s.dir(), FileId::uspd, uspd);

  // cmdback1 hides the review but keeps it loaded, whereas Image1 unloads it.
  s.run("click frm_Explain cmdback1");
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
  EXPECT_EQ(dump()["loaded"], true);
  EXPECT_EQ(dump()["visible"], false);

  // The new test 3 Quantitative section becomes link 6. Its two responses are P2 right (4 against
  // 4) and P1 wrong (given 3).
  s.run("click frm_summary Label3 6");
  const auto d = dump();
  ASSERT_EQ(d["visible"], true);
  const auto& c = d["controls"];
  // The review held 41 buttons before; rebuilding drops those above the new count.
  EXPECT_FALSE(c.contains("cmdQno(3)"));
  EXPECT_EQ(c["cmdQno(1)"]["left"], 500);
  EXPECT_EQ(c["cmdQno(2)"]["left"], 875);
  EXPECT_EQ(c["cmdQno(2)"]["top"], 300);
  EXPECT_EQ(c["cmdQno(2)"]["strikethrough"], true);
  EXPECT_EQ(c["cmdQno(1)"]["strikethrough"], false);
  EXPECT_EQ(c["lblattempted"]["caption"], "Questions Attempted : 2");
  EXPECT_EQ(c["lblright_ans"]["caption"], "Correct Answers       : 1");
  EXPECT_EQ(c["rtf_q_explain"]["visible"], false);
  EXPECT_EQ(c["rtf_comp"]["visible"], false);
  // Records 45 to 48 belong to test 2, so the two appended responses are records 49 and 50.
  EXPECT_EQ(d["fields"]["review_first"], "49");

  s.run("click frm_Explain cmdQno 2");
  // P1 was given 3, which shows as C against the correct B.
  EXPECT_NE(shown().find("Your Answer   : C\r\nActual Answer : B"), std::string::npos);
}

TEST_F(Review, PictureLeavesForAFreshSummary) {
  // Image1 unloads the review, so the next summary link builds it anew.
  s.run("click frm_summary Label3 1\nclick frm_Explain Image1");
  EXPECT_EQ(dump()["loaded"], false);
  EXPECT_EQ(s.driver().dump("frm_summary")["visible"], true);
}

TEST_F(Review, ASectionWithoutResponsesHasNoButtons) {
  // Link 5, test 3 Verbal, has a section result but no responses, so only zero counts remain.
  s.run("click frm_summary Label3 5");
  const auto c = dump()["controls"];
  EXPECT_FALSE(c.contains("cmdQno(1)"));
  EXPECT_EQ(c["lblattempted"]["caption"], "Questions Attempted : 0");
  EXPECT_EQ(c["lblright_ans"]["caption"], "Correct Answers       : 0");
}

} // namespace
