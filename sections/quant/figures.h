// The five fixed geometry figures a quantitative question may carry, as plain data: which
// corner labels to hide, where to show which, and the lines and circle to draw. The screen
// applies a plan to its labels and its drawing list.
#pragma once

#include "ui/form.h"

#include <array>
#include <string>
#include <vector>

namespace quant {

/// The figure labels of the Quantitative screen and the one character each shows.
struct FigureLabel {
  const char* name;
  const char* caption;
};
extern const std::array<FigureLabel, 9> kFigureLabels;

/// A label shown by a figure, placed by its left and top (twips).
struct PlacedLabel {
  std::string name;
  int left;
  int top;
};

/// What drawing one figure does, after clearing the drawing.
struct FigurePlan {
  std::vector<std::string> hide;
  std::vector<PlacedLabel> show;
  std::vector<ui::Shape> shapes;
  /// False for an id that names no figure: nothing is cleared, hidden or drawn.
  bool draws() const { return !shapes.empty(); }
};

/// The plan of figure `id`: 1 circle, 2 circle with a radius and a drop line, 3 rectangle,
/// 4 right triangle, 5 rectangle with both diagonals; any other id an empty plan.
FigurePlan figurePlan(int id);

/// Applies `plan` to `form`: hides the labels it hides, shows and places the others and adds
/// its lines and circle to the drawing, all `drop` twips lower than the Quantitative screen has
/// them (a screen that shows the figure further down). The drawing is not cleared first.
void drawFigure(ui::Form& form, const FigurePlan& plan, int drop = 0);

} // namespace quant
