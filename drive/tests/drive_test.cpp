/*
 * Tests the headless driver end to end through script text. Each test builds a Scenario with its
 * store written to a fresh folder, runs lines through a Driver or the Scenario's own driver, and
 * checks the exit status and the JSON lines printed. A parameterized table pins which scripts stop
 * with status 2 and which message the error event carries. The other tests cover a refused results
 * server, an overlong line, a folder held by another lock, what `dump` and `forms` print, the
 * answer roles of the section screens, and how message boxes and timer ticks interleave.
 */
#include "data/folder_lock.h"
#include "tests/support/scenario.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using support::Scenario;

// One row of the parameterized test; `name` becomes the test's suffix, so each must be unique and
// made only of letters, digits and underscores.
struct ScriptCase {
  const char* name;
  const char* script;
  const char* error; // part of the error message; empty when the script runs to its end
};

class Script : public ::testing::TestWithParam<ScriptCase> {};

// A script that should run through must end with status 0 and print no `"error"` key at all; a
// failing one must end with 2 and print the expected fragment. The whole output is attached to
// each failure.
TEST_P(Script, StopsWithAnErrorEventAndStatusTwoOnlyWhenItCannotGoOn) {
  Scenario s;
  s.writeStore();
  std::ostringstream out;
  drive::Driver driver(s.dir(), out);
  std::istringstream in(GetParam().script);
  const int status = driver.runScript(in);
  const std::string printed = out.str();
  if (std::string(GetParam().error).empty()) {
    EXPECT_EQ(status, 0) << printed;
    EXPECT_EQ(printed.find("\"error\""), std::string::npos) << printed;
  } else {
    EXPECT_EQ(status, 2) << printed;
    EXPECT_NE(printed.find(GetParam().error), std::string::npos) << printed;
  }
}

