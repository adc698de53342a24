// A small sound bank for whole tests of the series, built with the scenario's record builders,
// and the script lines that sit a whole test on it. Short texts keep every file small, so a
// scenario that sits many tests (or one test many times over) stays quick.
#pragma once

#include "tests/support/scenario.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace series {

/// While it lives, new scenario folders go to a memory-backed file system when the machine has
/// one. These scenarios sit whole tests many times over, and on a busy disk the flush after
/// every save costs a hundred times what the program does; flushing is the crash tests' subject.
class FoldersInMemory {
public:
  FoldersInMemory() {
#ifndef _WIN32
    if (const char* old = std::getenv("TMPDIR"))
      old_ = old;
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
      ::setenv("TMPDIR", "/dev/shm", 1);
    }
#endif
  }
  ~FoldersInMemory() {
#ifndef _WIN32
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
#endif
  }
  FoldersInMemory(const FoldersInMemory&) = delete;
  FoldersInMemory& operator=(const FoldersInMemory&) = delete;

private:
  std::optional<std::string> old_;
};

inline constexpr int kQuantQuestions = 37;
inline constexpr int kVerbalQuestions = 41;

/// Fills the store of `s` with plans of full length and banks large enough for `tests` whole
/// tests: the Quantitative plan alternates Problem Solving and Data Sufficiency, the Verbal
/// plan alternates Sentence Correction and Critical Reasoning around one passage of three and
/// one of four questions. Levels and correct answers are spread evenly; the test-status file
/// holds five tests not taken. Writes the store.
inline void buildBank(support::Scenario& s, int tests) {
  using data::FileId;
  auto id = [](char type, int n) {
    std::string digits = std::to_string(n);
    return std::string(1, type) + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') +
           digits;
  };
  auto level = [](int n) { return n % 5 + 1; };
  auto correct = [](int n) { return (n / 5 + n) % 5 + 1; };

  for (int q = 1; q <= kQuantQuestions; ++q) {
    s.store(FileId::qt1d).add(support::planEntry(q, q % 2 == 1 ? "P" : "D"));
  }
  const int margin = 5;
  for (int n = 0; n < 19 * tests + margin; ++n) {
    s.store(FileId::qpsd).add(support::psItem(id('P', n + 1), level(n), correct(n)));
  }
  for (int n = 0; n < 18 * tests + margin; ++n) {
    s.store(FileId::qdsmd).add(support::dsItem(id('D', n + 1), level(n), correct(n)));
  }

  int s_count = 0, r_count = 0;
  for (int q = 1; q <= kVerbalQuestions; ++q) {
    std::string type;
    if ((q >= 3 && q <= 5) || (q >= 20 && q <= 23)) {
      type = "C";
    } else {
      type = (s_count + r_count) % 2 == 0 ? "S" : "R";
      (type == "S" ? s_count : r_count)++;
    }
    s.store(FileId::t1).add(support::planEntry(q, type));
  }
  for (int n = 0; n < s_count * tests + margin; ++n) {
    s.store(FileId::vsmd).add(support::scItem(id('S', n + 1), level(n), correct(n)));
  }
  for (int n = 0; n < r_count * tests + margin; ++n) {
    s.store(FileId::vrmd).add(support::crItem(id('R', n + 1), level(n), correct(n)));
  }
  // One passage of three and one of four questions for each test, levels 1 to 5 in turn.
  int question = 0;
  for (int p = 1; p <= 2 * tests; ++p) {
    const int count = p % 2 == 1 ? 3 : 4;
    s.store(FileId::cdd).add(support::passage(p, count, level(p)));
    for (int k = 0; k < count; ++k, ++question) {
      s.store(FileId::vcmd).add(support::rcQuestion(id('C', question + 1), p, correct(question)));
    }
  }
  s.writeStore();
}

/// One script line with a name for the moments a test looks for.
struct Step {
  std::string line;
  std::string tag; ///< empty for the lines in between
};

/// Answers every question of a section with option 1 + (q * stride) % 5, `secondsEach` ticks on
/// each question.
inline void appendSection(std::vector<Step>& steps, const std::string& form, int questions,
                          int stride, int secondsEach) {
  steps.push_back({"click " + form + " CMD_PROCEED", ""});
  for (int q = 1; q <= questions; ++q) {
    const std::string option = std::to_string(1 + (q * stride) % 5);
    steps.push_back({"tick " + std::to_string(secondsEach), ""});
    steps.push_back({"click " + form + " Option" + option, ""});
    steps.push_back({"click " + form + " cmdnext", ""});
    steps.push_back({"click " + form + " cmdConfirm", form + " confirm " + std::to_string(q)});
  }
}

/// A whole test from the program start (or from the summary when `fromSummary`) to the
/// summary. Tags: "start", "welcome", "directions", "<form> confirm <q>".
inline std::vector<Step> wholeTest(bool fromSummary) {
  std::vector<Step> steps;
  if (fromSummary) {
    steps.push_back({"click frm_summary Command1", "take test"});
  } else {
    steps.push_back({"date 2026-12-12", ""});
    steps.push_back({"start", "start"});
    steps.push_back({"click frm_Welcome Image1", "welcome"});
  }
  steps.push_back({"click frmDirections Label5", "directions"});
  appendSection(steps, "frm_quant", kQuantQuestions, 1, 20);
  appendSection(steps, "frm_verbal", kVerbalQuestions, 3, 15);
  return steps;
}

/// The exit from the summary with its Yes, tagged "commit".
inline std::vector<Step> leaveFromSummary() {
  return {{"answer Yes", ""}, {"click frm_summary Image4", "commit"}};
}

} // namespace series
