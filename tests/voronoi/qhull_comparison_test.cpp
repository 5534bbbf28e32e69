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
#include <cstdint>
#include <cstring>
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

// A vertex's sites as one sortable number: three site numbers below 2^21.
using TripleKey = std::uint64_t;
constexpr int kSiteBits = 21;
TripleKey Key(int a, int b, int c) {
  return (static_cast<TripleKey>(a) << (2 * kSiteBits)) | (static_cast<TripleKey>(b) << kSiteBits) |
         static_cast<TripleKey>(c);
}

struct Vertex {
  TripleKey key = 0;
  double x = 0.0, y = 0.0;
  bool operator<(const Vertex& o) const { return key < o.key; }
};

// Qhull's Voronoi vertices: one a lower Delaunay facet, with the facet's
// sites. A facet of three sites goes into `triples` (sorted by its sites);
// a facet of more, where they are cocircular, into `wider` under its sorted
// sites.
struct QhullDiagram {
  std::vector<Vertex> triples;
  std::map<std::vector<int>, Vertex> wider;
  std::size_t size() const { return triples.size() + wider.size(); }
};

QhullDiagram QhullVertices(const std::vector<glm::vec2>& sites) {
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
  QhullDiagram out;
  if (qh_new_qhull(qh, 2, static_cast<int>(sites.size()), points.data(), False, flags, nullptr, stderr) == 0) {
    qh_setvoronoi_all(qh);
    out.triples.reserve(static_cast<std::size_t>(qh->num_facets));
    std::vector<int> ids;
    facetT* facet;
    FORALLfacets {
      if (facet->upperdelaunay) continue;
      ids.clear();
      vertexT *vertex, **vertexp;
      FOREACHvertex_(facet->vertices) ids.push_back(qh_pointid(qh, vertex->point));
      std::sort(ids.begin(), ids.end());
      const Vertex v{ids.size() == 3 ? Key(ids[0], ids[1], ids[2]) : 0, facet->center[0], facet->center[1]};
      if (ids.size() == 3) out.triples.push_back(v);
      else out.wider.emplace(ids, v);
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);
  std::sort(out.triples.begin(), out.triples.end());
  return out;
}

struct Comparison {
  std::size_t ours = 0, theirs = 0;
  std::size_t unmatchedOurs = 0, unmatchedTheirs = 0, misplaced = 0;
  std::string firstProblem;
};

// Each of our real vertices against Qhull's vertex of the same sites. A
// vertex of ours that stands for k cocircular sites (the build joins
// vertices that only rounding sets apart) matches the facet Qhull gives
// those sites, or the facets of three of them that it gives instead, each
// at its place. Both sides are sorted by their sites and walked together;
// a facet matches one vertex (the first of ours when two claim it).
Comparison Compare(const VoronoiDiagram& d) {
  const QhullDiagram theirs = QhullVertices(d.sites());
  Comparison c;
  c.theirs = theirs.size();
  const auto& vertices = d.vertices();
  EXPECT_LT(d.sites().size(), std::size_t{1} << kSiteBits) << "site numbers too large for a key";
  auto note = [&c](const std::string& problem) {
    if (c.firstProblem.empty()) c.firstProblem = problem;
  };
  auto place = [&](std::size_t ours, const Vertex& qhull) {
    const DiagramVertex& a = vertices[ours];
    const double scale = a.r + std::max(std::abs(a.x), std::abs(a.y));
    if (std::hypot(a.x - qhull.x, a.y - qhull.y) <= 1e-7 * scale) return;
    ++c.misplaced;
    note("vertex (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") where Qhull has (" +
         std::to_string(qhull.x) + ", " + std::to_string(qhull.y) + ")");
  };
  // Our keys: a vertex's three sites, or every three of its k > 3.
  struct Claim {
    TripleKey key;
    std::size_t vertex;
    bool operator<(const Claim& o) const { return key != o.key ? key < o.key : vertex < o.vertex; }
  };
  std::vector<Claim> claims;
  claims.reserve(vertices.size());
  std::vector<bool> found(vertices.size(), false);
  std::set<std::vector<int>> widerUsed;
  std::vector<int> s;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const DiagramVertex& v = vertices[i];
    if (v.far) continue;
    ++c.ours;
    s = v.sites;
    std::sort(s.begin(), s.end());
    if (s.size() == 3) {
      claims.push_back({Key(s[0], s[1], s[2]), i});
      continue;
    }
    if (auto it = theirs.wider.find(s); it != theirs.wider.end() && widerUsed.insert(s).second) {
      found[i] = true;
      place(i, it->second);
    }
    for (std::size_t a = 0; a < s.size(); ++a)
      for (std::size_t b = a + 1; b < s.size(); ++b)
        for (std::size_t k = b + 1; k < s.size(); ++k) claims.push_back({Key(s[a], s[b], s[k]), i});
  }
  std::sort(claims.begin(), claims.end());
  std::size_t t = 0, matched = 0;
  for (std::size_t k = 0; k < claims.size(); ++k) {
    while (t < theirs.triples.size() && theirs.triples[t].key < claims[k].key) ++t;
    if (t == theirs.triples.size() || theirs.triples[t].key != claims[k].key) continue;
    if (k > 0 && claims[k - 1].key == claims[k].key) continue;  // claimed by an earlier vertex
    found[claims[k].vertex] = true;
    ++matched;
    place(claims[k].vertex, theirs.triples[t]);
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (vertices[i].far || found[i]) continue;
    ++c.unmatchedOurs;
    const std::vector<int>& v = vertices[i].sites;
    note("vertex (" + std::to_string(vertices[i].x) + ", " + std::to_string(vertices[i].y) + ") of sites " +
         std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + " is not Qhull's");
  }
  c.unmatchedTheirs = theirs.size() - matched - widerUsed.size();
  if (c.unmatchedTheirs > 0) note(std::to_string(c.unmatchedTheirs) + " of Qhull's vertices are missing");
  return c;
}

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