// In `bad_date` the month is 13. In `command_after_end`, the queued Yes answers the box that
// closing the welcome screen raises, so the program ends before `tick`. 4294967297 is 2^32+1 and
// 4294967296 is 2^32: cut to 32 bits they would read as 1 and 0, so both must be rejected rather
// than wrap.
INSTANTIATE_TEST_SUITE_P(
    Drive, Script,
    ::testing::Values(
        ScriptCase{"comments_and_blank_lines", "# a comment\n\nstart\n  \ndump frm_Welcome\n", ""},
        ScriptCase{"unknown_screen", "start\nclick frm_Nowhere Image1\n", "unknown screen"},
        ScriptCase{"unknown_control", "start\nclick frm_Welcome Image9\n", "unknown control"},
        ScriptCase{"command_before_start", "click frm_Welcome Image1\n", "has not started"},
        ScriptCase{"unknown_command", "start\njump frm_Welcome\n", "unknown command"},
        ScriptCase{"bad_date", "date 2026-13-01\n", "usage: date"},
        ScriptCase{"screen_not_on_view", "start\nclick frmDirections Label5\n", "not on view"},
        ScriptCase{"yes_no_box_without_answer", "start\nclose frm_Welcome\n", "needs an answer"},
        ScriptCase{"command_after_end", "start\nanswer Yes\nclose frm_Welcome\ntick\n",
                   "has ended"},
        ScriptCase{"ticks_past_the_cap", "start\ntick 10000001\n", "usage: tick"},
        ScriptCase{"index_past_32_bits", "start\nclick frm_Welcome Image1 4294967297\n",
                   "index out of range"},
        ScriptCase{"scroll_value_past_32_bits", "start\nscroll frm_Welcome Image1 4294967296\n",
                   "usage: scroll"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Drive, AResultsServerThatCannotBeUsedIsRefusedBeforeAnyCommand) {
  for (const auto& [setting, refused] :
       {std::pair{"results_server = ftp://results.example", true},
        std::pair{"results_server = https://", true},
        std::pair{"results_server = Https://results.example", false}}) {
    SCOPED_TRACE(setting);
    Scenario s;
    s.writeStore();
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the driver reads it.
    std::ofstream(s.dir() / "korvat.conf") << setting << "\n";
    std::ostringstream out;
    drive::Driver driver(s.dir(), out);
    std::istringstream in("# nothing runs before the refusal\nstart\n");
    EXPECT_EQ(driver.runScript(in), refused ? 2 : 0);
    if (!refused) {
      EXPECT_EQ(driver.session().config.resultsServer, "https://results.example");
      continue;
    }
    // Only the first printed line is parsed, so the refusal must be the very first output, ahead
    // of any screen event.
    std::istringstream printed(out.str());
    std::string first;
    std::getline(printed, first);
    const auto event = nlohmann::json::parse(first);
    EXPECT_EQ(event["event"], "error");
    EXPECT_NE(event["message"].get<std::string>().find("results_server in"), std::string::npos)
        << first;
    EXPECT_FALSE(driver.app().existing("frm_Welcome")) << "the program never started";
  }
}

// A line of a megabyte and more is refused after its first megabyte, and the error echoes only
// its start.
TEST(Drive, AnOverlongLineIsRefusedAndEchoedShort) {
  Scenario s;
  s.writeStore();
  std::ostringstream out;
  drive::Driver driver(s.dir(), out);
  // 3 << 20 is 3145728 bytes, three times kMaxLine (1048576), so the line is cut while it is read
  // and the `forms` line after it is never run.
  std::istringstream in("start\ndump " + std::string(3 << 20, 'x') + "\nforms\n");
  EXPECT_EQ(driver.runScript(in), 2);
  EXPECT_NE(out.str().find("longer than 1048576 bytes: dump xxx"), std::string::npos)
      << out.str().substr(0, 300);
  // Under 400 bytes shows that only a short start of the line is echoed, not its megabyte.
  EXPECT_LT(out.str().size(), 400u);
}

// A snapshot of the folder, each entry's file name mapped to its whole content, so two snapshots
// compare equal only when no file was added, removed or changed.
std::map<std::string, std::string> folder(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = data::readFile(e.path());
  return files;
}

TEST(Drive, AFolderHeldByAnotherCopyIsLeftAsItIs) {
  Scenario s;
  s.writeStore();
  {
    // Stands for the other copy; it holds the folder until the closing brace, after which the same
    // folder must start normally.
    const data::FolderLock other(s.dir());
    const auto before = folder(s.dir());
    std::ostringstream out;
    drive::Driver driver(s.dir(), out);
    std::istringstream in("start\nforms\n");
    EXPECT_EQ(driver.runScript(in), 2);
    std::istringstream lines(out.str());
    std::string box, error;
    // The box event comes first and the error event second; start stops there, so `forms` prints
    // nothing.
    std::getline(lines, box);
    std::getline(lines, error);
    const auto boxEvent = nlohmann::json::parse(box);
    EXPECT_EQ(boxEvent["event"], "msgbox");
    EXPECT_NE(boxEvent["text"].get<std::string>().find("in use by another copy"),
              std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(error)["event"], "error");
    EXPECT_EQ(folder(s.dir()), before);
  }
  s.run("start");
  EXPECT_FALSE(s.driver().ended());
}

// Two commands after start and exactly two lines expected: a dump of a screen that was never shown
// reports only its name and `loaded: false`.
TEST(Drive, DumpNeverLoadsAScreenAndFormsListsTheLoadedOnes) {
  Scenario s;
  s.writeStore();
  s.run("start\ndump frmDirections\nforms\n");
  const auto out = s.output();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (nlohmann::json{{"form", "frmDirections"}, {"loaded", false}}));
  EXPECT_EQ(out[1]["forms"],
            nlohmann::json::parse(R"([{"form":"frm_Welcome","loaded":true,"visible":true}])"));
}

// Clicking Image1 on the welcome screen brings up frmDirections. The dump keeps the caption as the
// model holds it, leading blanks and the & accelerator mark included, with each control's position
// and size in the model's own numbers.
TEST(Drive, DumpPrintsTheControlModelAsUtf8) {
  Scenario s;
  s.writeStore();
  s.run("start\nclick frm_Welcome Image1\ndump frmDirections\n");
  const auto dump = s.output().back();
  EXPECT_EQ(dump["caption"], "   General Directions for KORVAT Diagnostic Test");
  EXPECT_EQ(dump["focus"], "rtf2");
  const auto& label5 = dump["controls"]["Label5"];
  EXPECT_EQ(label5["caption"], "Click &Here to Proceed");
  EXPECT_EQ(label5["left"], 3150);
  EXPECT_EQ(label5["top"], 5895);
  EXPECT_EQ(label5["width"], 2415);
  EXPECT_EQ(label5["height"], 375);
  EXPECT_EQ(label5["visible"], true);
  EXPECT_EQ(label5["enabled"], true);
  EXPECT_TRUE(dump["drawing"].is_array());
}

TEST(Drive, DumpShowsWhatTheSectionScreensDeclareTheirControlsToMean) {
  Scenario s;
  s.writeStore();
  const std::string toQuant = "start\nclick frm_Welcome Image1\nclick frmDirections Label5\n"
                              "click frm_quant CMD_PROCEED\n";
  s.run(toQuant + "click frm_quant Option2\ndump frm_quant\n");
  const auto quant = s.output().back()["controls"];
  const struct {
    const char* key;
    const char* role;
    const char* letter;
  } parts[] = {{"Option1", "answer", "A"},     {"rtfopt1", "answertext", "A"},
               {"Label1", "answerarea", "A"},  {"Option5", "answer", "E"},
               {"rtfopt5", "answertext", "E"}, {"Label5", "answerarea", "E"}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.key);
    EXPECT_EQ(quant[p.key]["role"], p.role);
    EXPECT_EQ(quant[p.key]["letter"], p.letter);
    // The last character of the key is its digit, so "rtfopt5" and "Label5" both expect "Option5".
    EXPECT_EQ(quant[p.key]["answerof"], std::string("Option") + p.key[std::strlen(p.key) - 1]);
  }
  EXPECT_EQ(quant["lab_timer"]["role"], "countdown");
  EXPECT_FALSE(quant["lab_q_no"].contains("role"));
  // Choosing an answer makes Next the button to press; Confirm is not, until Next is pressed.
  EXPECT_EQ(quant["cmdnext"]["ready"], true);
  EXPECT_FALSE(quant["cmdConfirm"].contains("ready"));
  s.run("click frm_quant cmdnext\ndump frm_quant\n");
  const auto afterNext = s.output().back()["controls"];
  EXPECT_FALSE(afterNext["cmdnext"].contains("ready"));
  EXPECT_EQ(afterNext["cmdConfirm"]["ready"], true);

  Scenario v;
  v.writeStore();
  v.run("start\nclick frm_Welcome Image1\n");
  // The verbal screen is reached by showing it through the application's dispatch rather than by a
  // script command; its answer texts are named txtoptionN instead of rtfoptN.
  v.driver().app().dispatch([&] { v.driver().app().show("frm_verbal"); });
  v.run("dump frm_verbal\n");
  const auto verbal = v.output().back()["controls"];
  EXPECT_EQ(verbal["Option3"]["letter"], "C");
  EXPECT_EQ(verbal["txtoption3"]["role"], "answertext");
  EXPECT_EQ(verbal["txtoption3"]["answerof"], "Option3");
  EXPECT_EQ(verbal["lab_timer"]["role"], "countdown");
}

