// The desktop program killed in the middle of a section, in a process of its own, and started
// again: the real box offers the interrupted test, Yes brings back its window where it stood,
// and the test is finished through the real windows with the records of an unbroken one.
#include "app/journal.h"
#include "front/qt/tests/qt_support.h"
#include "tests/scenarios/series_bank.h"
#include "tests/support/scenario.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using data::FileId;
using qtsupport::waitUntil;

constexpr int kKilledAfter = 12; ///< Quantitative answers given before the kill

/// The option chosen for question `q` of a section (1-based), a spread of all five.
int option(int q, int stride) {
  return 1 + (q * stride + q / 3) % 5;
}
std::string quantAnswers(int from, int to) {
  std::string digits;
  for (int q = from; q <= to; ++q)
    digits += static_cast<char>('0' + option(q, 2));
  return digits;
}

/// The seconds a countdown "0h:mm:ss" shows.
int secondsLeft(const std::string& text) {
  if (text.size() != 8)
    return -1;
  return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
         std::stoi(text.substr(6, 2));
}

/// The records of the same answers sat without a break, through the headless program.
std::vector<data::Record> unbrokenResponses(std::vector<data::Record>* results) {
  support::Scenario s;
  series::buildBank(s, 1);
  std::string script = "start\nclick frm_Welcome Image1\nclick frmDirections Label5\n";
  for (const auto& [form, n, stride] : {std::tuple{"frm_quant", series::kQuantQuestions, 2},
                                        std::tuple{"frm_verbal", series::kVerbalQuestions, 3}}) {
    script += std::string("click ") + form + " CMD_PROCEED\n";
    for (int q = 1; q <= n; ++q) {
      script += std::string("click ") + form + " Option" + std::to_string(option(q, stride)) +
                "\nclick " + form + " cmdnext\nclick " + form + " cmdConfirm\n";
    }
  }
  s.run(script);
  *results = s.working(FileId::tdd).records();
  return s.working(FileId::uspd).records();
}

// Runs the sitting child on `dir` until it has answered `answers` and says so, then kills it.
// Returns false when it never got there.
bool sitAndKill(const std::filesystem::path& dir, const std::string& answers) {
  int out[2];
  if (::pipe(out) != 0)
    return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(KORVAT_SITTING_CHILD, KORVAT_SITTING_CHILD, dir.c_str(), answers.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char c = 0;
  while (said.find("ready\n") == std::string::npos && ::read(out[0], &c, 1) == 1)
    said += c;
  // The honest end of a program: nothing of it runs on.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(out[0]);
  return said.find("ready\n") != std::string::npos;
}

/// Answers the message boxes of the program as they open: the first with Yes, the others with
/// their only button; keeps what each one showed.
struct BoxAnswerer {
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  };
  BoxAnswerer() {
    QObject::connect(&watch, &QTimer::timeout, &watch, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last.data())
        return;
      last = box;
      QAbstractButton* preset = box->defaultButton();
      seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                      preset ? box->standardButton(preset) : QMessageBox::NoButton});
      box->button(seen.size() == 1 ? QMessageBox::Yes : QMessageBox::Ok)->click();
    });
    watch.start(10);
  }
  QTimer watch;
  QPointer<QMessageBox> last;
  std::vector<Seen> seen;
};

