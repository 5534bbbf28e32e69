#pragma once
// Exact answers about the sites themselves, from CGAL's exactly decided
// predicates and its Delaunay triangulation: whether four sites lie on one
// circle, and how many pairs of sites their Voronoi diagram joins by an edge.
// The diagram's read-out and its completeness check rest on these, so that
// neither takes the build's own rounding as the truth.
#include <vector>

#include <glm/vec2.hpp>

namespace voronoi {

// Whether d lies exactly on the circle through a, b and c (on their line
// when those three are collinear), the single-precision positions taken as
// they are.
bool Cocircular(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);

// The pairs of distinct sites whose faces share an edge of some length:
// the edges of the sites' Delaunay triangulation (3n - 3 - h for n sites
// with h on the hull's boundary, n - 1 when all lie on one line) less the
// diagonals inside each face of k > 3 exactly cocircular sites (k - 3 a
// face). Sites without a finite position are left out, coincident ones count
// once.
int DelaunayNeighbourPairs(const std::vector<glm::vec2>& sites);

}  // namespace voronoi
