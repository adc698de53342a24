// Whole Quantitative sections driven through the headless program on small banks.
#include "app/session.h"
#include "sections/common/engine.h"
#include "sections/common/timed_section.h"
#include "sections/quant/figures.h"
#include "sections/quant/quant_rules.h"
#include "tests/support/scenario.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using data::FileId;
using data::Tdd;
using data::Tsgd;
using data::Uspd;
using support::Scenario;

// Every bank question's right answer is option 1, so Option1 answers right and Option2 wrong.
constexpr int kRight = 1;
constexpr int kWrong = 2;

// One answer is three clicks: the oval, then Next, then Confirm; Confirm stays disabled until Next
// follows the choice.
std::string answer(int option) {
  const std::string n = std::to_string(option);
  return "click frm_quant Option" + n + "\nclick frm_quant cmdnext\nclick frm_quant cmdConfirm\n";
}

std::string answers(int count, int option) {
  std::string script;
  for (int i = 0; i < count; ++i)
    script += answer(option);
  return script;
}

// A program on a temporary folder with helpers for the Quantitative section.
struct Quant {
  /// A plan of `types` (one character per question) and `perLevel` questions of each type at
  /// every level; a Verbal plan of one question so that the hand-over has a section to show.
  void bank(const std::string& types, int perLevel) {
    // Plan entries are numbered from 1, one per character of types, all in qt1d.
    for (std::size_t i = 0; i < types.size(); ++i) {
      s.store(FileId::qt1d)
          .add(support::planEntry(static_cast<int>(i) + 1, std::string(1, types[i])));
    }
    // Each level from 1 to 5 gets perLevel Problem Solving and perLevel Data Sufficiency items,
    // with ids such as "P3_2" and kRight as the right option.
    for (int level = 1; level <= 5; ++level) {
      for (int k = 1; k <= perLevel; ++k) {
        const std::string tag = std::to_string(level) + "_" + std::to_string(k);
        s.store(FileId::qpsd).add(support::psItem("P" + tag, level, kRight));
        s.store(FileId::qdsmd).add(support::dsItem("D" + tag, level, kRight));
      }
    }
    s.store(FileId::t1).add(support::planEntry(1, "S"));
    s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  }

  /// Starts the program and test 1, and leaves the section on its first question.
  void enter() {
    // The store must be written before "start" so that the program reads this bank.
    s.writeStore();
    s.run("start\nclick frm_Welcome Image1");
    // g_test_no is set between the welcome and the directions, so the section runs as test 1;
    // expectHandedOverToVerbal depends on this when it checks Tsgd row 1.
    g().g_test_no = 1;
    s.run("click frmDirections Label5\nclick frm_quant CMD_PROCEED");
  }

  app::Globals& g() { return s.driver().session().globals; }
  nlohmann::ordered_json quant() { return s.driver().dump("frm_quant"); }
  // Reads one string field from a dump of frm_quant; score parses C_score out of it.
  std::string field(const char* name) { return quant()["fields"][name].get<std::string>(); }
  double score() { return std::stod(field("C_score")); }

  // Requires frm_quant to be unloaded, not merely hidden, frm_verbal to be visible, only the
  // Quantitative progress flag to be set, and test 1 alone to be marked taken.
  void expectHandedOverToVerbal() {
    EXPECT_EQ(quant()["loaded"], false);
    EXPECT_EQ(s.driver().dump("frm_verbal")["visible"], true);
    EXPECT_TRUE(s.driver().session().progress.quantitativeOver());
    EXPECT_FALSE(s.driver().session().progress.verbalOver());
    const auto status = s.working<Tsgd>();
    EXPECT_TRUE(status[1].get(Tsgd::taken)) << "test 1 is marked taken";
    EXPECT_FALSE(status[2].get(Tsgd::taken));
  }

  // Reads the lin table from the files in s.dir(), not from the working copy, and returns row 1's
  // state.
  int loginState() {
    return data::TableOf<data::Lin>(data::loadTable(s.dir(), FileId::lin))[1].get(data::Lin::state);
  }

