// Going on with a test that was cut short: the program killed at random moments of a test, or
// stopped in the middle of any save, restarted, resumed and finished with the same answers
// leaves the records of the same test sat without a break; the state the screen goes on with;
// the ways of declining; the orderly ends; journals and files that cannot be trusted.
// KORVAT_RESUME_KILLS sets the number of kills of the program (50 by default).
#include "app/journal.h"
#include "program/resume.h"
#include "tests/scenarios/series_bank.h"
#include "tests/support/scenario.h"
#include "ui/headless.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using data::FileId;

constexpr int kQuant = series::kQuantQuestions;
constexpr int kVerbal = series::kVerbalQuestions;

/// The option chosen for each question of each section (index 0 unused).
struct Answers {
  std::array<int, kQuant + 1> quant{};
  std::array<int, kVerbal + 1> verbal{};
};

Answers randomAnswers(std::mt19937& random) {
  std::uniform_int_distribution<int> option(1, 5);
  Answers a;
  for (int q = 1; q <= kQuant; ++q)
    a.quant[q] = option(random);
  for (int q = 1; q <= kVerbal; ++q)
    a.verbal[q] = option(random);
  return a;
}

std::string question(const std::string& form, int option) {
  return "tick 3\nclick " + form + " Option" + std::to_string(option) + "\nclick " + form +
         " cmdnext\nclick " + form + " cmdConfirm\n";
}

std::string quantFrom(const Answers& a, int from) {
  std::string s;
  for (int q = from; q <= kQuant; ++q)
    s += question("frm_quant", a.quant[q]);
  return s;
}

std::string verbalFrom(const Answers& a, int from) {
  std::string s = from == 1 ? "click frm_verbal CMD_PROCEED\n" : "";
  for (int q = from; q <= kVerbal; ++q)
    s += question("frm_verbal", a.verbal[q]);
  return s;
}

const std::string kDate = "date 2026-12-12\n";
const std::string kStart = kDate + "start\nclick frm_Welcome Image1\n"
                                   "click frmDirections Label5\nclick frm_quant CMD_PROCEED\n";

std::string wholeTest(const Answers& a) {
  return kStart + quantFrom(a, 1) + verbalFrom(a, 1);
}

/// A folder with the small series bank, in memory where the machine has a memory file system.
struct Folder : support::Scenario {
  Folder() { series::buildBank(*this, 1); }
};

/// What a test leaves in the working files.
struct Records {
  std::vector<data::Record> responses, results, status, login;
  std::map<std::string, std::vector<bool>> used;
};

template <class S> void addUsed(Records& r, const fs::path& dir) {
  const data::TableOf<S> t(data::loadTable(dir, S::kFile));
  for (int slot = 1; slot < t.next(); ++slot)
    r.used[data::shortName(S::kFile)].push_back(t[slot].get(S::used));
}

Records recordsOf(const fs::path& dir) {
  Records r;
  r.responses = data::loadTable(dir, FileId::uspd).records();
  r.results = data::loadTable(dir, FileId::tdd).records();
  r.status = data::loadTable(dir, FileId::tsgd).records();
  r.login = data::loadTable(dir, FileId::lin).records();
  addUsed<data::Qpsd>(r, dir);
  addUsed<data::Qdsmd>(r, dir);
  addUsed<data::Vrmd>(r, dir);
  addUsed<data::Vsmd>(r, dir);
  addUsed<data::Cdd>(r, dir);
  addUsed<data::Vcmd>(r, dir);
  return r;
}

// Records are equal field by field, the field `seconds` (its number in their layout) within the
// 15 seconds a resumed clock may stand behind.
void expectSameRecords(const data::Layout& layout, int seconds,
                       const std::vector<data::Record>& want, const std::vector<data::Record>& got,
                       const char* what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    for (int f = 1; f <= layout.fieldCount(); ++f) {
      if (f == seconds) {
        EXPECT_NEAR(want[i].i32(f), got[i].i32(f), 15) << what << " record " << i + 1;
      } else {
        EXPECT_TRUE(want[i].value(f) == got[i].value(f))
            << what << " record " << i + 1 << ", field " << layout.fields[f - 1].name;
      }
    }
  }
}

