// The pages: escaping, the comparison's figures and charts, the simulated section apart.
#include "server/pages.h"

#include <gtest/gtest.h>

namespace {

using server::Distributions;
using server::ScoreLine;

// Every measure except the total gets the same value for each candidate, so only the totals
// differ.
Distributions population(std::initializer_list<int> totals) {
  Distributions d;
  for (const int t : totals)
    d.add(ScoreLine{2, 2, 2, 2, 2, 10, 10, t, "", 2});
  return d;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // Searching again from at + 1 lets overlapping matches count.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(Pages, EscapesEverySpecialCharacter) {
  EXPECT_EQ(server::escapeHtml("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(Pages, TheComparisonShowsRankCountMeansAndAChart) {
  const ScoreLine yours{4, 4, 4, 4, 4, 20, 18, 470, "STUDENT", 1};
  // Yours is added, so there are 5 candidates. For the total 470, 2 are below and 1 is equal: (2 +
  // 0.5) / 5 = 50. For Verbal 20 among four 10s: (4 + 0.5) / 5 = 90, and the mean is 60 / 5 =
  // 12.0.
  Distributions stored = population({300, 400, 500, 600});
  stored.add(yours);
  const std::string html = server::comparisonPage(yours, stored, nullptr);
  EXPECT_NE(html.find("Percentile rank <b>50</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<b id=\"count\">5</b>"), std::string::npos);
  EXPECT_NE(html.find("<td>Verbal marks</td><td>20</td><td>12.0</td><td>90</td>"),
            std::string::npos);
  EXPECT_EQ(occurrences(html, "<svg"), 1);
  EXPECT_EQ(occurrences(html, "class=\"yours\""), 1);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("id=\"simulated\""), std::string::npos);
}

TEST(Pages, TheSimulatedPopulationHasItsOwnLabelledSection) {
  const ScoreLine yours{4, 4, 4, 4, 4, 20, 18, 470, "STUDENT", 1};
  // The stored population holds only a 470, which ties yours: (0 + 0.5) / 1 = 50. Among the
  // simulated 300 to 600, two are below: (2 + 0) / 4 = 50.
  const Distributions stored = population({470});
  const Distributions simulated = population({300, 400, 500, 600});
  const std::string html = server::comparisonPage(yours, stored, &simulated);
  const auto real = html.find("<section id=\"real\"");
  const auto sim = html.find("<section id=\"simulated\"");
  ASSERT_NE(sim, std::string::npos);
  EXPECT_LT(real, sim);
  EXPECT_NE(html.find("SIMULATED", sim), std::string::npos);
  EXPECT_NE(html.find("not real candidates", sim), std::string::npos);
  EXPECT_NE(html.find("<b id=\"simulated-count\">4</b>"), std::string::npos);
  // Each population is ranked on its own: level with the one other score on the server, yours
  // is the middle; among the simulated four it is above two.
  EXPECT_NE(html.find("id=\"real-percentile\">Percentile rank <b>50</b>"), std::string::npos);
  EXPECT_NE(html.find("id=\"simulated-percentile\">Percentile rank <b>50</b>"), std::string::npos);
  EXPECT_NE(html.find("of the 4 simulated candidates"), std::string::npos);
  EXPECT_NE(html.find("of the 1 other candidate's score stored"), std::string::npos);
  EXPECT_EQ(occurrences(html, "<svg"), 2);
}

TEST(Pages, ALoginIsShownAsText) {
  const ScoreLine yours{0, 0, 0, 0, 0, 0, 0, 200, "<script>alert(1)</script>", 2};
  const std::string html = server::comparisonPage(yours, population({200}), nullptr);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // The error message passes through escaping too, so markup in a refused value cannot reach the
  // page.
  const std::string error = server::errorPage(400, "Key vSC: '<img src=x>' is not a number");
  EXPECT_EQ(error.find("<img"), std::string::npos);
}

TEST(Pages, TheHistogramMarksYourBinAndKeepsOutliersInside) {
  server::Distribution d;
  // The three 905s are counted in the 900 to 919 bar. The bar holding 470 is marked as yours even
  // though it is empty.
  d.add(200);
  d.add(905, 3);
  const std::string svg = server::histogramSvg(d, 200, 20, 470, "label <x>", false);
  EXPECT_EQ(occurrences(svg, "class=\"yours\""), 1);
  EXPECT_NE(svg.find("460 to 479: 0"), std::string::npos);
  EXPECT_NE(svg.find("900 to 919: 3"), std::string::npos);
  EXPECT_NE(svg.find("aria-label=\"label &lt;x&gt;\""), std::string::npos);
}

TEST(Pages, ReceivedAndOrderPagesSayWhatHappened) {
  // The flag chooses between a message giving the count of answers stored and one containing
  // "stored once".
  EXPECT_NE(server::receivedPage(78, true).find("78 answers stored"), std::string::npos);
  EXPECT_NE(server::receivedPage(78, false).find("stored once"), std::string::npos);
  EXPECT_NE(server::defaultOrderPage().find("question banks"), std::string::npos);
}

} // namespace
