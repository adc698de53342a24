#include "program/resume.h"

#include "data/schema.h"
#include "sections/common/engine.h"
#include "sections/common/resume.h"
#include "sections/quant/bank.h"
#include "sections/quant/resume.h"
#include "sections/verbal/resume.h"

#include <cstdio>

namespace program {

namespace {

using data::FileId;

constexpr const char* kTitle = "Interrupted test";

bool isQuant(const app::Journal& j) {
  return j.section == "Quantitative";
}

// Throws unless every answer of the section names an item of its banks (checked on copies).
void checkAnswers(data::AppDir& dir, const app::Journal& j,
                  const std::vector<data::Record>& answers) {
  if (isQuant(j)) {
    data::TableOf<data::Qpsd> qpsd(data::loadTable(dir, FileId::qpsd));
    data::TableOf<data::Qdsmd> qdsmd(data::loadTable(dir, FileId::qdsmd));
    quant::reopenAnswered(qpsd, qdsmd, answers);
    return;
  }
  data::TableOf<data::Vrmd> vrmd(data::loadTable(dir, FileId::vrmd));
  data::TableOf<data::Vsmd> vsmd(data::loadTable(dir, FileId::vsmd));
  data::TableOf<data::Cdd> cdd(data::loadTable(dir, FileId::cdd));
  data::TableOf<data::Vcmd> vcmd(data::loadTable(dir, FileId::vcmd));
  verbal::reopenAnswered(vrmd, vsmd, cdd, vcmd, answers);
}

// Tells the candidate that the interrupted test is lost, and why. False when the program ended.
bool tellDiscarded(app::Screen& welcome, const std::string& why) {
  return welcome.ask({std::string("A test was interrupted, but it cannot be resumed, because its "
                                  "record (") +
                          app::kJournalFile + ") or the test files cannot be trusted:\r\n\r\n" +
                          why + "\r\n\r\nThe interrupted test is discarded.",
                      ui::Buttons::OK, ui::Icon::Exclamation, kTitle}) != ui::Reply::ScreenGone;
}

// Asks whether to go on with the test until the candidate does (Yes) or confirms discarding it
// (No); ScreenGone when the program ended meanwhile.
ui::Reply askToGoOn(app::Screen& welcome, const Interrupted& found) {
  for (;;) {
    const ui::Reply goOn =
        welcome.ask(ui::cautiousQuestion(interruptedText(found), ui::Icon::Question, kTitle));
    if (goOn != ui::Reply::No)
      return goOn;
    switch (welcome.ask(ui::cautiousQuestion(
        "The interrupted test will be discarded: its answers are lost and it cannot be resumed "
        "later.\r\n\r\nDiscard the interrupted test?",
        ui::Icon::Question, kTitle))) {
    case ui::Reply::Yes:
      return ui::Reply::No;
    case ui::Reply::ScreenGone:
      return ui::Reply::ScreenGone;
    case ui::Reply::No:
    case ui::Reply::OK:
      break; // asked again
    }
  }
}

} // namespace

std::optional<Interrupted> findInterrupted(data::AppDir& dir) {
  const std::optional<app::Journal> journal = app::readJournal(dir);
  if (!journal)
    return std::nullopt;
  const app::Journal& j = *journal;
  if (j.plan != app::planFingerprint(dir, isQuant(j) ? FileId::qt1d : FileId::t1))
    throw app::JournalError("it belongs to other test files");

  const data::TableOf<data::Uspd> uspd(data::loadTable(dir, FileId::uspd));
  const data::TableOf<data::Tdd> tdd(data::loadTable(dir, FileId::tdd));
  const std::vector<data::Record> answers = sections::sectionResponses(uspd, j.responsesBefore);
  for (const data::Record& record : answers) {
    const data::ConstRow<data::Uspd> a(record);
    if (a.get(data::Uspd::test) != j.test || a.get(data::Uspd::section) != j.section)
      throw app::JournalError("the answers after its start belong to another test or section");
  }
  if (j.resultsBefore > tdd.size())
    throw app::JournalError("it counts section results the test files do not hold");
  for (int slot = j.resultsBefore + 1; slot < tdd.next(); ++slot) {
    if (tdd[slot].get(data::Tdd::test) != j.test ||
        tdd[slot].get(data::Tdd::section) != j.section || slot > j.resultsBefore + 1) {
      throw app::JournalError("the section results after its start do not fit it");
    }
  }
  const int answered = static_cast<int>(answers.size());
  // The files may hold answers the journal does not count yet: it is written every ten seconds
  // of the section, not with each answer. Going on gives each of them again, and stops on the
  // first the section would not have asked.
  if (answered < j.answered)
    throw app::JournalError("it does not match the answers in the test files");
  checkAnswers(dir, j, answers);

  Interrupted found{j, answered, false, false};
  if (tdd.size() > j.resultsBefore) {
    found.quantEnded = isQuant(j);
    found.testEnded = !isQuant(j);
    if (found.quantEnded) {
      found.journal.section = "Verbal";
      found.journal.answered = found.answered = 0;
      found.journal.seconds = 0;
    }
  }
  return found;
}

std::string interruptedText(const Interrupted& t) {
  const int left = sections::kSectionSeconds - t.journal.seconds;
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
  return "A test was interrupted before it ended.\r\n\r\nTest " + std::to_string(t.journal.test) +
         ", " + t.journal.section + " section: " + std::to_string(t.answered) +
         (t.answered == 1 ? " question" : " questions") + " answered, " + time +
         " left.\r\n\r\nDo you want to go on with this test where it stopped?";
}

bool offerResume(app::Screen& welcome) {
  ui::Application& app = welcome.app();
  app::Session& s = welcome.session();
  std::optional<Interrupted> found;
  try {
    found = findInterrupted(s.appDir);
  } catch (const data::DataError& e) {
    app::dropJournal(s.appDir);
    return !tellDiscarded(welcome, e.what());
  }
  if (!found)
    return false;
  if (found->testEnded) {
    // The crash came after the test's end was written: nothing is left to go on with.
    app::dropJournal(s.appDir);
    return false;
  }

  switch (askToGoOn(welcome, *found)) {
  case ui::Reply::Yes:
    break;
  case ui::Reply::No:
  case ui::Reply::OK:
    app::dropJournal(s.appDir);
    return false;
  case ui::Reply::ScreenGone:
    return true;
  }

  const app::Journal& j = found->journal;
  app::Globals& g = s.globals;
  g.g_test_no = app::to16(j.test);
  g.g_test_started = j.testStarted;
  g.g_student_name = "STUDENT";
  s.progress.resumedIn(!isQuant(j));
  const std::string section = isQuant(j) ? "frm_quant" : "frm_verbal";
  if (found->quantEnded) {
    // The test goes on as the end of the Quantitative section leads on, its test marked taken
    // in case that save did not land; the Verbal section starts afresh.
    data::TableOf<data::Tsgd> tsgd(data::loadTable(s.appDir, FileId::tsgd));
    quant::markTaken(tsgd, j.test);
    data::saveTable(s.appDir, FileId::tsgd, tsgd);
  } else {
    s.resume = j;
  }
  try {
    app.show(section);
  } catch (const app::JournalError& e) {
    // The section would not have asked what the files hold: nothing of it is kept.
    app.unload(section);
    s.resume.reset();
    s.globals = app::Globals{};
    app::dropJournal(s.appDir);
    return !tellDiscarded(welcome, e.what());
  }
  app.unload(welcome.name());
  return true;
}

} // namespace program
