#pragma once
// The meeting point of two neighbouring arcs of the beach line: the point
// equidistant from both arcs' sites and the sweep line, which traces a
// Voronoi edge as the line moves. `left` is the arc on its left. It keeps
// the two sites' positions of its own (a build never moves a site), so
// that placing it, which the descent to every new site's arc does at each
// level, reads this record alone.
#include "voronoi/tree_item.h"
#include "voronoi/vector_node.h"

namespace voronoi {

class Breakpoint {
 public:
  Breakpoint() = default;
  Breakpoint(TreeItem* left, TreeItem* right)
      : left_(left), right_(right), p_(left->GetNode()->point()), q_(right->GetNode()->point()) {}

  TreeItem* getLeftListEvent() const { return left_; }
  TreeItem* getRightListEvent() const { return right_; }
  double getX() const { return x_; }
  double getY() const { return y_; }
  void setX(double x) { x_ = x; }
  void setY(double y) { y_ = y; }
  // Places the breakpoint for the sweep line y = l (in double precision);
  // false, with the position kept, when the two arcs do
  // not meet there. A site on the sweep line is a vertical ray up from it:
  // the breakpoint then lies on that ray (its height unchanged when both
  // sites are on the line). Never divides by zero.
  bool CalculateBreakpoint(double l);

 private:
  TreeItem* left_ = nullptr;
  TreeItem* right_ = nullptr;
  double x_ = 0.0;
  double y_ = 0.0;
  glm::vec2 p_{0.0f}, q_{0.0f};  // the left and right sites
};

}  // namespace voronoi
