// The generator's diagram against Qhull's (Debian's libqhull, the Voronoi
// vertices of the sites' Delaunay facets): every vertex the one with the
// same sites, at the same place. Rows of seeded sites as voronoi_demo makes
// them, and flat boxes whose hull triples are nearly collinear, so that
// their circles' centres lie far out; the diagram's own completeness check
// holds on each.
#include <gtest/gtest.h>

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "voronoi/voronoi_diagram.h"
#include "voronoi/voronoi_generator.h"

namespace {

using namespace voronoi;

struct Vertex {
  std::vector<int> sites;  // sorted
  double x = 0.0, y = 0.0;
};

// Qhull's Voronoi vertices: one a lower Delaunay facet (a facet of more
// than three sites where they are cocircular), with the facet's sites.
std::vector<Vertex> QhullVertices(const std::vector<glm::vec2>& sites) {
  std::vector<coordT> points;
  points.reserve(sites.size() * 2);
  for (const glm::vec2& s : sites) {
    points.push_back(s.x);
    points.push_back(s.y);
  }
  qhT context;
  qhT* qh = &context;
  qh_zero(qh, stderr);
  char flags[] = "qhull v Qbb";
  std::vector<Vertex> out;
  if (qh_new_qhull(qh, 2, static_cast<int>(sites.size()), points.data(), False, flags, nullptr, stderr) == 0) {
    qh_setvoronoi_all(qh);
    facetT* facet;
    FORALLfacets {
      if (facet->upperdelaunay) continue;
      Vertex v;
      v.x = facet->center[0];
      v.y = facet->center[1];
      vertexT *vertex, **vertexp;
      FOREACHvertex_(facet->vertices) v.sites.push_back(qh_pointid(qh, vertex->point));
      std::sort(v.sites.begin(), v.sites.end());
      out.push_back(std::move(v));
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);
  return out;
}

struct Comparison {
  std::size_t ours = 0, theirs = 0;
  std::size_t unmatchedOurs = 0, unmatchedTheirs = 0, misplaced = 0;
  std::string firstProblem;
};

// Each of our real vertices against Qhull's vertex of the same sites. A
// vertex of ours that stands for k cocircular sites (the build joins
// vertices that only rounding sets apart) matches the facets Qhull gives
// those sites, each at its place.
Comparison Compare(const VoronoiDiagram& d) {
  std::map<std::vector<int>, std::size_t> byTheirSites;
  const std::vector<Vertex> theirs = QhullVertices(d.sites());
  for (std::size_t i = 0; i < theirs.size(); ++i) byTheirSites.emplace(theirs[i].sites, i);
  std::vector<bool> used(theirs.size(), false);
  Comparison c;
  c.theirs = theirs.size();
  auto near = [](const DiagramVertex& a, const Vertex& b) {
    const double scale = a.r + std::max(std::abs(a.x), std::abs(a.y));
    return std::hypot(a.x - b.x, a.y - b.y) <= 1e-7 * scale;
  };
  for (const DiagramVertex& v : d.vertices()) {
    if (v.far) continue;
    ++c.ours;
    std::vector<int> s = v.sites;
    std::sort(s.begin(), s.end());
    std::vector<std::vector<int>> keys{s};
    if (s.size() > 3)
      for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = i + 1; j < s.size(); ++j)
          for (std::size_t k = j + 1; k < s.size(); ++k) keys.push_back({s[i], s[j], s[k]});
    bool found = false;
    for (const auto& key : keys) {
      auto it = byTheirSites.find(key);
      if (it == byTheirSites.end() || used[it->second]) continue;
      used[it->second] = true;
      found = true;
      if (!near(v, theirs[it->second])) {
        ++c.misplaced;
        if (c.firstProblem.empty())
          c.firstProblem = "vertex (" + std::to_string(v.x) + ", " + std::to_string(v.y) + ") where Qhull has (" +
                           std::to_string(theirs[it->second].x) + ", " + std::to_string(theirs[it->second].y) + ")";
      }
    }
    if (!found) {
      ++c.unmatchedOurs;
      if (c.firstProblem.empty())
        c.firstProblem = "vertex (" + std::to_string(v.x) + ", " + std::to_string(v.y) + ") of sites " +
                         std::to_string(s[0]) + ", " + std::to_string(s[1]) + ", " + std::to_string(s[2]) +
                         " is not Qhull's";
    }
  }
  for (std::size_t i = 0; i < theirs.size(); ++i)
    if (!used[i]) {
      ++c.unmatchedTheirs;
      if (c.firstProblem.empty())
        c.firstProblem = "Qhull's vertex (" + std::to_string(theirs[i].x) + ", " + std::to_string(theirs[i].y) +
                         ") is missing";
    }
  return c;
}

// Distinct seeded sites in a w x h box, as voronoi_demo draws its own (x
// before y); a repeated point is drawn again, so that the two builds see
// the same distinct sites.
NodeList BoxSites(int n, unsigned seed, float w, float h) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(0.0f, w), uy(0.0f, h);
  std::set<std::pair<float, float>> seen;
  NodeList out;
  while (static_cast<int>(out.size()) < n) {
    const float x = ux(rng), y = uy(rng);
    if (seen.emplace(x, y).second) out.push_back(std::make_shared<VectorNode>(x, y));
  }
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
  const Comparison c = Compare(d);
  EXPECT_GT(c.theirs, 0u);
  EXPECT_EQ(c.unmatchedOurs, 0u) << c.firstProblem;
  EXPECT_EQ(c.unmatchedTheirs, 0u) << c.firstProblem;
  EXPECT_EQ(c.misplaced, 0u) << c.firstProblem;
  EXPECT_EQ(d.openEdgeCount(), 0);
  EXPECT_EQ(d.MisplacedEdges(), 0);
  EXPECT_EQ(d.NeighbourPairs(), d.ExpectedNeighbourPairs());
  EXPECT_TRUE(d.Complete());
}

TEST(VoronoiAgainstQhull, SeededSitesAndFlatBoxesGiveQhullsVerticesOneForOne) {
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
TEST(VoronoiAgainstQhull, AMillionSitesGiveQhullsVerticesOneForOne) {
  ExpectQhullsDiagram({"1000000 sites in 1000 x 1000", 1000000, 1, 1000.0f, 1000.0f});
}

}  // namespace
