// Item statistics from the stored counts: ability bands and groups, shares, the median time,
// the level and key most answers had, and the JSON and CSV forms.
#include "server/items.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using server::ItemCount;
using server::ItemSeconds;
using server::ItemTotals;

TEST(Items, TheAbilityBandIsFourTimesTheMeanLevelOfRightAnswers) {
  struct Case {
    const char* name;
    std::string testdata;
    int band;
  };
  // The band is 4 × the sum of the right answers' levels ÷ all answers. In "one level 3 of two",
  // only P1 (level 3, chose its key 2) is right, so 4 × 3 / 2 = 6. "All wrong" and the empty
  // upload both give band 0.
  for (const Case& c : {Case{"none", "", 0}, Case{"all wrong", "P1,5,5,2,1,P2,5,5,2,0,", 0},
                        Case{"one level 3 of two", "P1,5,3,2,2,P2,5,1,2,1,", 6},
                        Case{"rounds down", "P1,5,2,2,2,P2,5,1,2,2,P3,5,1,1,2,", 4},
                        Case{"all right at 5 is the top band", "P1,5,5,2,2,", 20}}) {
    EXPECT_EQ(server::abilityBand(server::parseTestData(c.testdata)), c.band) << c.name;
  }
}

TEST(Items, BandsFallIntoThirdsOfTheAnswers) {
  // There are 100 answers in all. Band 2 holds the first 30 (group 0), bands 8 and 9 reach 70
  // (group 1), and band 15 completes the total (group 2). Band 20 holds no answers, yet it falls
  // in group 2.
  std::array<std::int64_t, server::kAbilityBands> n{};
  n[2] = 30;
  n[8] = 30;
  n[9] = 10;
  n[15] = 30;
  const auto g = server::groupsOfBands(n);
  EXPECT_EQ(g[2], 0);
  EXPECT_EQ(g[8], 1);
  EXPECT_EQ(g[9], 1);
  EXPECT_EQ(g[15], 2);
  EXPECT_EQ(g[20], 2);
}

TEST(Items, AnUploadsCountsAreMergedAndSorted) {
  const auto answers = server::parseTestData("S2,10,3,2,2,S1,20,3,2,1,S2,30,3,2,2,P9,10,1,1,1,");
  // The first S2 is not counted, so S2 keeps one answer at 30 seconds. The band still uses all
  // four answers. The counts come back sorted by code.
  const auto counts = server::itemCountsOf(answers, 1); // the first answer repeats
  // Band: 4 x (3 + 3 + 1) / 4 = 7.
  EXPECT_EQ(counts,
            (std::vector<ItemCount>{
                {"P9", 1, 1, 1, 7, 1, 10}, {"S1", 3, 2, 1, 7, 1, 20}, {"S2", 3, 2, 2, 7, 1, 30}}));
  // With 0 repeats every answer's time is listed, sorted by code and then by seconds.
  EXPECT_EQ(server::itemSecondsOf(answers, 0),
            (std::vector<ItemSeconds>{{"P9", 10, 1}, {"S1", 20, 1}, {"S2", 10, 1}, {"S2", 30, 1}}));
}

// Ten responses, with choice equal to key 2 in three rows holding 5. The mean of 40 comes from the
// rows' seconds, 400 / 10. The median comes from the seconds list, whose ten entries sort to 10,
// 20, 40, 40, 40, 50, 50, 50, 50, 60. The bands 4, 10 and 16 each hold 60 answers, so they split
// into low, middle and high thirds.
ItemTotals sample() {
  ItemTotals t;
  // P1, key B: 6 answers in band 4 (2 right), 4 in band 16 (3 right, 1 chose D); asked at
  // level 3 nine times and once at level 4.
  t.counts = {{"P1", 3, 2, 2, 4, 2, 100}, {"P1", 3, 2, 1, 4, 3, 150}, {"P1", 3, 2, 0, 4, 1, 10},
              {"P1", 3, 2, 2, 16, 2, 80}, {"P1", 4, 2, 2, 16, 1, 40}, {"P1", 3, 2, 4, 16, 1, 20}};
  t.seconds = {{"P1", 10, 1}, {"P1", 20, 1}, {"P1", 40, 3}, {"P1", 50, 4}, {"P1", 60, 1}};
  t.answersByBand[4] = 60;
  t.answersByBand[10] = 60;
  t.answersByBand[16] = 60;
  return t;
}

