/*
 * Tests how a figure id becomes a plan and how the screen shows that plan. figurePlan(id) yields
 * the labels to hide, the labels to show with their positions, and the shapes to draw, and each
 * id's plan is compared whole against a table. A frm_quant screen is then built over a headless
 * platform without being loaded, and Display_Fig and Hide_fig_labels are called in sequence on it.
 * Each later call must replace, not add to, the drawing list and the visible labels left by the
 * one before.
 */
#include "app/session.h"
#include "sections/quant/figures.h"
#include "sections/quant/frm_quant.h"
#include "ui/headless.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using quant::figurePlan;
using ui::Shape;

// Builds a line from (x1, y1) to (x2, y2), with the fields in the order Shape's aggregate
// initialiser takes them.
Shape line(int x1, int y1, int x2, int y2) {
  return {Shape::Type::Line, x1, y1, x2, y2};
}
// Builds a circle centred at (x, y) with radius r; the fifth field is unused and set to 0 so that
// shapes compare equal.
Shape circle(int x, int y, int r) {
  return {Shape::Type::Circle, x, y, r, 0};
}

struct Shown {
  const char* name;
  int left, top;
};

// One id's expected plan: the hide list and the shapes are compared as whole vectors, so their
// order matters, and the show entries are matched index by index.
struct FigureCase {
  const char* name;
  int id;
  std::vector<std::string> hide;
  std::vector<Shown> show;
  std::vector<Shape> shapes;
};

// The four corner labels in two columns (7700, 9200) and two rows (250, 1410); both the rectangle
// and the rectangle with diagonals use them.
const std::vector<Shown> kRectangleLabels = {
    {"lab_A", 7700, 250}, {"Lab_B", 9200, 250}, {"Lab_C", 7700, 1410}, {"Lab_D", 9200, 1410}};
// Sides of the rectangle with corners (7900, 315) and (9045, 1510), in the order the plan must
// list them.
const std::vector<Shape> kRectangleSides = {line(7900, 315, 9045, 315), line(7900, 315, 7900, 1510),
                                            line(7900, 1510, 9045, 1510),
                                            line(9045, 315, 9045, 1510)};

// Copies the four sides and appends the two corner-to-corner diagonals, so id 5's list is id 3's
// list plus two lines.
std::vector<Shape> withDiagonals() {
  auto s = kRectangleSides;
  s.push_back(line(7900, 315, 9045, 1510));
  s.push_back(line(9045, 315, 7900, 1510));
  return s;
}

TEST(Figures, EachIdDrawsItsShapesAndPlacesItsLabels) {
  const FigureCase cases[] = {
      {"circle", 1, {"Lab_C", "Lab_D"}, {{"Lab_o", 8300, 1000}}, {circle(8400, 1000, 500)}},
      {"circle with lines",
       2,
       {"Lab_C", "Lab_D"},
       {{"Lab_o", 8400, 800}, {"LAB_X", 7730, 900}},
       {circle(8400, 1000, 500), line(7900, 1000, 8450, 1000), line(8450, 1000, 8450, 1510)}},
      {"rectangle", 3, {}, kRectangleLabels, kRectangleSides},
      {"right triangle with its base 5 below",
       4,
       {"Lab_D"},
       {{"lab_A", 7800, 1515}, {"Lab_B", 9150, 1515}, {"Lab_C", 8100, 315}},
       {line(7900, 315, 9045, 1510), line(7900, 315, 7900, 1510), line(7900, 1515, 9045, 1515)}},
      {"rectangle with diagonals", 5, {}, kRectangleLabels, withDiagonals()},
      {"no figure", 0, {}, {}, {}},
      {"unknown id", 6, {}, {}, {}},
      {"negative id", -1, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const auto plan = figurePlan(c.id);
    EXPECT_EQ(plan.hide, c.hide) << c.name;
    // The size is asserted first so that the index loop below never reads past plan.show; a
    // mismatch ends the whole test here, and later cases go unchecked.
    ASSERT_EQ(plan.show.size(), c.show.size()) << c.name;
    for (std::size_t i = 0; i < c.show.size(); ++i) {
      EXPECT_EQ(plan.show[i].name, c.show[i].name) << c.name;
      EXPECT_EQ(plan.show[i].left, c.show[i].left) << c.name << " " << c.show[i].name;
      EXPECT_EQ(plan.show[i].top, c.show[i].top) << c.name << " " << c.show[i].name;
    }
    EXPECT_EQ(plan.shapes, c.shapes) << c.name;
  }
}

// The screen itself, unloaded: only its drawing list and figure labels are used.
class FigureScreen : public testing::Test {
protected:
  // The comma expression sets the session as app's context before screen is built from app;
  // session is declared before screen, so it is already constructed at that point.
  FigureScreen() : app(platform), screen((app.setContext(&session), app)) {}

  // Walks kFigureLabels in their own order and collects the captions, not the names, of the
  // visible labels; this is why the expectations are "a", "b", "c".
  std::vector<std::string> shownLabels() const {
    std::vector<std::string> names;
    for (const auto& l : quant::kFigureLabels) {
      if (screen(l.name).visible())
        names.push_back(screen(l.name).caption());
    }
    return names;
  }

  ui::HeadlessPlatform platform;
  ui::Application app;
  app::Session session;
  quant::frm_quant screen;
};

// Ids 6 and -2 have no plan, so neither call may clear or change what id 4 left on screen.
TEST_F(FigureScreen, AnUnknownIdLeavesTheLastFigureAsItWas) {
  screen.Display_Fig(4);
  const auto drawn = screen.drawing();
  EXPECT_EQ(shownLabels(), (std::vector<std::string>{"a", "b", "c"}));
  screen.Display_Fig(6);
  screen.Display_Fig(-2);
  EXPECT_EQ(screen.drawing(), drawn);
  EXPECT_EQ(shownLabels(), (std::vector<std::string>{"a", "b", "c"}));
}

// Hide_fig_labels must empty both the drawing and the labels. The circle plan hides Lab_C and
// Lab_D, so the rectangle's corners must disappear, and its sides must be replaced rather than
// kept.
TEST_F(FigureScreen, ACircleAfterARectangleShowsNoCornersCOrD) {
  screen.Display_Fig(3);
  screen.Hide_fig_labels();
  EXPECT_TRUE(screen.drawing().empty());
  EXPECT_TRUE(shownLabels().empty());
  screen.Display_Fig(3);
  screen.Display_Fig(1);
  const auto shown = shownLabels();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "o"), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "c"), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "d"), shown.end());
  EXPECT_EQ(screen.drawing(), (std::vector<Shape>{circle(8400, 1000, 500)}));
}

} // namespace