void expectSame(const Records& want, const Records& got) {
  expectSameRecords(data::layoutOf(FileId::uspd), data::Uspd::seconds.number, want.responses,
                    got.responses, "responses");
  expectSameRecords(data::layoutOf(FileId::tdd), data::Tdd::seconds.number, want.results,
                    got.results, "section results");
  EXPECT_TRUE(want.status == got.status) << "test status";
  EXPECT_TRUE(want.login == got.login) << "login";
  EXPECT_EQ(want.used, got.used);
}

/// Whether the screen is loaded, and then its question on screen and whether its directions page
/// is up.
struct Place {
  int q_no = 0;
  bool directions = false;
};
std::optional<Place> placeOf(support::Scenario& s, const std::string& form) {
  const auto dump = s.driver().dump(form);
  if (!dump["loaded"].get<bool>())
    return std::nullopt;
  return Place{std::stoi(dump["fields"]["q_no"].get<std::string>()),
               dump["controls"]["CMD_PROCEED"]["visible"].get<bool>()};
}

// Restarts the program on `s` and sits the rest of the test with `a`: resumed when the working
// files hold a test to go on with, from the start otherwise.
void finishAfterStop(support::Scenario& s, const Answers& a) {
  data::AppDir dir(s.dir());
  const auto found = program::findInterrupted(dir);
  if (!found || found->testEnded) {
    s.run(wholeTest(a));
    return;
  }
  s.run(kDate + "answer Yes\nstart");
  if (const auto quant = placeOf(s, "frm_quant")) {
    s.run((quant->directions ? "click frm_quant CMD_PROCEED\n" : "") + quantFrom(a, quant->q_no) +
          verbalFrom(a, 1));
  } else if (const auto verbal = placeOf(s, "frm_verbal")) {
    if (verbal->q_no == 0) {
      s.run(verbalFrom(a, 1));
    } else {
      s.run((verbal->directions ? "click frm_verbal CMD_PROCEED\n" : "") +
            verbalFrom(a, verbal->q_no));
    }
  } else if (!s.driver().dump("frm_summary")["loaded"].get<bool>()) {
    ADD_FAILURE() << "no section screen and no summary after going on";
  }
}

/// The records of the test `a` sat without a break.
Records unbroken(const Answers& a) {
  Folder s;
  s.run(wholeTest(a));
  EXPECT_FALSE(app::journalExists(s.dir())) << "a finished test left a journal";
  return recordsOf(s.dir());
}

bool saveWasCut(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".tmp")
      return true;
  }
  return false;
}

/// How long a run of korvat-drive took, and when a journal stood in its folder.
struct Timing {
  std::chrono::microseconds run{0}, journalFrom{0}, journalTo{0};
};

// Runs korvat-drive on `dir` with `script` on its standard input; kills it after `delay`
// unless it ends first. Returns true when it ran to its end; `timing` (when given) learns when.
bool runDrive(const fs::path& dir, const fs::path& script, std::chrono::microseconds delay,
              Timing* timing = nullptr) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(script.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execl(KORVAT_DRIVE, KORVAT_DRIVE, "--dir", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto until = t0 + delay;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      if (timing) {
        timing->run = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - t0);
      }
      return WIFEXITED(status);
    }
    if (timing && app::journalExists(dir)) {
      const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - t0);
      if (timing->journalFrom.count() == 0)
        timing->journalFrom = now;
      timing->journalTo = now;
    }
    ::usleep(100);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