  Scenario s;
};

class QuantSection : public testing::Test, protected Quant {};

TEST_F(QuantSection, AWholeSectionRecordsEveryAnswerAndHandsOverToVerbal) {
  // Problem Solving throughout except four Data Sufficiency questions; 36 and 37 are
  // Problem Solving.
  std::string types(37, 'P');
  for (int q : {2, 5, 17, 30})
    types[static_cast<std::size_t>(q - 1)] = 'D';
  // Twelve items per type and level, so no level runs out during 37 questions.
  bank(types, 12);
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1");
  g().g_test_no = 1;
  s.run("click frmDirections Label5");
  // The directions page sits over question 1 and carries that question's type caption.
  EXPECT_EQ(quant()["caption"], "  Problem Solving") << "directions page over question 1";
  EXPECT_EQ(quant()["controls"]["rtf_instruct"]["visible"], true);
  EXPECT_EQ(quant()["controls"]["cmdhelp"]["visible"], false);
  s.run("click frm_quant CMD_PROCEED");
  EXPECT_EQ(quant()["controls"]["lab_q_no"]["caption"], "Question No : 1 of 37");

  s.run(answer(kRight));
  // Question 2 is the first Data Sufficiency question, so its instructions page comes first.
  EXPECT_EQ(quant()["caption"], "  Quantitative - Instructions") << "first Data Sufficiency";
  s.run(answer(kRight));
  // After right answers to questions 1 and 2 at level 3, the score is 2.5, and question 3 asks for
  // level 4.
  EXPECT_EQ(field("req_level"), "4") << "question 3 after two right answers at level 3";
  s.run(answers(2, kRight));
  EXPECT_EQ(quant()["caption"], "  Data Sufficiency");
  // Answering questions 5 to 35 leaves question 36 on screen.
  s.run(answers(31, kRight));
  EXPECT_EQ(field("q_no"), "36");
  EXPECT_EQ(field("req_level"), "4");
  const double before36 = score();
  s.run(answer(kRight));
  EXPECT_EQ(field("req_level"), "5");
  // Questions 36 and 37 are both 'P', so before36 is also the final score used for the marks
  // below.
  EXPECT_EQ(score(), before36) << "a right Problem Solving answer to 36 adds nothing";
  s.run(answer(kRight));

  const auto messages = s.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Quantitative Section Over\r\nPress Ok to Continue");
  expectHandedOverToVerbal();

  const auto responses = s.working<Uspd>();
  ASSERT_EQ(responses.size(), 37);
  // Response tables are indexed from 1; row r records question r.
  EXPECT_EQ(responses[1].get(Uspd::level), 3);
  EXPECT_EQ(responses[2].get(Uspd::type), "D");
  EXPECT_EQ(responses[37].get(Uspd::type), "P");
  for (int r = 1; r <= 37; ++r) {
    EXPECT_EQ(responses[r].get(Uspd::test), 1);
    EXPECT_EQ(responses[r].get(Uspd::section), "Quantitative");
    EXPECT_EQ(responses[r].get(Uspd::correctAnswer), responses[r].get(Uspd::chosenAnswer))
        << "response " << r;
  }
  const auto results = s.working<Tdd>();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[1].get(Tdd::section), "Quantitative");
  EXPECT_EQ(results[1].get(Tdd::marks), quant::sectionMarks(before36, 37));
  EXPECT_EQ(results[1].get(Tdd::seconds), 0) << "no ticks, and the closing box does not count";
}

