/*
 * Checks the pure helpers behind the question review: answer letters, type tips, button layout,
 * the mapping of each bank's item into a ReviewQuestion, the text shown for each kind of question,
 * and lookups by identifier. Inputs are built in memory with the support item builders and passed
 * straight in. The text tests pin exact strings, CRLF breaks and tab indents included, so any
 * change to spacing in the formatters must be matched here.
 */
#include "results/review.h"
#include "tests/support/scenario.h"

#include <gtest/gtest.h>

namespace {

using data::FileId;
using results::ReviewQuestion;

TEST(ChangeAns, LettersForOneToFiveAndNothingElse) {
  // Only 1 to 5 map to a letter; zero, six and negatives all give an empty string, which is how a
  // question with no valid choice shows.
  const std::pair<int, const char*> cases[] = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"},
                                               {5, "E"}, {0, ""},  {6, ""},  {-1, ""}};
  for (const auto& [option, letter] : cases)
    EXPECT_EQ(results::ChangeAns(option), letter) << option;
}

TEST(TypeToolTip, NamesEachKindAndNothingForOtherCodes) {
  // Codes must match exactly: a lower-case letter, an empty code or a two-letter code gets no tip.
  // The tip texts are compared as they stand, spelling included.
  const std::pair<const char*, const char*> cases[] = {{"C", "Reading Comprehension"},
                                                       {"S", "Sentence Correction"},
                                                       {"R", "Critical reasoning"},
                                                       {"D", "Data Sufficency"},
                                                       {"P", "Problem Solving"},
                                                       {"c", ""},
                                                       {"", ""},
                                                       {"PS", ""}};
  for (const auto& [code, tip] : cases)
    EXPECT_EQ(results::typeToolTip(code), tip) << code;
}

// A row holds 24 buttons before wrapping. Button k sits at left 500 + 375 × column, with top 300
// in the first row or 700 in the second, so 41 buttons leave 17 in the second row.
TEST(ReviewButtons, FortyOneQuestionsMakeRowsOfTwentyFourAndSeventeen) {
  const auto places = results::reviewButtonPlaces(41);
  ASSERT_EQ(places.size(), 41u);
  for (int k = 0; k < 41; ++k) {
    const int column = k < 24 ? k : k - 24;
    EXPECT_EQ(places[static_cast<std::size_t>(k)].left, 500 + 375 * column) << "button " << k + 1;
    EXPECT_EQ(places[static_cast<std::size_t>(k)].top, k < 24 ? 300 : 700) << "button " << k + 1;
  }
  // The last button of the first row: 500 + 375 × 23 = 9125.
  EXPECT_EQ(places[23].left, 9125);
  EXPECT_TRUE(results::reviewButtonPlaces(0).empty());
}

TEST(ReviewQuestion, TakesEachBanksOwnFields) {
  const auto ps = results::reviewQuestion(support::psItem("P1", 2, 3));
  EXPECT_EQ(ps.question, "P1 question");
  EXPECT_EQ(ps.options[4], "P1 option E");
  EXPECT_EQ(ps.correct, 3);
  EXPECT_EQ(ps.explanation, "P1 explanation");

  // The spare text is filled in to show that a sentence-correction review leaves it out.
  auto sc = support::scItem("S1", 2, 4);
  sc.set(data::Vsmd::spareText, "never shown");
  const auto s = results::reviewQuestion(sc);
  EXPECT_EQ(s.question, "S1 sentence");
  EXPECT_EQ(s.options, (std::array<std::string, 5>{"S1 option A", "S1 option B", "S1 option C",
                                                   "S1 option D", "S1 option E"}));
  EXPECT_EQ(s.correct, 4);
  EXPECT_EQ(s.explanation, "S1 explanation");

  const auto r = results::reviewQuestion(support::crItem("R1", 2, 5, "I", "II"));
  EXPECT_EQ(r.correct, 5);
  EXPECT_EQ(r.explanation, "R1 explanation");
  EXPECT_EQ(r.question, "R1 question"); // the statements are not part of the review

  const auto c = results::reviewQuestion(support::rcQuestion("C1", 7, 1));
  EXPECT_EQ(c.correct, 1);
  EXPECT_EQ(c.explanation, "C1 explanation");
}

