/*
 * Describes the five fixed figures as data and applies one to a form. figurePlan builds a
 * FigurePlan for an id, reusing the rectangle for ids 3 and 5, and drawFigure hides, places and
 * draws from it, shifted down by a drop.
 */
#include "sections/quant/figures.h"

namespace quant {

// The names are the Quantitative screen's control names, with their mixed case exactly as written.
const std::array<FigureLabel, 9> kFigureLabels = {{{"lab_A", "a"},
                                                   {"Lab_B", "b"},
                                                   {"Lab_C", "c"},
                                                   {"Lab_D", "d"},
                                                   {"Lab_o", "o"},
                                                   {"LAB_X", "x"},
                                                   {"Lab_Y", "Y"},
                                                   {"Lab_Z", "Z"},
                                                   {"Lab_dot", "*"}}};

namespace {

ui::Shape line(int x1, int y1, int x2, int y2) {
  return {ui::Shape::Type::Line, x1, y1, x2, y2};
}
// A circle puts its radius in the third field and leaves the fourth at 0.
ui::Shape circle(int x, int y, int r) {
  return {ui::Shape::Type::Circle, x, y, r, 0};
}

// Labels a and b sit above the top side and c and d beside the bottom, around sides from (7900,
// 315) to (9045, 1510).
FigurePlan rectangle() {
  FigurePlan p;
  p.show = {
      {"lab_A", 7700, 250}, {"Lab_B", 9200, 250}, {"Lab_C", 7700, 1410}, {"Lab_D", 9200, 1410}};
  p.shapes = {line(7900, 315, 9045, 315), line(7900, 315, 7900, 1510), line(7900, 1510, 9045, 1510),
              line(9045, 315, 9045, 1510)};
  return p;
}

} // namespace

FigurePlan figurePlan(int id) {
  FigurePlan p;
  switch (id) {
  case 1:
    p.hide = {"Lab_C", "Lab_D"};
    p.show = {{"Lab_o", 8300, 1000}};
    p.shapes = {circle(8400, 1000, 500)};
    break;
  case 2:
    p.hide = {"Lab_C", "Lab_D"};
    p.show = {{"Lab_o", 8400, 800}, {"LAB_X", 7730, 900}};
    // The line runs from the circle's left edge (8400 - 500) across to 8450, then down to 1510.
    p.shapes = {circle(8400, 1000, 500), line(7900, 1000, 8450, 1000),
                line(8450, 1000, 8450, 1510)};
    break;
  case 3:
    p = rectangle();
    break;
  case 4:
    p.hide = {"Lab_D"};
    p.show = {{"lab_A", 7800, 1515}, {"Lab_B", 9150, 1515}, {"Lab_C", 8100, 315}};
    // The base lies at 1515, five twips below the ends of the other two sides.
    p.shapes = {line(7900, 315, 9045, 1510), line(7900, 315, 7900, 1510),
                line(7900, 1515, 9045, 1515)};
    break;
  case 5:
    p = rectangle();
    // The two diagonals join opposite corners of the rectangle.
    p.shapes.push_back(line(7900, 315, 9045, 1510));
    p.shapes.push_back(line(9045, 315, 7900, 1510));
    break;
  default:
    break;
  }
  return p;
}

void drawFigure(ui::Form& form, const FigurePlan& plan, int drop) {
  for (const auto& name : plan.hide)
    form(name).setVisible(false);
  for (const auto& l : plan.show) {
    auto& label = form(l.name);
    label.setLeft(l.left);
    label.setTop(l.top + drop);
    label.setVisible(true);
  }
  // Each shape is a copy, so the plan keeps its own coordinates for later draws.
  for (ui::Shape shape : plan.shapes) {
    shape.y1 += drop;
    if (shape.type == ui::Shape::Type::Line)
      shape.y2 += drop; // a circle keeps its radius there
    form.draw(shape);
  }
}

} // namespace quant
