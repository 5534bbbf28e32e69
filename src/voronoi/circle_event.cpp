#include "voronoi/circle_event.h"

#include <cmath>

#include "voronoi/orientation.h"
#include "voronoi/vector_node.h"

namespace voronoi {

CircleEvent::CircleEvent(EventTree::LeafNode* left, EventTree::LeafNode* center, EventTree::LeafNode* right)
    : left_(*left->GetListItem()), center_(*center->GetListItem()), right_(*right->GetListItem()), centerLeaf_(center) {
  CalculateCircle();
}

CircleEvent::CircleEvent(const TreeItem* left, const TreeItem* center, const TreeItem* right)
    : left_(*left), center_(*center), right_(*right) {
  CalculateCircle();
}

bool CircleEvent::CalculateCircle() {
  const glm::vec2& l = left_.GetNode()->point();
  const glm::vec2& m = center_.GetNode()->point();
  const glm::vec2& r = right_.GetNode()->point();
  if (Turn(l, m, r) == 0) return false;  // on one line: no circle
  // The centre relative to L, from the perpendicular bisectors of LM and LR.
  const double bx = static_cast<double>(m.x) - l.x, by = static_cast<double>(m.y) - l.y;
  const double cx = static_cast<double>(r.x) - l.x, cy = static_cast<double>(r.y) - l.y;
  const double d = 2.0 * (bx * cy - by * cx);
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  if (!std::isfinite(ux) || !std::isfinite(uy)) return false;  // too nearly on one line for a double
  x_ = l.x + ux;
  y_ = l.y + uy;
  r_ = std::sqrt(ux * ux + uy * uy);
  // The lowest point, y - r, from L: with the centre above L it is
  // L.y - ux^2 / (uy + r), which takes no difference of near numbers.
  lowest_ = uy >= 0.0 ? l.y - (ux * ux) / (uy + r_) : (l.y + uy) - r_;
  return true;
}

bool CircleEvent::DoBreakpointsConverge(const CircleEvent& e) {
  return Turn(e.left_.GetNode()->point(), e.center_.GetNode()->point(), e.right_.GetNode()->point()) <= 0;
}

}  // namespace voronoi