TEST(Items, StatisticsOfOneCode) {
  const auto items = server::itemStatistics(sample());
  ASSERT_EQ(items.size(), 1u);
  const server::ItemStatistics& p = items[0];
  EXPECT_EQ(p.code, "P1");
  EXPECT_EQ(p.type, "P");
  EXPECT_EQ(p.level, 3);
  EXPECT_EQ(p.key, 2);
  EXPECT_EQ(p.levels, (std::vector<std::pair<std::int32_t, std::int64_t>>{{3, 9}, {4, 1}}));
  EXPECT_EQ(p.responses, 10);
  EXPECT_EQ(p.right, 5);
  EXPECT_DOUBLE_EQ(p.meanSeconds, 40);
  EXPECT_DOUBLE_EQ(p.medianSeconds, 45); // the 5th and 6th of ten: 40 and 50
  // Chosen is indexed none, A … E: 1 chose none, 3 chose A, 2 + 2 + 1 chose B, and 1 chose D.
  EXPECT_EQ(p.chosen, (std::array<std::int64_t, 6>{1, 3, 5, 0, 1, 0}));
  EXPECT_EQ(p.groups[0].responses, 6);
  EXPECT_EQ(p.groups[0].right, 2);
  EXPECT_EQ(p.groups[1].responses, 0);
  EXPECT_EQ(p.groups[2].responses, 4);
  EXPECT_EQ(p.groups[2].right, 3);
  EXPECT_EQ(p.groups[2].chosen[4], 1);
}

TEST(Items, JsonAndCsvCarryEveryFigure) {
  const auto items = server::itemStatistics(sample());
  // In the JSON, shares are fractions of responses: A is 3 / 10, and in the high group D is 1 / 4.
  // The key 2 is written as the letter "B".
  const auto j = nlohmann::json::parse(server::itemsJson(items, 10));
  EXPECT_EQ(j["min_responses"], 10);
  const auto& p = j["items"][0];
  EXPECT_EQ(p["code"], "P1");
  EXPECT_EQ(p["key"], "B");
  EXPECT_EQ(p["level"], 3);
  EXPECT_EQ(p["levels"]["4"], 1);
  EXPECT_EQ(p["responses"], 10);
  EXPECT_DOUBLE_EQ(p["right"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(p["seconds"]["median"].get<double>(), 45);
  EXPECT_DOUBLE_EQ(p["options"]["A"].get<double>(), 0.3);
  EXPECT_DOUBLE_EQ(p["options"]["none"].get<double>(), 0.1);
  EXPECT_DOUBLE_EQ(p["by_ability"]["high"]["options"]["D"].get<double>(), 0.25);
  EXPECT_EQ(p["by_ability"]["middle"]["responses"], 0);

  EXPECT_NE(j["counts"].get<std::string>().find("forged uploads count"), std::string::npos);

  std::string csv = server::itemsCsv(items);
  // The first line says which uploads are counted, as the JSON does.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), std::string("# ") + server::kItemsCountNote);
  csv.erase(0, csv.find("\r\n") + 2);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "code,type,level,key,responses,right,median_seconds,mean_seconds,none,A,B,C,D,E,"
            "low_responses,low_right,low_none,low_A,low_B,low_C,low_D,low_E,middle_responses,"
            "middle_right,middle_none,middle_A,middle_B,middle_C,middle_D,middle_E,high_responses,"
            "high_right,high_none,high_A,high_B,high_C,high_D,high_E");
  // The row starts with figures that match the JSON's: shares 0.1, 0.3, 0.5, 0.0, 0.1, 0.0 for
  // none to E, then 6 low responses.
  EXPECT_NE(csv.find("\r\nP1,P,3,B,10,0.5,45.0,40.0,0.1,0.3,0.5,0.0,0.1,0.0,6,"), std::string::npos)
      << csv;
}

TEST(Items, CsvQuotesSeparatorsAndDisarmsFormulas) {
  ItemTotals t;
  // The code both starts with "=" and contains a comma and quotes. The expected row has it
  // prefixed with an apostrophe, quoted, with its quotes doubled. Its type "=" is prefixed the
  // same way, and key 1 shows as A.
  t.counts = {{"=HYPERLINK(\"x\"),1", 1, 1, 1, 0, 1, 5}};
  t.seconds = {{"=HYPERLINK(\"x\"),1", 5, 1}};
  const std::string csv = server::itemsCsv(server::itemStatistics(t));
  EXPECT_NE(csv.find("\r\n\"'=HYPERLINK(\"\"x\"\"),1\",'=,1,A,"), std::string::npos) << csv;
}

} // namespace