TEST_F(QuantSection, TimeOverAtQuestion20DeductsNineAndUnloadsTheScreen) {
  bank(std::string(37, 'P'), 10);
  enter();
  // Nineteen answers leave question 20 on screen, and reached is the score at that point.
  s.run(answers(19, kRight));
  ASSERT_EQ(field("q_no"), "20");
  const double reached = score();
  s.run("tick 4199");
  EXPECT_EQ(quant()["controls"]["lab_timer"]["forecolor"], ui::kWindowText);
  // Tick 4200 leaves 00:05:00 on the clock, so the section lasts 4500 seconds.
  s.run("tick");
  EXPECT_EQ(quant()["controls"]["lab_timer"]["caption"], "00:05:00");
  EXPECT_EQ(quant()["controls"]["lab_timer"]["forecolor"], sections::kWarningColour)
      << "the last five minutes are shown in the warning colour";
  s.run("tick 299");
  EXPECT_EQ(quant()["controls"]["lab_timer"]["caption"], "00:00:01");
  // Every tick here fell on question 20, so its question time is 4499.
  EXPECT_EQ(field("q_time"), "4499");
  s.run("tick");
  EXPECT_EQ(s.messages().back(), "Time Over, Press Ok to Continue");
  // The screen is unloaded, not just hidden: the next test of the run starts it afresh.
  expectHandedOverToVerbal();
  const auto results = s.working<Tdd>();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[1].get(Tdd::seconds), 4500);
  // Questions 20 to 37 are unreached: 18 × 0.5 = 9 marks are deducted before rounding, and
  // question 20 itself has no response row.
  EXPECT_EQ(results[1].get(Tdd::marks), app::roundHalfEven(reached - 9.0));
  EXPECT_EQ(s.working(FileId::uspd).size(), 19);
}

TEST_F(QuantSection, TheQuestionOnScreenIsTheOneItsResponseRecords) {
  bank("PD" + std::string(35, 'P'), 8);
  enter();
  // Returns nothing once frm_quant no longer exists, or if it is not a TimedSection.
  auto onScreen = [&] {
    const auto* section =
        dynamic_cast<const sections::TimedSection*>(s.driver().app().existing("frm_quant"));
    return section ? section->questionOnScreen() : std::nullopt;
  };
  for (int q = 1; q <= 2; ++q) {
    SCOPED_TRACE(q);
    const auto shown = onScreen();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->number, q);
    EXPECT_EQ(shown->levelAsked, std::stoi(field("req_level")));
    EXPECT_EQ(shown->levelFound, std::stoi(field("q_level")));
    s.run(answer(kRight));
    const auto uspd = data::TableOf<data::Uspd>(s.working(FileId::uspd));
    // The last row, which holds the response to the question just confirmed.
    const data::ConstRow<data::Uspd> response = uspd[uspd.size()];
    EXPECT_EQ(shown->type, response.get(data::Uspd::type));
    EXPECT_EQ(shown->id, response.get(data::Uspd::questionId));
    EXPECT_EQ(shown->levelFound, response.get(data::Uspd::level));
  }
  // The queued Yes answers the confirmation that cmdexitsection raises.
  s.run("answer Yes\nclick frm_quant cmdexitsection");
  EXPECT_FALSE(onScreen().has_value()) << "no question once the section has ended";
}

TEST_F(QuantSection, ElapsedSecondsPastTheEndEndTheSectionAtTheNextTick) {
  // Seconds beyond the section's length (a journal written by another build could carry them)
  // end the section as its last second would, instead of counting on past it.
  bank(std::string(37, 'P'), 10);
  enter();
  s.run(answer(kRight));
  // 4600 elapsed seconds is past the 4500-second length, so the next tick must end the section
  // rather than keep counting.
  g().g_quant_secs = 4600;
  s.run("tick");
  EXPECT_EQ(s.messages().back(), "Time Over, Press Ok to Continue");
  expectHandedOverToVerbal();
  EXPECT_EQ(s.working(FileId::tdd).size(), 1);
}