// A fixed question whose correct answer 2 shows as B; with a chosen answer of 4 it gives "Your
// Answer : D" in the texts below.
ReviewQuestion sample() {
  ReviewQuestion q;
  q.id = "S4";
  q.question = "Q?";
  q.options = {"a", "b", "c", "d", "e"};
  q.correct = 2;
  q.explanation = "Because.";
  return q;
}

TEST(ReviewText, EachKindOfQuestion) {
  const std::string options = "\r\n\r\n(A) a\r\n\r\n(B) b\r\n\r\n(C) c\r\n\r\n(D) d\r\n\r\n(E) e";
  const std::string tail = "\r\n\r\nYour Answer   : D\r\nActual Answer : B\r\n\r\nExplanation "
                           "\r\nBecause.";
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // D4 has empty statements, so its text has no (I) and (II) lines.
  auto ds = support::dsItem("D3", 2, 3, "It is odd.", "It is prime.");
  auto bare = support::dsItem("D4", 2, 5, "", "");
  // Data-sufficiency texts list these five standard choices in place of the item's own options.
  const std::string fixed =
      "\r\n\r\n(A) Statement (I) ALONE is sufficient, but statement (II) alone is not sufficient"
      "\r\n\r\n(B) Statement (II) ALONE is sufficient, but statement (I) is not sufficient"
      "\r\n\r\n(C) BOTH statements TOGETHER are sufficient, but NEITHER statement alone is "
      "sufficient"
      "\r\n\r\n(D) Each statement ALONE is sufficient"
      "\r\n\r\n(E) Statements (I) and (II) TOGETHER are NOT sufficient";
  // Details and data-sufficiency texts open with four tabs, comprehension with one tab and a
  // space. A chosen answer outside 1 to 5, such as 0 or 9, leaves Your Answer empty.
  const std::vector<Case> cases = {
      {"details", results::detailsText(7, sample(), 4),
       "\t\t\t\tQuestion # 7\r\nQ?" + options + tail},
      {"comprehension", results::comprehensionText(12, sample(), 4),
       "\t Question # 12\r\nQ?" + options + tail},
      {"no choice shows an empty letter", results::detailsText(1, sample(), 0),
       "\t\t\t\tQuestion # 1\r\nQ?" + options +
           "\r\n\r\nYour Answer   : \r\nActual Answer : B\r\n\r\nExplanation \r\nBecause."},
      {"data sufficiency with statements", results::dataSufficiencyText(2, ds, 3),
       "\t\t\t\tQuestion # 2\r\nD3 question\r\n(I)     It is odd.\r\n(II)    It is prime." + fixed +
           "\r\n\r\nYour Answer   : C\r\nActual Answer : C\r\n\r\nExplanation \r\nD3 explanation"},
      {"data sufficiency without statements", results::dataSufficiencyText(5, bare, 9),
       "\t\t\t\tQuestion # 5\r\nD4 question" + fixed +
           "\r\n\r\nYour Answer   : \r\nActual Answer : E\r\n\r\nExplanation \r\nD4 explanation"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, c.expected) << c.name;
}

// Positions count from 1: P10 is record 1, so the first exact match for P1 is record 2, and the
// duplicate at 3 is passed over. A prefix such as P matches nothing.
TEST(FindById, MatchesTheWholeIdentifierAndTakesTheFirst) {
  data::TableOf<data::Qpsd> bank;
  bank.add(support::psItem("P10", 1, 1));
  bank.add(support::psItem("P1", 1, 2));
  bank.add(support::psItem("P1", 1, 3));
  EXPECT_EQ(results::findById(bank, "P1"), 2);
  EXPECT_EQ(results::findById(bank, "P"), std::nullopt);
  data::Table cdd(data::layoutOf(FileId::cdd));
  cdd.add(support::passage(4, 3, 2));
  EXPECT_EQ(results::findPassage(cdd, 4), 1);
  EXPECT_EQ(results::findPassage(cdd, 5), std::nullopt);
}

} // namespace
