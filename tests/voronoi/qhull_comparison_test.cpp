// The generator's diagram against Qhull's (Debian's libqhull, the Voronoi
// vertices of the sites' Delaunay facets): every vertex the one with the
// same sites, at the same place, and every edge the one between the same two
// sites, with its ends at the same places. Rows of seeded sites as
// voronoi_demo makes them, and flat boxes whose hull triples are nearly
// collinear, so that their circles' centres lie far out; the diagram's own
// completeness check holds on each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "voronoi/qhull_diagram.h"
#include "voronoi/voronoi_diagram.h"
#include "voronoi/voronoi_generator.h"

namespace {

using namespace voronoi;

// Distinct seeded sites in a w x h box, as voronoi_demo draws its own (x
// before y); a repeated point is drawn again, so that the two builds see
// the same distinct sites: the first n distinct points the generator gives.
NodeList BoxSites(int n, unsigned seed, float w, float h) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(0.0f, w), uy(0.0f, h);
  std::vector<glm::vec2> points;
  points.reserve(static_cast<std::size_t>(n));
  // Each point once, by its coordinates' bits (the box holds no -0 and no
  // NaN, so equal bits are equal points), the earliest kept.
  struct Drawn {
    std::uint64_t bits;
    std::uint32_t order;
    bool operator<(const Drawn& o) const { return bits != o.bits ? bits < o.bits : order < o.order; }
  };
  std::vector<Drawn> drawn;
  while (static_cast<int>(points.size()) < n) {
    while (static_cast<int>(points.size()) < n) {
      const float x = ux(rng), y = uy(rng);
      points.emplace_back(x, y);
    }
    drawn.clear();
    for (std::uint32_t i = 0; i < points.size(); ++i) {
      std::uint32_t bx, by;
      std::memcpy(&bx, &points[i].x, sizeof bx);
      std::memcpy(&by, &points[i].y, sizeof by);
      drawn.push_back({static_cast<std::uint64_t>(bx) << 32 | by, i});
    }
    std::sort(drawn.begin(), drawn.end());
    std::vector<bool> repeated(points.size(), false);
    for (std::size_t k = 1; k < drawn.size(); ++k)
      if (drawn[k].bits == drawn[k - 1].bits) repeated[drawn[k].order] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (!repeated[i]) points[kept++] = points[i];
    points.resize(kept);
  }
  NodeList out;
  out.reserve(points.size());
  for (const glm::vec2& p : points) out.push_back(std::make_shared<VectorNode>(p));
  return out;
}

struct Row {
  const char* name;
  int sites;
  unsigned seed;
  float w, h;
};

void ExpectQhullsDiagram(const Row& row) {
  SCOPED_TRACE(row.name);
  NodeList nodes = BoxSites(row.sites, row.seed, row.w, row.h);
  VoronoiGenerator g(nodes);
  g.CreateDiagram();
  const VoronoiDiagram d(g);
  const voronoi_qhull::Comparison c = voronoi_qhull::Compare(d);
  ASSERT_TRUE(c.qhullRan) << c.firstProblem;
  EXPECT_GT(c.theirs, 0u);
  EXPECT_EQ(c.unmatchedOurs, 0u) << c.firstProblem;
  EXPECT_EQ(c.unmatchedTheirs, 0u) << c.firstProblem;
  EXPECT_EQ(c.misplaced, 0u) << c.firstProblem;
  EXPECT_EQ(c.edges, c.theirEdges);
  EXPECT_EQ(c.missingEdges, 0u) << c.firstProblem;
  EXPECT_EQ(c.extraEdges, 0u) << c.firstProblem;
  EXPECT_EQ(c.misplacedEdges, 0u) << c.firstProblem;
  EXPECT_EQ(d.openEdgeCount(), 0);
  EXPECT_EQ(d.MisplacedEdges(), 0);
  EXPECT_EQ(d.NeighbourPairs(), d.ExpectedNeighbourPairs());
  EXPECT_TRUE(d.Complete());
}

TEST(VoronoiAgainstQhull, SeededSitesAndFlatBoxesGiveQhullsVerticesAndEdgesOneForOne) {
  const Row rows[] = {
      {"300 sites in 1000 x 1000", 300, 1, 1000.0f, 1000.0f},
      {"100000 sites in 1000 x 1000", 100000, 7, 1000.0f, 1000.0f},
      {"300 sites over 2e6 x 2", 300, 5, 2e6f, 2.0f},
      {"3000 sites over 1e5 x 1", 3000, 11, 1e5f, 1.0f},
      {"20000 sites over 1e4 x 0.01", 20000, 3, 1e4f, 0.01f},
      {"10000 sites over 10 x 1e6", 10000, 4, 10.0f, 1e6f},
  };
  for (const Row& row : rows) ExpectQhullsDiagram(row);
}

// The far vertices of a large diagram: nearly collinear hull triples give
// centres thousands of units out.
TEST(VoronoiAgainstQhull, AMillionSitesGiveQhullsVerticesAndEdgesOneForOne) {
  ExpectQhullsDiagram({"1000000 sites in 1000 x 1000", 1000000, 1, 1000.0f, 1000.0f});
}

}  // namespace
