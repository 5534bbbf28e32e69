#include "voronoi/exact/delaunay.h"

#include <cmath>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace voronoi {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;

// A float widens to a double exactly, so the predicates decide on the sites
// themselves.
Point At(const glm::vec2& p) { return {p.x, p.y}; }

bool Cocircular(const Point& a, const Point& b, const Point& c, const Point& d) {
  return CGAL::side_of_oriented_circle(a, b, c, d) == CGAL::ON_ORIENTED_BOUNDARY;
}

}  // namespace

bool Cocircular(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d) {
  return Cocircular(At(a), At(b), At(c), At(d));
}

int DelaunayNeighbourPairs(const std::vector<glm::vec2>& sites) {
  std::vector<Point> points;
  points.reserve(sites.size());
  for (const glm::vec2& s : sites)
    if (std::isfinite(s.x) && std::isfinite(s.y)) points.push_back(At(s));
  const Triangulation t(points.begin(), points.end());
  int pairs = 0;
  for (auto e = t.finite_edges_begin(); e != t.finite_edges_end(); ++e) {
    // Between two triangles of one circle the edge is a diagonal of the
    // face of those sites, which the diagram has no edge for.
    const Triangulation::Face_handle f = e->first, g = f->neighbor(e->second);
    if (t.dimension() == 2 && !t.is_infinite(f) && !t.is_infinite(g) &&
        Cocircular(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point(),
                   g->vertex(g->index(f))->point()))
      continue;
    ++pairs;
  }
  return pairs;
}

}  // namespace voronoi