// The honest kill: the headless program killed at random moments of a whole test, most of them
// while a section runs, then the test resumed and finished.
TEST(Resume, KilledAnywhereResumedAndFinishedLeavesTheRecordsOfAnUnbrokenTest) {
  series::FoldersInMemory inMemory;
  const char* env = std::getenv("KORVAT_RESUME_KILLS");
  const int kills = env ? std::atoi(env) : 50;
  constexpr int kKillsPerPattern = 10;
  std::mt19937 random(20261213);
  support::TempDir work;
  const fs::path script = work.path() / "test.script";

  // Kills go on past `kills` until half of them have landed inside a section: on a busy
  // machine a run takes longer than the first one measured, and more kills land before it.
  int killed = 0, resumed = 0, cutSaves = 0;
  while (killed < kills || (resumed < kills / 2 && killed < 3 * kills)) {
    const Answers a = randomAnswers(random);
    std::ofstream(script) << wholeTest(a);
    Folder reference;
    Timing timing;
    ASSERT_TRUE(runDrive(reference.dir(), script, std::chrono::seconds(120), &timing));
    const Records want = recordsOf(reference.dir());
    ASSERT_FALSE(app::journalExists(reference.dir())) << "a finished test left a journal";
    ASSERT_LT(timing.journalFrom, timing.journalTo) << "no journal was seen during the test";

    // One kill in five anywhere in the run, the others while the sections ran.
    std::uniform_int_distribution<long> anywhere(0, timing.run.count());
    std::uniform_int_distribution<long> inSection(timing.journalFrom.count(),
                                                  timing.journalTo.count());
    for (int i = 0; i < kKillsPerPattern; ++i, ++killed) {
      Folder s;
      const auto delay =
          std::chrono::microseconds(i % 5 == 0 ? anywhere(random) : inSection(random));
      SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " +
                   std::to_string(timing.run.count()));
      if (runDrive(s.dir(), script, delay)) {
        expectSame(want, recordsOf(s.dir()));
        continue;
      }
      cutSaves += saveWasCut(s.dir()) ? 1 : 0;
      resumed += app::journalExists(s.dir()) ? 1 : 0;
      ASSERT_NO_FATAL_FAILURE(finishAfterStop(s, a));
      ASSERT_NO_FATAL_FAILURE(expectSame(want, recordsOf(s.dir())));
      EXPECT_FALSE(app::journalExists(s.dir()));
    }
  }
  RecordProperty("killed", killed);
  RecordProperty("resumed", resumed);
  RecordProperty("cutSaves", cutSaves);
  EXPECT_GE(resumed, kills / 2) << "too few of " << killed << " kills landed inside a section";
}

// Every save of the events that change most, stopped half-way as a kill there would stop it:
// a response before its used flag, the section result, the start of the next section, and
// the journal itself.
TEST(Resume, StoppedInTheMiddleOfAnySaveResumedAndFinishedLeavesTheSameRecords) {
  series::FoldersInMemory inMemory;
  std::mt19937 random(7);
  const Answers a = randomAnswers(random);
  const Records want = unbroken(a);

  // The writes of each event, counted on a run without a stop.
  struct Line {
    std::string text;
    int firstWrite = 0, lastWrite = 0;
  };
  std::vector<Line> lines;
  {
    Folder s;
    s.writer().failAt(0, 0);
    std::istringstream in(wholeTest(a));
    for (std::string text; std::getline(in, text);) {
      const int before = s.writer().writes();
      ASSERT_TRUE(s.driver().run(text)) << text;
      lines.push_back({text, before + 1, s.writer().writes()});
    }
  }
  auto confirm = [](const char* form, int q) {
    return [form, q, n = 0](const std::string& text) mutable {
      return text == std::string("click ") + form + " cmdConfirm" && ++n == q;
    };
  };
  const std::pair<const char*, std::function<bool(const std::string&)>> events[] = {
      {"the Quantitative section starts",
       [](const std::string& t) { return t == "click frmDirections Label5"; }},
      {"the first answer", confirm("frm_quant", 1)},
      {"the 18th answer", confirm("frm_quant", 18)},
      {"the last Quantitative answer", confirm("frm_quant", kQuant)},
      {"the first passage question", confirm("frm_verbal", 3)},
      {"the end of a passage", confirm("frm_verbal", 5)},
      {"the last Verbal answer", confirm("frm_verbal", kVerbal)}};

  int stops = 0;
  for (const auto& [what, isEvent] : events) {
    const auto& matches = isEvent;
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return matches(l.text); });
    ASSERT_NE(line, lines.end()) << what;
    ASSERT_LE(line->firstWrite, line->lastWrite) << what << " writes nothing";
    for (int n = line->firstWrite; n <= line->lastWrite; ++n) {
      SCOPED_TRACE(std::string(what) + ", write " + std::to_string(n - line->firstWrite + 1) +
                   " of " + std::to_string(line->lastWrite - line->firstWrite + 1));
      Folder s;
      s.writer().crashAt(n);
      bool stopped = false;
      std::istringstream in(wholeTest(a));
      try {
        for (std::string text; std::getline(in, text);) {
          ASSERT_TRUE(s.driver().run(text)) << text;
        }
      } catch (const data::testing::CrashedWrite&) {
        stopped = true;
      }
      ASSERT_TRUE(stopped);
      ASSERT_TRUE(saveWasCut(s.dir()));
      ++stops;
      s.restart();
      ASSERT_NO_FATAL_FAILURE(finishAfterStop(s, a));
      ASSERT_NO_FATAL_FAILURE(expectSame(want, recordsOf(s.dir())));
      EXPECT_FALSE(app::journalExists(s.dir()));
    }
  }
  RecordProperty("stops", stops);
}

