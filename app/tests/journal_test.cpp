// The journal of a section in progress: what it keeps comes back whole, and nothing that is
// not a complete, unchanged journal of this program is ever read as one.
#include "app/journal.h"
#include "tests/support/scenario.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

app::Journal sample() {
  app::Journal j;
  j.section = "Verbal";
  j.test = 3;
  j.testStarted = true;
  j.responsesBefore = 78;
  j.resultsBefore = 3;
  j.answered = 17;
  j.seconds = 2410;
  j.questionSeconds = 41;
  j.directions = false;
  j.timerShown = false;
  j.nextPressed = true;
  j.changedAfterNext = true;
  j.plan = app::fingerprint("the plan");
  return j;
}

// The text of the sample journal with its entry `key` set to `value` (left out without one),
// its check line made to fit again: a journal that is whole but says what no journal of the
// program says.
std::string withEntry(const std::string& key, const std::optional<std::string>& value) {
  std::string body = app::formatJournal(sample());
  const auto at = body.find("\n" + key + "=") + 1;
  const auto end = body.find('\n', at);
  if (value) {
    body.replace(at, end - at, key + "=" + *value);
  } else {
    body.erase(at, end + 1 - at);
  }
  body.erase(body.rfind("check="));
  return body + "check=" + app::fingerprint(body) + "\n";
}

TEST(Journal, WhatItKeepsComesBackWhole) {
  const app::Journal j = sample();
  EXPECT_EQ(app::parseJournal(app::formatJournal(j)), j);
  app::Journal fresh;
  fresh.section = "Quantitative";
  fresh.test = 1;
  fresh.plan = "0";
  EXPECT_EQ(app::parseJournal(app::formatJournal(fresh)), fresh);
}

struct BadText {
  const char* name;
  std::function<std::string()> text;
  const char* says; ///< part of the reason given
};

class UntrustedText : public ::testing::TestWithParam<BadText> {};

TEST_P(UntrustedText, IsRefusedWithAReason) {
  try {
    app::parseJournal(GetParam().text());
    ADD_FAILURE() << "read as a journal";
  } catch (const app::JournalError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

const std::string kWhole = app::formatJournal(sample());

INSTANTIATE_TEST_SUITE_P(
    Texts, UntrustedText,
    ::testing::Values(
        BadText{"Empty", [] { return std::string(); }, "not a record"},
        BadText{"Foreign", [] { return std::string("[resume]\nq=3\ncheck=1\n"); }, "not a record"},
        BadText{"CutShort", [] { return kWhole.substr(0, kWhole.size() / 2); }, "not a record"},
        BadText{"LastByteGone", [] { return kWhole.substr(0, kWhole.size() - 1); }, "incomplete"},
        BadText{"OneByteChanged",
                [] {
                  std::string t = kWhole;
                  t[t.find("seconds=") + 8] ^= 1;
                  return t;
                },
                "changed"},
        BadText{"NoSection", [] { return withEntry("section", "Analytical"); }, "no section"},
        BadText{"TestZero", [] { return withEntry("test", "0"); }, "\"test\""},
        BadText{"ClockPastTheSection", [] { return withEntry("seconds", "4500"); }, "seconds"},
        BadText{"NotANumber", [] { return withEntry("answered", "12a"); }, "answered"},
        BadText{"TruthNotZeroOrOne", [] { return withEntry("directions", "2"); }, "directions"},
        BadText{"NoPlan", [] { return withEntry("plan", ""); }, "plan"},
        BadText{"MissingEntry", [] { return withEntry("timer_shown", std::nullopt); },
                "timer_shown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Journal, IsSavedAfterTheEventsSavesAndRemovedAfterThemOrAtOnce) {
  support::TempDir dir;
  data::AppDir appDir(dir.path());
  EXPECT_EQ(app::readJournal(appDir), std::nullopt);
  appDir.inOneEvent([&] {
    app::saveJournal(appDir, sample());
    EXPECT_FALSE(app::journalExists(dir.path()));
  });
  EXPECT_EQ(app::readJournal(appDir), sample());
  appDir.inOneEvent([&] {
    app::endJournal(appDir);
    EXPECT_TRUE(app::journalExists(dir.path()));
  });
  EXPECT_FALSE(app::journalExists(dir.path()));

  app::saveJournal(appDir, sample());
  app::dropJournal(appDir);
  EXPECT_FALSE(app::journalExists(dir.path()));
  app::dropJournal(appDir); // nothing there: no error

  // Something that is not a file under its name is reported, never read.
  std::filesystem::create_directory(app::journalPath(dir.path()));
  EXPECT_THROW(app::readJournal(appDir), app::JournalError);
}

} // namespace
