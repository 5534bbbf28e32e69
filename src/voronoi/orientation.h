#pragma once
// The turn of three single-precision points, decided exactly: the sweep's
// circle and convergence tests rest on it, and a rounded answer would let
// nearly collinear sites flip.
#include <glm/vec2.hpp>

namespace voronoi {

// The sign of (m - l) x (r - m): 1 when l, m, r turn counter-clockwise, -1
// clockwise, 0 on one line.
int Turn(const glm::vec2& l, const glm::vec2& m, const glm::vec2& r);

}  // namespace voronoi
