// Mean, percentile rank and histogram bins of a distribution.
#include "server/statistics.h"

#include <gtest/gtest.h>

namespace {

using server::Bin;
using server::Distribution;

Distribution of(std::initializer_list<int> values) {
  Distribution d;
  for (const int v : values)
    d.add(v);
  return d;
}

struct RankCase {
  const char* name;
  std::vector<int> values;
  int yours;
  double rank;
};

class PercentileRank : public testing::TestWithParam<RankCase> {};

TEST_P(PercentileRank, CountsBelowAndHalfTheTies) {
  Distribution d;
  for (const int v : GetParam().values)
    d.add(v);
  EXPECT_DOUBLE_EQ(d.percentileRank(GetParam().yours), GetParam().rank);
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, PercentileRank,
    testing::Values(RankCase{"Empty", {}, 470, 0}, RankCase{"OnlyYours", {470}, 470, 50},
                    RankCase{"Lowest", {300, 400, 500, 600}, 200, 0},
                    RankCase{"Highest", {300, 400, 500, 600}, 700, 100},
                    RankCase{"Between", {300, 400, 500, 600}, 450, 50},
                    RankCase{"TieInTheMiddle", {300, 400, 470, 500, 600}, 470, 50},
                    RankCase{"AllEqual", {470, 470, 470, 470}, 470, 50},
                    RankCase{"ThreeOfTen", {1, 2, 3, 4, 4, 5, 6, 7, 8, 9}, 4, 40}),
    [](const auto& info) { return info.param.name; });

TEST(Statistics, MeanCountLowestHighestFromCounts) {
  Distribution d = of({300, 400, 400});
  d.add(500, 2); // two candidates at once, as the stored counts arrive
  EXPECT_EQ(d.count(), 5);
  EXPECT_DOUBLE_EQ(d.mean(), 420);
  EXPECT_EQ(d.lowest(), 300);
  EXPECT_EQ(d.highest(), 500);
  EXPECT_EQ(Distribution().mean(), 0);
  d.add(600, 0);
  EXPECT_EQ(d.count(), 5);
}

TEST(Statistics, BinsCoverTheRangeAndKeepOutliersAtTheEnds) {
  const Distribution d = of({200, 215, 220, 239, 240, 180, 900});
  EXPECT_EQ(d.bins(200, 259, 20), (std::vector<Bin>{{200, 220, 3}, {220, 240, 2}, {240, 260, 2}}));
  EXPECT_EQ(of({}).bins(200, 100, 20), (std::vector<Bin>{{200, 220, 0}}));
}

TEST(Statistics, MeasuresHaveStableKeysAndReadTheirValue) {
  const server::ScoreLine line{1, 2, 3, 4, 5, 6, 7, 470, "x", 1};
  std::vector<int> values;
  for (const server::Measure m : server::kMeasures) {
    server::Measure back{};
    ASSERT_TRUE(server::measureFromKey(server::measureKey(m), back));
    EXPECT_EQ(back, m);
    values.push_back(server::valueOf(line, m));
  }
  EXPECT_EQ(values, (std::vector<int>{470, 6, 7, 1, 2, 3, 4, 5}));
  server::Measure m{};
  EXPECT_FALSE(server::measureFromKey("login", m));
}

} // namespace