TEST(QuantEndSection, WritesTheResultAndTheLoginStateBeforeTheLastQuestion) {
  struct Case {
    const char* name;
    int answered;
    int login;
  };
  const Case cases[] = {{"at question 11", 10, 2}, {"at question 37", 36, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate Quant per case gives each case a fresh program and folder.
    Quant q;
    q.bank(std::string(37, 'P'), 9);
    q.enter();
    q.s.run(answers(c.answered, kRight));
    q.s.run("answer No\nclick frm_quant cmdexitsection");
    EXPECT_EQ(q.quant()["visible"], true) << "No leaves the section running";
    const double reached = q.score();
    q.s.run("answer Yes\nclick frm_quant cmdexitsection");
    q.expectHandedOverToVerbal();
    const auto results = q.s.working<Tdd>();
    ASSERT_EQ(results.size(), 1);
    // The question on screen, answered + 1, counts as unreached when the marks are deducted.
    EXPECT_EQ(results[1].get(Tdd::marks), quant::sectionMarks(reached, c.answered + 1));
    EXPECT_EQ(q.loginState(), c.login);
  }
}

TEST_F(QuantSection, TimeRunningOutWhileEndSectionAsksEndsTheSectionOnlyOnce) {
  bank(std::string(37, 'P'), 8);
  enter();
  s.run(answer(kRight));
  // The Yes is given only after ten more ticks, which reach 4500 while the end-section box is
  // still waiting; the single Tdd row shows the section ended only once.
  s.run("tick 4490\nanswer Yes after 10\nclick frm_quant cmdexitsection");
  EXPECT_EQ(s.messages().back(), "Time Over, Press Ok to Continue");
  expectHandedOverToVerbal();
  const auto results = s.working<Tdd>();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[1].get(Tdd::seconds), 4500);
  EXPECT_EQ(loginState(), 1) << "the Yes came after the section had already ended";
}

TEST_F(QuantSection, AnExhaustedBankEndsTheSectionOnceWithAMessage) {
  // Three questions planned and three in the bank, but the third was used by an earlier test.
  s.store(FileId::qt1d).add(support::planEntry(1, "P"));
  s.store(FileId::qt1d).add(support::planEntry(2, "P"));
  s.store(FileId::qt1d).add(support::planEntry(3, "P"));
  for (int i = 1; i <= 3; ++i)
    s.store(FileId::qpsd).add(support::psItem("P" + std::to_string(i), i, kRight));
  // Marking item 3 as used leaves the bank one question short for a three-question plan.
  s.store<data::Qpsd>()[3].set(data::Qpsd::used, true);
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  enter();
  // The two wrong answers lead to the third question, which cannot be found, so the section ends
  // after two responses.
  s.run(answers(2, kWrong));
  const auto messages = s.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Please Update Your Question Bank"), 1);
  expectHandedOverToVerbal();
  EXPECT_EQ(s.working(FileId::uspd).size(), 2);
  ASSERT_EQ(s.working(FileId::tdd).size(), 1);
  EXPECT_EQ(loginState(), 2);
}

TEST_F(QuantSection, ABankWithNothingForQuestion1EndsTheSectionAsItOpens) {
  s.store(FileId::qt1d).add(support::planEntry(1, "D"));
  s.store(FileId::qdsmd).add(support::dsItem("D1", 3, kRight));
  // With its only Data Sufficiency item used, question 1 cannot be found, so leaving the
  // directions ends the section before CMD_PROCEED is shown.
  s.store<data::Qdsmd>()[1].set(data::Qdsmd::used, true);
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1");
  g().g_test_no = 1;
  s.run("click frmDirections Label5");
  EXPECT_EQ(s.messages().back(), "Please Update Your Question Bank");
  expectHandedOverToVerbal();
  const auto results = s.working<Tdd>();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[1].get(Tdd::seconds), 0);
  EXPECT_EQ(results[1].get(Tdd::marks), 0);
}