/// Thrown from a message box, as a kill while it is open would end the program.
struct KilledWithTheBoxOpen {};

// A box may stay open for long: a kill while the last answer's box is open loses nothing of
// what the answer did, and the section ends as it was ending.
TEST(Resume, KilledWhileASectionEndsBoxIsOpenTheSectionEndsAsItWasEnding) {
  series::FoldersInMemory inMemory;
  std::mt19937 random(17);
  const Answers a = randomAnswers(random);
  const Records want = unbroken(a);
  for (const char* box : {"Quantitative Section Over", "Verbal Section Over"}) {
    SCOPED_TRACE(box);
    Folder s;
    s.driver().platform().onMessageBox = [box](const ui::MessageBox& shown, ui::Answer) {
      if (shown.text.find(box) != std::string::npos)
        throw KilledWithTheBoxOpen{};
    };
    bool killed = false;
    try {
      s.run(wholeTest(a));
    } catch (const KilledWithTheBoxOpen&) {
      killed = true;
    }
    ASSERT_TRUE(killed);
    s.restart();
    s.run(kDate + "answer Yes\nstart");
    const auto messages = s.messages();
    ASSERT_EQ(messages.size(), 2u) << "the offer and the box of the section's end, again";
    EXPECT_NE(messages[1].find(box), std::string::npos) << messages[1];
    EXPECT_FALSE(s.driver().dump("frm_quant")["loaded"].get<bool>()) << "no answer to give again";
    if (s.driver().dump("frm_verbal")["loaded"].get<bool>())
      s.run(verbalFrom(a, 1));
    ASSERT_TRUE(s.driver().dump("frm_summary")["loaded"].get<bool>());
    ASSERT_NO_FATAL_FAILURE(expectSame(want, recordsOf(s.dir())));
  }
}

// ---------------------------------------------------------------------------------------------
// The state the section screen goes on with

struct StopCase {
  const char* name;
  int quantAnswers;      ///< answered before the stop (37: the section ended)
  int verbalAnswers;     ///< answered in the Verbal section before the stop
  int extraTicks;        ///< seconds on the question on screen
  const char* more = ""; ///< script lines before the stop
  bool continued = true; ///< the Quantitative directions were left with Continue
};

class ResumeState : public ::testing::TestWithParam<StopCase> {};

// The seconds a countdown caption "0h:mm:ss" shows; a section not yet counting shows 75 minutes.
int secondsLeft(const nlohmann::json& caption) {
  const std::string text = caption.get<std::string>();
  if (text.empty())
    return 4500;
  return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
         std::stoi(text.substr(6, 2));
}

