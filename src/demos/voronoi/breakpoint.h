#pragma once
// The meeting point of two neighbouring arcs of the beach line: the point
// equidistant from both arcs' sites and the sweep line, which traces a
// Voronoi edge as the line moves. `left` is the arc on its left.
#include "demos/voronoi/tree_item.h"

namespace voronoi {

class Breakpoint {
 public:
  Breakpoint() = default;
  Breakpoint(TreeItem* left, TreeItem* right) : left_(left), right_(right) {}

  TreeItem* getLeftListEvent() const { return left_; }
  TreeItem* getRightListEvent() const { return right_; }
  float getX() const { return x_; }
  float getY() const { return y_; }
  void setX(float x) { x_ = x; }
  void setY(float y) { y_ = y; }
  // Places the breakpoint for the sweep line y = l (in double precision,
  // stored as floats); false, with the position kept, when the two arcs do
  // not meet there. A site on the sweep line is a vertical ray up from it:
  // the breakpoint then lies on that ray (its height unchanged when both
  // sites are on the line). Never divides by zero.
  bool CalculateBreakpoint(float l);

 private:
  TreeItem* left_ = nullptr;
  TreeItem* right_ = nullptr;
  float x_ = 0.0f;
  float y_ = 0.0f;
};

}  // namespace voronoi