TEST_F(QuantSection, DataSufficiencyGeometryCarriesOverBetweenQuestions) {
  // Every question is at level 3; wrong answers make later questions fall back to it in
  // file order.
  for (int i = 1; i <= 4; ++i)
    s.store(FileId::qt1d).add(support::planEntry(i, i < 4 ? "D" : "P"));
  // D1 should come out tall with figure 3, D2 tall with no figure, and D3 neither tall nor drawn
  // beyond a circle; the steps below spell out the expected geometry.
  s.store(FileId::qdsmd).add(support::dsItem("D1", 3, kRight, "x = 2", "y = 3", 3, true));
  s.store(FileId::qdsmd).add(support::dsItem("D2", 3, kRight, "", "y = 3", 0, true));
  s.store(FileId::qdsmd).add(support::dsItem("D3", 3, kRight, "x = 2", "", 1, false));
  s.store(FileId::qpsd).add(support::psItem("P1", 3, kRight, 4));
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  s.writeStore();
  // g_test_no is not set here, unlike in enter().
  s.run("start\nclick frm_Welcome Image1\nclick frmDirections Label5");
  EXPECT_EQ(quant()["caption"], "  Quantitative - Instructions");
  s.run("click frm_quant CMD_PROCEED");
  EXPECT_EQ(quant()["caption"], "  Data Sufficiency");

  struct Step {
    const char* name;
    int width, height, box1Top, boxHeight;
    std::size_t shapes;
    const char* text;
  };
  const Step steps[] = {
      {"tall, beside a figure never drawn on question 1", 6915, 2400, 3440, 250, 0,
       "D1 question\r\n\r\n(1)  x = 2\r\n(2)  y = 3"},
      {"tall again grows on", 7500, 3000, 4040, 250, 0, "D2 question\r\n\r\n(2)  y = 3"},
      {"not tall resets", 6915, 1800, 2840, 250, 1, "D3 question\r\n\r\n(1)  x = 2\r\n"},
      {"problem solving keeps the last size", 6915, 1800, 2840, 250, 3, "P1 question"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const auto d = quant();
    const auto& c = d["controls"];
    EXPECT_EQ(c["rtf_qdesc"]["width"], step.width);
    EXPECT_EQ(c["rtf_qdesc"]["height"], step.height);
    EXPECT_EQ(c["rtf_qdesc"]["caption"], step.text);
    EXPECT_EQ(c["rtfopt1"]["top"], step.box1Top);
    EXPECT_EQ(c["rtfopt5"]["height"], step.boxHeight);
    // The oval offsets of 80 and 90 are those rowTops gives.
    EXPECT_EQ(c["Option1"]["top"], step.box1Top - 80);
    EXPECT_EQ(c["Option5"]["top"], c["rtfopt5"]["top"].get<int>() - 90);
    EXPECT_EQ(d["drawing"].size(), step.shapes);
    // The last step is not answered inside the loop, so that the Problem Solving question's
    // controls can still be checked after it.
    if (std::string(step.name) != "problem solving keeps the last size")
      s.run(answer(kWrong));
  }
  const auto d = quant();
  EXPECT_EQ(d["controls"]["rtfopt1"]["text"], "P1 option A");
  // Figure 4's plan hides Lab_D and shows lab_A.
  EXPECT_EQ(d["controls"]["Lab_D"]["visible"], false);
  EXPECT_EQ(d["controls"]["lab_A"]["visible"], true);
  s.run(answer(kRight));
  expectHandedOverToVerbal();
}

// The figure ids are 0 to 5 across seven questions, and the test checks that none of them overlaps
// the question text, the clock or the question number.
TEST_F(QuantSection, AFigureOnShowSharesItsRoomWithNeitherTheQuestionNorTheClock) {
  // Each question at level 3, so wrong answers take the next one in file order.
  struct Step {
    char type;
    int figure;
    int width;
  };
  const Step steps[] = {{'D', 0, 7500}, {'P', 0, 7500}, {'P', 4, 6915}, {'P', 1, 6915},
                        {'P', 2, 6915}, {'P', 3, 6915}, {'P', 5, 6915}};
  int n = 0;
  for (const Step& step : steps) {
    ++n;
    s.store(FileId::qt1d).add(support::planEntry(n, std::string(1, step.type)));
    const std::string id = std::string(1, step.type) + std::to_string(n);
    if (step.type == 'D') {
      s.store(FileId::qdsmd).add(support::dsItem(id, 3, kRight, "x = 2", "y = 3", step.figure));
    } else {
      s.store(FileId::qpsd).add(support::psItem(id, 3, kRight, step.figure));
    }
  }
  s.store(FileId::t1).add(support::planEntry(1, "S"));
  s.store(FileId::vsmd).add(support::scItem("S1", 3, 2));
  enter();

  struct Box {
    int left, top, right, bottom;
    // Boxes are half-open, so boxes that only touch at an edge do not meet.
    bool meets(const Box& o) const {
      return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
  };
  auto boxOf = [](const nlohmann::ordered_json& c) {
    const int left = c["left"], top = c["top"], width = c["width"], height = c["height"];
    return Box{left, top, left + width, top + height};
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.figure);
    const auto d = quant();
    const auto& c = d["controls"];
    EXPECT_EQ(c["rtf_qdesc"]["width"], step.width);
    // Where the figure draws: its lines, its circle and the corner labels it shows.
    std::vector<Box> figure;
    for (const auto& shape : d["drawing"]) {
      // Each drawing entry is [type, a, b, x, y]; for a circle, x is the radius.
      const int a = shape[1], b = shape[2], x = shape[3];
      if (shape[0] == "circle") {
        figure.push_back({a - x, b - x, a + x, b + x});
      } else {
        const int y = shape[4];
        // The +1 gives a horizontal or vertical line a box one unit thick, so it can still meet
        // other boxes.
        figure.push_back({std::min(a, x), std::min(b, y), std::max(a, x) + 1, std::max(b, y) + 1});
      }
    }
    // This check comes before the labels are added, so it covers drawn shapes only: there are none
    // exactly when the figure is 0.
    EXPECT_EQ(figure.empty(), step.figure == 0);
    for (const auto& label : quant::kFigureLabels) {
      if (c[label.name]["visible"] == true)
        figure.push_back(boxOf(c[label.name]));
    }
    for (const char* text : {"rtf_qdesc", "lab_timer", "lab_q_no"}) {
      for (const Box& part : figure)
        EXPECT_FALSE(boxOf(c[text]).meets(part)) << text << " meets the figure";
    }
    s.run(answer(kWrong));
  }
}

TEST_F(QuantSection, ConfirmNeedsNextAfterEveryChangeAndAnswerTextsSelectTheirOval) {
  bank("PP", 2);
  enter();
  auto controls = [&] { return quant()["controls"]; };
  // Clicking an answer's text selects its oval and enables Next, but not Confirm.
  s.run("click frm_quant rtfopt2");
  EXPECT_EQ(controls()["Option2"]["value"], true);
  EXPECT_EQ(controls()["cmdnext"]["enabled"], true);
  EXPECT_EQ(controls()["cmdConfirm"]["enabled"], false);
  s.run("click frm_quant cmdnext");
  EXPECT_EQ(controls()["cmdConfirm"]["enabled"], true);
  // Changing the answer through Label3 disables Confirm again until Next is pressed.
  s.run("click frm_quant Label3");
  EXPECT_EQ(controls()["Option3"]["value"], true);
  EXPECT_EQ(controls()["cmdConfirm"]["enabled"], false);
  EXPECT_EQ(field("sel_ans"), "3");
  s.run("click frm_quant rtfopt3");
  // Clicking the text of an oval that is already chosen moves the focus to Next.
  EXPECT_EQ(quant()["focus"], "cmdnext") << "an oval already chosen still offers Next";
  s.run("click frm_quant cmdnext\nmousedown frm_quant rtf_qdesc");
  EXPECT_EQ(quant()["focus"], "cmdhelp");
  s.run("click frm_quant cmdConfirm");
  EXPECT_EQ(field("q_no"), "2");
  // Confirm moves on and clears the ovals, and Next stays disabled until a new choice is made.
  EXPECT_EQ(controls()["Option3"]["value"], false);
  EXPECT_EQ(controls()["cmdnext"]["enabled"], false);
  EXPECT_EQ(s.working<Uspd>()[1].get(Uspd::chosenAnswer), 3);
}

TEST_F(QuantSection, PauseStopsTheSectionClockButNotTheQuestionTime) {
  bank("PP", 2);
  enter();
  // cmdtimer hides the countdown after ten ticks; its caption is saved to show that the pause does
  // not touch it.
  s.run("tick 10\nclick frm_quant cmdtimer");
  EXPECT_EQ(quant()["controls"]["lab_timer"]["visible"], false);
  const std::string shown = quant()["controls"]["lab_timer"]["caption"];
  // The OK comes after 300 ticks: the section clock stays at 10 while the question time keeps
  // counting to 310.
  s.run("answer OK after 300\nclick frm_quant cmdpause");
  EXPECT_EQ(g().g_quant_secs, 10);
  EXPECT_EQ(field("q_time"), "310");
  EXPECT_EQ(field("clock_stopped"), "False");
  EXPECT_EQ(quant()["controls"]["lab_timer"]["caption"], shown);
  EXPECT_EQ(s.messages().back(), "       Test paused , Press OK to Continue \r\n(This Facility is "
                                 "not available in the actual KORVAT) ");
  // Help and Continue bring the question back with the countdown still hidden.
  s.run("click frm_quant cmdhelp");
  EXPECT_EQ(quant()["controls"]["rtf_qdesc"]["visible"], false);
  EXPECT_EQ(quant()["controls"]["CMD_PROCEED"]["visible"], true);
  s.run("focus frm_quant rtf_instruct");
  EXPECT_EQ(quant()["focus"], "CMD_PROCEED");
  // After Continue, one tick resumes the section clock at 11, and the countdown stays hidden.
  s.run("click frm_quant CMD_PROCEED\ntick");
  EXPECT_EQ(quant()["controls"]["rtf_qdesc"]["visible"], true);
  EXPECT_EQ(quant()["controls"]["lab_timer"]["visible"], false);
  EXPECT_EQ(g().g_quant_secs, 11);
}

TEST_F(QuantSection, ExitDiscardsTheTestOnlyOnYes) {
  bank("PP", 2);
  enter();
  s.run(answer(kRight));
  s.run("answer No\nclick frm_quant cmdexit");
  EXPECT_EQ(quant()["visible"], true);
  // s.stored reads the files on disk, so a Yes must leave no responses there.
  s.run("answer Yes\nclose frm_quant");
  EXPECT_TRUE(s.driver().ended());
  EXPECT_EQ(s.messages().back(), "Are you sure you want to exit ");
  EXPECT_EQ(s.stored(FileId::uspd).size(), 0) << "nothing of the test reaches the store";
}

} // namespace