TEST_P(ResumeState, TheScreenGoesOnWhereItStopped) {
  const StopCase& c = GetParam();
  std::mt19937 random(7);
  const Answers a = randomAnswers(random);
  support::Scenario s;
  s.useSampleStore();
  std::string script =
      c.continued ? kStart : kStart.substr(0, kStart.find("click frm_quant CMD_PROCEED"));
  for (int q = 1; q <= c.quantAnswers; ++q)
    script += question("frm_quant", a.quant[q]);
  if (c.quantAnswers == kQuant) {
    script += "click frm_verbal CMD_PROCEED\n";
    for (int q = 1; q <= c.verbalAnswers; ++q)
      script += question("frm_verbal", a.verbal[q]);
  }
  script += std::string(c.more) + "tick " + std::to_string(c.extraTicks) + "\n";
  s.run(script);
  const std::string form = c.quantAnswers == kQuant ? "frm_verbal" : "frm_quant";
  const auto before = s.driver().dump(form);

  s.restart();
  s.run(kDate + "answer Yes\nstart");
  const auto box = s.output().front();
  EXPECT_EQ(box["title"], "Interrupted test");
  EXPECT_EQ(box["buttons"], "YesNo");
  EXPECT_EQ(box["icon"], "question");
  EXPECT_EQ(box["default"], "No");
  const int answered = c.quantAnswers == kQuant ? c.verbalAnswers : c.quantAnswers;
  EXPECT_NE(box["text"].get<std::string>().find(
                (c.quantAnswers == kQuant ? "Verbal section: " : "Quantitative section: ") +
                std::to_string(answered) + (answered == 1 ? " question " : " questions ") +
                "answered"),
            std::string::npos)
      << box["text"];

  const auto after = s.driver().dump(form);
  ASSERT_TRUE(after["loaded"].get<bool>());
  EXPECT_EQ(after["visible"], true);
  const auto& want = before["fields"];
  const auto& got = after["fields"];
  EXPECT_NEAR(std::stoi(want["q_time"].get<std::string>()),
              std::stoi(got["q_time"].get<std::string>()), 15);
  for (const auto& [field, value] : want.items()) {
    // The question's time is within the 15 seconds above; the option last chosen was on a
    // question already answered.
    if (field == "q_time" || field == "sel_ans")
      continue;
    EXPECT_EQ(value, got.value(field, nlohmann::ordered_json())) << field;
  }
  // Every control as it was, the clock within 15 seconds.
  for (const auto& [control, was] : before["controls"].items()) {
    const auto& is = after["controls"][control];
    for (const auto& [property, value] : was.items()) {
      if (control == "lab_timer" && property == "caption")
        continue;
      EXPECT_EQ(value, is[property]) << control << "." << property;
    }
  }
  EXPECT_EQ(before["caption"], after["caption"]);
  EXPECT_EQ(before["focus"], after["focus"]);
  EXPECT_EQ(before["drawing"], after["drawing"]);
  EXPECT_NEAR(secondsLeft(before["controls"]["lab_timer"]["caption"]),
              secondsLeft(after["controls"]["lab_timer"]["caption"]), 15);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ResumeState,
    ::testing::Values(StopCase{"QuantDirections", 0, 0, 12, "", false},
                      StopCase{"QuantFirst", 1, 0, 10}, StopCase{"QuantMiddle", 17, 0, 20},
                      StopCase{"QuantFirstDataSufficiency", 2, 0, 10},
                      StopCase{"QuantLast", 36, 0, 20},
                      StopCase{"QuantHelpUp", 9, 0, 10, "click frm_quant cmdhelp\n"},
                      StopCase{"QuantTimerHidden", 5, 0, 10, "click frm_quant cmdtimer\n"},
                      StopCase{"VerbalDirections", 37, 0, 10}, StopCase{"VerbalEarly", 37, 4, 10},
                      StopCase{"VerbalMiddle", 37, 13, 20}, StopCase{"VerbalLate", 37, 29, 30},
                      StopCase{"VerbalLast", 37, 40, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Every question of the Verbal section, passages included, goes on with its own question and
// the screen exactly as it stood.
TEST(Resume, EveryQuestionOfTheVerbalSectionResumesOnItsOwnQuestion) {
  std::mt19937 random(11);
  const Answers a = randomAnswers(random);
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + quantFrom(a, 1) + "click frm_verbal CMD_PROCEED\n");
  for (int q = 1; q < kVerbal; ++q) {
    s.run(question("frm_verbal", a.verbal[q]) + "tick 7\n");
    const auto before = s.driver().dump("frm_verbal");
    s.restart();
    s.run(kDate + "answer Yes\nstart");
    const auto after = s.driver().dump("frm_verbal");
    ASSERT_TRUE(after["loaded"].get<bool>()) << "after answer " << q;
    ASSERT_EQ(before["fields"], after["fields"]) << "after answer " << q;
    ASSERT_EQ(before["controls"], after["controls"]) << "after answer " << q;
    ASSERT_EQ(before["caption"], after["caption"]) << "after answer " << q;
  }
}

// The same for the Quantitative section, its figures and layout carried over from question to
// question included.
TEST(Resume, EveryQuestionOfTheQuantitativeSectionResumesOnItsOwnQuestion) {
  std::mt19937 random(13);
  const Answers a = randomAnswers(random);
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart);
  for (int q = 1; q < kQuant; ++q) {
    s.run(question("frm_quant", a.quant[q]) + "tick 7\n");
    const auto before = s.driver().dump("frm_quant");
    s.restart();
    s.run(kDate + "answer Yes\nstart");
    const auto after = s.driver().dump("frm_quant");
    ASSERT_TRUE(after["loaded"].get<bool>()) << "after answer " << q;
    ASSERT_EQ(before["fields"], after["fields"]) << "after answer " << q;
    ASSERT_EQ(before["controls"], after["controls"]) << "after answer " << q;
    ASSERT_EQ(before["caption"], after["caption"]) << "after answer " << q;
    ASSERT_EQ(before["drawing"], after["drawing"]) << "after answer " << q;
  }
}

// ---------------------------------------------------------------------------------------------
// Declining, orderly ends, journals not to be trusted

bool welcomeShown(support::Scenario& s) {
  const auto dump = s.driver().dump("frm_Welcome");
  return dump["loaded"].get<bool>() && dump["visible"].get<bool>();
}

void expectWorkingFilesAreTheStore(const support::Scenario& s) {
  for (const FileId id : {FileId::uspd, FileId::tdd, FileId::qpsd, FileId::vcmd}) {
    EXPECT_EQ(data::readFile(data::workingPath(s.dir(), id)),
              data::readFile(data::storePath(s.dir(), id)))
        << data::shortName(id);
  }
}

TEST(Resume, NoAskedTwiceDiscardsTheTestAndStartsAsBefore) {
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + question("frm_quant", 2) + question("frm_quant", 3));
  s.restart();
  // No, then No to discarding: asked again; No, then Yes: discarded.
  s.run("answer No\nanswer No\nanswer No\nanswer Yes\nstart");
  const auto boxes = s.output();
  ASSERT_EQ(boxes.size(), 4u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box["title"], "Interrupted test");
    EXPECT_EQ(box["buttons"], "YesNo");
    EXPECT_EQ(box["default"], "No");
  }
  EXPECT_NE(boxes[1]["text"].get<std::string>().find("will be discarded"), std::string::npos);
  EXPECT_EQ(boxes[0]["text"], boxes[2]["text"]);
  EXPECT_TRUE(welcomeShown(s));
  EXPECT_FALSE(app::journalExists(s.dir()));
  expectWorkingFilesAreTheStore(s);
}

