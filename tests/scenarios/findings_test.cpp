// Inputs the fuzzers found (fuzz/), kept as tests.
#include "tests/scenarios/series_bank.h"

#include <gtest/gtest.h>

namespace {

// Script words are echoed in error events as the bytes the script held; bytes that are not
// UTF-8 once made printing the event throw and ended the driver without a word.
TEST(Findings, ScriptWordsThatAreNotUtf8GiveAnErrorEventThatIsValidJson) {
  series::FoldersInMemory inMemory;
  const std::string lines[] = {"s\xff\xff\xffz", "click frm_W\xe9lcome Image1",
                               "click frm_Welcome Im\xc3"};
  for (const std::string& line : lines) {
    support::Scenario s;
    series::buildBank(s, 1);
    s.run("start");
    EXPECT_FALSE(s.driver().run(line));
    const auto output = s.output(); // throws on a line that is not JSON
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back()["event"], "error");
    EXPECT_NE(output.back()["message"].get<std::string>().find("\xef\xbf\xbd"), std::string::npos)
        << "a stray byte is shown as U+FFFD";
  }
}

// A day the calendar does not have was taken as the program's date, and the first section
// result could then not be saved; the script is told at once instead.
TEST(Findings, ADateTheCalendarDoesNotHaveIsRefused) {
  series::FoldersInMemory inMemory;
  for (const char* day : {"2026-02-29", "2026-04-31", "0-01-01", "10000-01-01", "2026-1-1x"}) {
    SCOPED_TRACE(day);
    support::Scenario s;
    EXPECT_FALSE(s.driver().run(std::string("date ") + day));
    EXPECT_EQ(s.output().back()["event"], "error");
  }
  support::Scenario s;
  EXPECT_TRUE(s.driver().run("date 2028-02-29"));
}

} // namespace