TEST(QtResume, KilledMidSectionTheRealWindowsOfferTheTestAndFinishIt) {
  series::FoldersInMemory inMemory;
  std::vector<data::Record> wantResults;
  const std::vector<data::Record> wantResponses = unbrokenResponses(&wantResults);

  support::Scenario s;
  series::buildBank(s, 1);
  ASSERT_TRUE(sitAndKill(s.dir(), quantAnswers(1, kKilledAfter)));
  data::AppDir dir(s.dir());
  const auto journal = app::readJournal(dir);
  ASSERT_TRUE(journal) << "the killed program left no journal";
  EXPECT_EQ(journal->answered, kKilledAfter);
  ASSERT_GE(journal->seconds, 10) << "the clock had run on before the kill";

  qtsupport::Program program(s.dir());
  BoxAnswerer boxes;
  program.start();
  ASSERT_EQ(boxes.seen.size(), 1u);
  const BoxAnswerer::Seen& offer = boxes.seen.front();
  EXPECT_EQ(offer.title, "Interrupted test");
  EXPECT_EQ(offer.icon, QMessageBox::Question);
  EXPECT_EQ(offer.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(offer.defaultButton, QMessageBox::No);
  EXPECT_TRUE(offer.text.contains("Test 1, Quantitative section: 12 questions answered"))
      << offer.text.toStdString();

  // The section's window where the test stood: the next question, the clock as it was saved.
  front::FormWindow* quant = program.renderer->window("frm_quant");
  ASSERT_NE(quant, nullptr);
  EXPECT_TRUE(quant->isVisible());
  EXPECT_EQ(program.renderer->window("frm_Welcome"), nullptr);
  auto text = [&](front::FormWindow* w, const char* key) {
    auto* label = qobject_cast<QLabel*>(w->widgetFor(key));
    return label ? label->text().toStdString() : std::string();
  };
  EXPECT_EQ(text(quant, "lab_q_no"), "Question No : 13 of 37");
  const int left = secondsLeft(text(quant, "lab_timer"));
  EXPECT_LE(left, 4500 - journal->seconds) << text(quant, "lab_timer");
  EXPECT_GE(left, 4500 - journal->seconds - 15) << text(quant, "lab_timer");

  auto click = [&](const char* form, const std::string& key) {
    front::FormWindow* w = program.renderer->window(form);
    QWidget* widget = w ? w->widgetFor(key) : nullptr;
    ASSERT_TRUE(widget && widget->isVisible()) << form << " " << key;
    QTest::mouseClick(widget, Qt::LeftButton);
  };
  auto answer = [&](const char* form, int chosen) {
    click(form, "Option" + std::to_string(chosen));
    click(form, "cmdnext");
    click(form, "cmdConfirm");
  };
  for (int q = kKilledAfter + 1; q <= series::kQuantQuestions; ++q)
    ASSERT_NO_FATAL_FAILURE(answer("frm_quant", option(q, 2))) << "question " << q;
  ASSERT_TRUE(waitUntil([&] { return program.renderer->window("frm_verbal") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(click("frm_verbal", "CMD_PROCEED"));
  for (int q = 1; q <= series::kVerbalQuestions; ++q)
    ASSERT_NO_FATAL_FAILURE(answer("frm_verbal", option(q, 3))) << "question " << q;
  ASSERT_TRUE(waitUntil([&] {
    const front::FormWindow* summary = program.renderer->window("frm_summary");
    return summary && summary->isVisible();
  }));
  EXPECT_EQ(boxes.seen.size(), 3u) << "the offer and the ends of the two sections";

  // The records of the unbroken test; the times are the real clock's.
  const data::Table responses = s.working(FileId::uspd);
  ASSERT_EQ(responses.size(), static_cast<int>(wantResponses.size()));
  for (int i = 1; i <= responses.size(); ++i) {
    data::RecordOf<data::Uspd> got, want;
    static_cast<data::Record&>(got) = responses[i];
    static_cast<data::Record&>(want) = wantResponses[static_cast<std::size_t>(i - 1)];
    got.set(data::Uspd::seconds, 0);
    want.set(data::Uspd::seconds, 0);
    EXPECT_TRUE(got == want) << "response " << i;
  }
  const data::Table results = s.working(FileId::tdd);
  ASSERT_EQ(results.size(), static_cast<int>(wantResults.size()));
  for (int i = 1; i <= results.size(); ++i) {
    const data::ConstRow<data::Tdd> got(results[i]);
    const data::ConstRow<data::Tdd> want(wantResults[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(got.get(data::Tdd::section), want.get(data::Tdd::section));
    EXPECT_EQ(got.get(data::Tdd::marks), want.get(data::Tdd::marks)) << "result " << i;
  }
  EXPECT_TRUE(data::TableOf<data::Tsgd>(s.working(FileId::tsgd))[1].get(data::Tsgd::taken));
  EXPECT_FALSE(app::journalExists(s.dir())) << "a finished test left its journal";
}

} // namespace