struct EndCase {
  const char* name;
  std::string script;         ///< after two Quantitative answers
  const char* journalSection; ///< the section a journal names afterwards, or nullptr
};

class OrderlyEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(OrderlyEnd, LeavesNothingToResume) {
  const EndCase& c = GetParam();
  std::mt19937 random(3);
  const Answers a = randomAnswers(random);
  support::Scenario s;
  s.useSampleStore();
  std::string script = c.script;
  for (auto [key, value] : {std::pair<std::string, std::string>{"QUANT", quantFrom(a, 3)},
                            {"VERBAL", verbalFrom(a, 1)}}) {
    if (const auto at = script.find(key); at != std::string::npos)
      script.replace(at, key.size(), value);
  }
  s.run(kStart + question("frm_quant", 1) + question("frm_quant", 4) + script);
  if (c.journalSection) {
    data::AppDir dir(s.dir());
    const auto j = app::readJournal(dir);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->section, c.journalSection);
    EXPECT_EQ(j->answered, 0);
  } else {
    EXPECT_FALSE(app::journalExists(s.dir()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OrderlyEnd,
    ::testing::Values(
        EndCase{"QuantExit", "answer Yes\nclick frm_quant cmdexit\n", nullptr},
        EndCase{"QuantWindowClosed", "answer Yes\nclose frm_quant\n", nullptr},
        EndCase{"QuantEndSectionStartsVerbal", "answer Yes\nclick frm_quant cmdexitsection\n",
                "Verbal"},
        EndCase{"QuantTimeOutStartsVerbal", "tick 4500\n", "Verbal"},
        EndCase{"VerbalExit",
                "QUANTclick frm_verbal CMD_PROCEED\nanswer Yes\n"
                "click frm_verbal cmdexit\n",
                nullptr},
        EndCase{"VerbalEndSection",
                "QUANTclick frm_verbal CMD_PROCEED\nanswer Yes\n"
                "click frm_verbal cmdendsection\n",
                nullptr},
        EndCase{"VerbalTimeOut", "QUANTclick frm_verbal CMD_PROCEED\ntick 4500\n", nullptr},
        EndCase{"FinishedTest", "QUANTVERBAL", nullptr},
        EndCase{"Committed", "QUANTVERBALanswer Yes\nclick frm_summary Image4\n", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure that stops the program gives the test up, as its box says.
TEST(Resume, ATestStoppedByAFailureLeavesNothingToResume) {
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + question("frm_quant", 1));
  ASSERT_TRUE(app::journalExists(s.dir()));
  s.writer().failAt(1, ENOSPC);
  s.run(question("frm_quant", 2));
  ASSERT_TRUE(s.driver().ended());
  EXPECT_FALSE(app::journalExists(s.dir()));
}

// The Quantitative section had ended, but the Verbal one had not begun its journal: the test
// goes on with the Verbal section from its start, the test marked taken.
TEST(Resume, AfterTheQuantitativeSectionTheTestGoesOnWithAFreshVerbalSection) {
  std::mt19937 random(5);
  const Answers a = randomAnswers(random);
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + quantFrom(a, 1).substr(0, quantFrom(a, 1).rfind("tick 3")));
  const std::string quantJournal = data::readFile(app::journalPath(s.dir()));
  s.run(question("frm_quant", a.quant[kQuant]));
  ASSERT_TRUE(placeOf(s, "frm_verbal"));
  const Records want = recordsOf(s.dir());
  s.restart();
  // As a crash before the Verbal journal and the test status landed leaves them.
  data::writeFileAtomic(app::journalPath(s.dir()), quantJournal);
  data::TableOf<data::Tsgd> tsgd(data::loadTable(s.dir(), FileId::tsgd));
  tsgd[1].set(data::Tsgd::taken, false);
  data::saveTable(s.dir(), FileId::tsgd, tsgd);

  s.run(kDate + "answer Yes\nstart");
  EXPECT_NE(s.messages().front().find("Verbal section: 0 questions answered, 1:15:00 left"),
            std::string::npos)
      << s.messages().front();
  const auto verbal = placeOf(s, "frm_verbal");
  ASSERT_TRUE(verbal);
  EXPECT_TRUE(verbal->directions);
  data::AppDir dir(s.dir());
  EXPECT_EQ(app::readJournal(dir)->section, "Verbal");
  expectSame(want, recordsOf(s.dir()));
}

struct BadJournal {
  const char* name;
  std::function<std::string(const std::string&)> change;
};

class UntrustedJournal : public ::testing::TestWithParam<BadJournal> {};

// Rewrites the journal's entry `key` and makes its check line fit again.
std::string withEntry(const std::string& text, const std::string& key, const std::string& value) {
  std::string body = app::formatJournal(app::parseJournal(text));
  const auto at = body.find("\n" + key + "=") + 1;
  body.replace(at, body.find('\n', at) - at, key + "=" + value);
  body.erase(body.rfind("check="));
  return body + "check=" + app::fingerprint(body) + "\n";
}

TEST_P(UntrustedJournal, IsReportedAndTheTestDiscarded) {
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + question("frm_quant", 2) + question("frm_quant", 5) + "tick 3\n");
  const fs::path file = app::journalPath(s.dir());
  const std::string text = data::readFile(file);
  s.restart();
  data::writeFileAtomic(file, GetParam().change(text));
  s.run("start");
  const auto messages = s.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(s.output().front()["title"], "Interrupted test");
  EXPECT_NE(messages[0].find("cannot be resumed"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("discarded"), std::string::npos);
  EXPECT_TRUE(welcomeShown(s));
  EXPECT_FALSE(app::journalExists(s.dir()));
  expectWorkingFilesAreTheStore(s);
}

// The journal is written every ten seconds of a section, not with each answer: answers on file
// that it does not count yet are given again, and the section goes on after the last of them.
TEST(Resume, AnswersTheJournalDoesNotCountYetAreGivenAgain) {
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + question("frm_quant", 2) + question("frm_quant", 5) + "tick 3\n");
  const fs::path file = app::journalPath(s.dir());
  const std::string text = withEntry(data::readFile(file), "answered", "0");
  const auto before = s.driver().dump("frm_quant");
  s.restart();
  data::writeFileAtomic(file, text);
  s.run("answer Yes\nstart");
  ASSERT_EQ(s.messages().size(), 1u);
  EXPECT_NE(s.messages()[0].find("2 questions answered"), std::string::npos) << s.messages()[0];
  const auto after = s.driver().dump("frm_quant");
  ASSERT_TRUE(after["loaded"].get<bool>());
  EXPECT_EQ(after["fields"]["q_no"], before["fields"]["q_no"]);
  EXPECT_EQ(after["fields"]["q_time"], "0") << "the question came up after the journal was written";
}

INSTANTIATE_TEST_SUITE_P(
    Journals, UntrustedJournal,
    ::testing::Values(
        BadJournal{"Empty", [](const std::string&) { return std::string(); }},
        BadJournal{"CutShort", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
        BadJournal{"OneByteChanged",
                   [](const std::string& t) {
                     std::string c = t;
                     c[c.find("seconds=") + 8] ^= 1;
                     return c;
                   }},
        BadJournal{"Foreign", [](const std::string&) { return std::string("[resume]\nq=3\n"); }},
        BadJournal{"OtherPlan",
                   [](const std::string& t) { return withEntry(t, "plan", "0123456789abcdef"); }},
        BadJournal{"MoreAnswersThanFiles",
                   [](const std::string& t) { return withEntry(t, "answered", "9"); }},
        BadJournal{"AnswersOfAnotherTest",
                   [](const std::string& t) { return withEntry(t, "test", "4"); }},
        BadJournal{"ResponsesBeyondTheFile",
                   [](const std::string& t) { return withEntry(t, "responses_before", "400"); }},
        BadJournal{"ResultsBeyondTheFile",
                   [](const std::string& t) { return withEntry(t, "results_before", "3"); }},
        BadJournal{"OtherSection",
                   [](const std::string& t) { return withEntry(t, "section", "Verbal"); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFiles {
  const char* name;
  std::function<void(const fs::path&)> change;
  bool asked; ///< the files look sound until the section answers its questions again
};

class UntrustedFiles : public ::testing::TestWithParam<BadFiles> {};

// Working files that do not fit the journal: reported, the test discarded, nothing of it kept;
// never half restored.
TEST_P(UntrustedFiles, AreReportedAndTheTestDiscarded) {
  support::Scenario s;
  s.useSampleStore();
  s.run(kStart + question("frm_quant", 2) + question("frm_quant", 4) + question("frm_quant", 1) +
        "tick 3\n");
  s.restart();
  GetParam().change(s.dir());
  s.run("answer Yes\nstart");
  const auto messages = s.messages();
  ASSERT_EQ(messages.size(), GetParam().asked ? 2u : 1u);
  EXPECT_NE(messages.back().find("cannot be resumed"), std::string::npos) << messages.back();
  EXPECT_TRUE(welcomeShown(s));
  EXPECT_FALSE(s.driver().dump("frm_quant")["loaded"].get<bool>());
  EXPECT_FALSE(app::journalExists(s.dir()));
  expectWorkingFilesAreTheStore(s);
}

// Rewrites the working responses with `change` applied to the section's `n`-th one.
std::function<void(const fs::path&)> response(int n, std::function<void(data::Record&)> change) {
  return [n, change](const fs::path& dir) {
    data::Table uspd = data::loadTable(dir, FileId::uspd);
    change(uspd[uspd.size() - 3 + n]);
    data::saveTable(dir, FileId::uspd, uspd);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntrustedFiles,
    ::testing::Values(
        BadFiles{"ResponsesDamaged",
                 [](const fs::path& dir) {
                   data::writeFileAtomic(data::workingPath(dir, FileId::uspd), "\"P1\",1,\"Qu\n");
                 },
                 false},
        BadFiles{"UnknownQuestion",
                 response(2,
                          [](data::Record& r) {
                            data::Row<data::Uspd>(r).set(data::Uspd::questionId, "P99999");
                          }),
                 false},
        BadFiles{"ChoiceOfNoOption",
                 response(1,
                          [](data::Record& r) {
                            data::Row<data::Uspd>(r).set(data::Uspd::chosenAnswer, std::int16_t{7});
                          }),
                 false},
        BadFiles{"AnswersInAnotherOrder",
                 [](const fs::path& dir) {
                   data::Table uspd = data::loadTable(dir, FileId::uspd);
                   std::swap(uspd[uspd.size() - 1], uspd[uspd.size()]);
                   data::saveTable(dir, FileId::uspd, uspd);
                 },
                 true},
        BadFiles{
            "OtherLevel",
            response(3,
                     [](data::Record& r) { data::Row<data::Uspd>(r).set(data::Uspd::level, 9); }),
            true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
