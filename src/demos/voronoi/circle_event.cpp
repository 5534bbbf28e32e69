#include "demos/voronoi/circle_event.h"

#include <cmath>

#include "demos/voronoi/vector_node.h"

namespace voronoi {

namespace {

// The sign of a sum of doubles, exactly: the terms are gathered into an
// expansion (a sum of non-overlapping doubles, smallest first) whose
// largest part has the sign of the whole.
template <int N>
int ExactSign(const double (&terms)[N]) {
  double e[N + 1];
  int m = 0;
  for (double q : terms) {
    int k = 0;
    for (int j = 0; j < m; ++j) {
      const double s = q + e[j];
      const double bv = s - q;
      const double av = s - bv;
      const double err = (q - av) + (e[j] - bv);
      q = s;
      if (err != 0.0) e[k++] = err;
    }
    if (q != 0.0) e[k++] = q;
    m = k;
  }
  for (int j = m - 1; j >= 0; --j)
    if (e[j] != 0.0) return e[j] > 0.0 ? 1 : -1;
  return 0;
}

// The sign of (M - L) x (R - M) for single-precision points: every product
// of two floats is exact in double, so the expanded determinant is a sum of
// exact terms. Negative: L, M, R turn clockwise.
int Turn(const glm::vec2& l, const glm::vec2& m, const glm::vec2& r) {
  const double lx = l.x, ly = l.y, mx = m.x, my = m.y, rx = r.x, ry = r.y;
  // Mostly the plain determinant in double decides: its error is below a
  // few units in the last place of its two products.
  const double left = (mx - lx) * (ry - my), right = (my - ly) * (rx - mx);
  const double det = left - right;
  if (std::abs(det) > 1e-15 * (std::abs(left) + std::abs(right))) return det > 0.0 ? 1 : -1;
  // (m - l) x (r - m) = m.x r.y - m.x m.y - l.x r.y + l.x m.y - m.y r.x + m.y m.x + l.y r.x - l.y m.x
  const double terms[] = {mx * ry, -(lx * ry), lx * my, -(my * rx), ly * rx, -(ly * mx)};
  return ExactSign(terms);
}

}  // namespace

CircleEvent::CircleEvent(EventTree::LeafNode* left, EventTree::LeafNode* center, EventTree::LeafNode* right,
                         Pool<TreeItem>& items)
    : left_(left->GetListItem()->Copy(items)),
      center_(center->GetListItem()->Copy(items)),
      right_(right->GetListItem()->Copy(items)),
      leftLeaf_(left),
      rightLeaf_(right),
      centerLeaf_(center) {
  CalculateCircle();
}

CircleEvent::CircleEvent(TreeItem* left, TreeItem* center, TreeItem* right)
    : left_(left), center_(center), right_(right) {
  CalculateCircle();
}

bool CircleEvent::CalculateCircle() {
  const glm::vec2& l = left_->GetNode()->point();
  const glm::vec2& m = center_->GetNode()->point();
  const glm::vec2& r = right_->GetNode()->point();
  if (Turn(l, m, r) == 0) return false;  // on one line: no circle
  // The centre relative to L, from the perpendicular bisectors of LM and LR.
  const double bx = static_cast<double>(m.x) - l.x, by = static_cast<double>(m.y) - l.y;
  const double cx = static_cast<double>(r.x) - l.x, cy = static_cast<double>(r.y) - l.y;
  const double d = 2.0 * (bx * cy - by * cx);
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  if (!std::isfinite(ux) || !std::isfinite(uy)) return false;  // too nearly on one line for a double
  x_ = static_cast<float>(l.x + ux);
  y_ = static_cast<float>(l.y + uy);
  r_ = static_cast<float>(std::sqrt(ux * ux + uy * uy));
  return true;
}

bool CircleEvent::DoBreakpointsConverge(const CircleEvent& e) {
  return Turn(e.left_->GetNode()->point(), e.center_->GetNode()->point(), e.right_->GetNode()->point()) <= 0;
}

}  // namespace voronoi