// A probe screen holds a 1000 ms timer and a button that opens an OK-only box. The expected 5
// ticks are 3 while the first box waits for its queued answer and 2 from `tick 2`; the second box
// has no queued answer and is answered OK with no tick. Five one-second ticks move the clock from
// 100 to 105.
TEST(Drive, OkOnlyBoxesAreAnsweredOkAndTicksArriveWhileABoxIsOpen) {
  Scenario s;
  s.writeStore();
  drive::Driver& d = s.driver();
  int ticks = 0;
  // The factory captures `ticks` by reference, which stays valid because the counter outlives
  // every run in this test.
  d.app().registerScreen("probe", [&ticks](ui::Application& a) {
    auto f = std::make_unique<app::Screen>(a, "probe");
    auto& t = f->add("Timer1", ui::Kind::Timer, 0, 0, 0, 0);
    t.setInterval(1000);
    t.onTimer = [&ticks] { ++ticks; };
    auto& b = f->add("cmd", ui::Kind::Button, 0, 0, 100, 100);
    b.onClick = [&a] { a.platform().messageBox({"wait", ui::Buttons::OK, ui::Icon::None, ""}); };
    return f;
  });
  s.run("start\nclock 100\n");
  d.app().dispatch([&] { d.app().show("probe"); });
  s.run("answer OK after 3\nclick probe cmd\nclick probe cmd\ntick 2\n");
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(d.platform().secondsSinceMidnight(), 105);
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"wait", "wait"}));
}

} // namespace