namespace {

TEST_F(QuantSection, KeysChooseTheAnswerOnlyWhileTheAnswersAreOnView) {
  bank("PP", 2);
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1");
  g().g_test_no = 1;
  s.run("click frmDirections Label5");
  // The directions page: its own key handling stays, and no answer is chosen behind it.
  s.run("key frm_quant CMD_PROCEED C");
  s.run("click frm_quant CMD_PROCEED");
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(quant()["controls"]["Option" + std::to_string(i)]["value"], false) << i;
  const struct {
    const char* key;
    int option;
  } cases[] = {{"C", 3}, {"a", 1}, {"5", 5}, {"b", 2}};
  for (const auto& c : cases) {
    // Index -1 (none) first, so that a digit is read as the key, not as an array index.
    s.run(std::string("key frm_quant cmdtimer -1 ") + c.key);
    for (int i = 1; i <= 5; ++i) {
      // Each key leaves only its own oval set, clearing the one before.
      EXPECT_EQ(quant()["controls"]["Option" + std::to_string(i)]["value"], i == c.option)
          << c.key << " " << i;
    }
    EXPECT_EQ(quant()["controls"]["cmdnext"]["enabled"], true) << c.key;
  }
  // Then Next and Confirm as with the mouse: the answer chosen by key is the one recorded.
  s.run("click frm_quant cmdnext\nclick frm_quant cmdConfirm");
  // The last key, "b", is the one recorded.
  EXPECT_EQ(s.working<Uspd>()[1].get(Uspd::chosenAnswer), 2);
}

} // namespace
