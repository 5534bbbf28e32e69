#include "voronoi/orientation.h"

#include <cmath>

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

}  // namespace

// Every product of two floats is exact in double, so the expanded
// determinant is a sum of exact terms.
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

}  // namespace voronoi
