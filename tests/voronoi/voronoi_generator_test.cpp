// The Voronoi generator: small diagrams worked out by hand, the degenerate
// inputs (a top line, a site below a breakpoint, coincident sites,
// co-circular sites), rebuilds, and whole diagrams of fixed site sets (a
// grid, a circle, lines, random seeds, sites just off one circle) checked by
// the distance property and against the neighbours found by brute force in
// exact arithmetic.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "voronoi/voronoi_diagram.h"
#include "voronoi/voronoi_generator.h"

namespace {

using namespace voronoi;

NodeList Sites(std::initializer_list<std::pair<float, float>> points) {
  NodeList out;
  for (auto [x, y] : points) out.push_back(std::make_shared<VectorNode>(x, y));
  return out;
}

NodeList RandomSites(int n, unsigned seed, float range) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-range, range);
  NodeList out;
  for (int i = 0; i < n; ++i) {
    const float x = u(rng);
    out.push_back(std::make_shared<VectorNode>(x, u(rng)));
  }
  return out;
}

double Dist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// The far end of an open edge lies on its sites' bisector, where no other
// site is nearer than those two.
void ExpectFarEndsOnTheirSide(const VoronoiDiagram& d) {
  const auto& s = d.sites();
  for (const DiagramEdge& e : d.edges()) {
    for (int end : {e.a, e.b}) {
      ASSERT_GE(end, 0);
      const DiagramVertex& v = d.vertices()[static_cast<std::size_t>(end)];
      if (!v.far) continue;
      const double da = Dist(v.x, v.y, s[e.siteA].x, s[e.siteA].y), db = Dist(v.x, v.y, s[e.siteB].x, s[e.siteB].y);
      EXPECT_NEAR(da / db, 1.0, 1e-4) << "far end (" << v.x << ", " << v.y << ")";
      for (std::size_t k = 0; k < s.size(); ++k)
        EXPECT_GE(Dist(v.x, v.y, s[k].x, s[k].y), std::min(da, db) * (1.0 - 1e-4))
            << "site " << k << " is nearer the far end (" << v.x << ", " << v.y << ") of the edge of " << e.siteA << " and "
            << e.siteB;
    }
  }
}

// Walking every face's chain from its site meets each half-edge once.
void ExpectFaceChainsCoverEveryHalfEdge(const VoronoiGenerator& g) {
  std::multiset<const HalfEdge*> seen;
  for (const auto& site : g.GetNodes()) {
    const HalfEdge* first = site->halfEdge();
    for (const HalfEdge* e = first; e; e = e->Next()) {
      EXPECT_EQ(e->GetFace(), site.get());
      seen.insert(e);
      if (e->Next() == first) break;
    }
  }
  for (const HalfEdge* h : g.GetHalfEdges()) EXPECT_EQ(seen.count(h), 1u);
}

void ExpectSound(const VoronoiGenerator& g) {
  const VoronoiDiagram d(g);
  EXPECT_LT(d.LargestSpread(), 1e-4);
  EXPECT_EQ(d.CloserSites(), 0);
  EXPECT_EQ(d.openEdgeCount(), 0);
  ExpectFarEndsOnTheirSide(d);
  ExpectFaceChainsCoverEveryHalfEdge(g);
  for (const HalfEdge* h : g.GetHalfEdges()) {
    ASSERT_NE(h->GetTarget(), nullptr);
    EXPECT_EQ(h->Twin()->Twin(), h);
  }
}

// The pairs of sites whose faces share an edge of some length, by brute
// force in exact rational arithmetic: the points p = m + t n of the pair's
// bisector (m their midpoint, n across them) that no third site is nearer
// than the pair form one interval of t, a constraint a + b t >= 0 for each
// third site; the pair are neighbours when that interval has some length.
// Nothing is rounded, so four sites just off one circle keep their short
// edge and four on it give none across.
std::set<std::pair<int, int>> VoronoiNeighbours(const std::vector<glm::vec2>& s) {
  std::set<std::pair<int, int>> edges;
  const int n = static_cast<int>(s.size());
  const auto x = [&s](int i) { return mpq_class(static_cast<double>(s[static_cast<std::size_t>(i)].x)); };
  const auto y = [&s](int i) { return mpq_class(static_cast<double>(s[static_cast<std::size_t>(i)].y)); };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (s[static_cast<std::size_t>(i)] == s[static_cast<std::size_t>(j)]) continue;
      const mpq_class xi = x(i), yi = y(i), xj = x(j), yj = y(j);
      const mpq_class mx = (xi + xj) / 2, my = (yi + yj) / 2, nx = yi - yj, ny = xj - xi;
      bool low = false, high = false, empty = false;
      mpq_class lo, hi;
      for (int k = 0; k < n && !empty; ++k) {
        if (k == i || k == j) continue;
        const mpq_class xk = x(k), yk = y(k);
        const mpq_class a = xk * xk + yk * yk - xi * xi - yi * yi - 2 * (mx * (xk - xi) + my * (yk - yi));
        const mpq_class b = -2 * (nx * (xk - xi) + ny * (yk - yi));
        if (b == 0) {
          empty = a < 0;
          continue;
        }
        const mpq_class t = -a / b;
        if (b > 0 && (!low || t > lo)) lo = t, low = true;
        if (b < 0 && (!high || t < hi)) hi = t, high = true;
      }
      if (!empty && (!low || !high || lo < hi)) edges.insert({i, j});
    }
  return edges;
}

std::set<std::pair<int, int>> EdgeSites(const VoronoiDiagram& d) {
  std::set<std::pair<int, int>> out;
  for (const DiagramEdge& e : d.edges()) out.insert({std::min(e.siteA, e.siteB), std::max(e.siteA, e.siteB)});
  return out;
}

TEST(VoronoiGenerator, TwoSitesOfOneHeightMakeAVerticalEdge) {
  NodeList sites = Sites({{0, 10}, {4, 10}});
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  const auto& v = g.GetAllCircleEvents();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->X(), 2.0f);
  EXPECT_EQ(v[0]->Y(), 1010.0f) << "the top, the open-edge length above the line";
  EXPECT_EQ(v[1]->X(), 2.0f);
  EXPECT_EQ(v[1]->Y(), -990.0f) << "the bottom, as far below the sites' midpoint";
  const HalfEdge* left = sites[0]->halfEdge();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->GetTarget(), v[0]);
  EXPECT_EQ(left->Twin()->GetTarget(), v[1]);
  EXPECT_EQ(left->Twin(), sites[1]->halfEdge());
  EXPECT_EQ(left->Next(), nullptr);
  EXPECT_EQ(sites[1]->halfEdge()->Next(), nullptr);
  ExpectSound(g);
}

TEST(VoronoiGenerator, TwoSitesOfDifferentHeightsMakeALineClosedOnBothSides) {
  NodeList sites = Sites({{0, 10}, {4, 0}});
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  const auto& v = g.GetAllCircleEvents();
  ASSERT_EQ(v.size(), 2u);
  // The bisector through (2, 5) along (10, 4): its ends 1000 from there,
  // the left one first.
  const double k = 1000.0 / std::hypot(10.0, 4.0);
  EXPECT_NEAR(v[0]->X(), 2.0 - 10.0 * k, 1e-3);
  EXPECT_NEAR(v[0]->Y(), 5.0 - 4.0 * k, 1e-3);
  EXPECT_NEAR(v[1]->X(), 2.0 + 10.0 * k, 1e-3);
  EXPECT_NEAR(v[1]->Y(), 5.0 + 4.0 * k, 1e-3);
  // Each face lies on the left of its half-edge.
  EXPECT_EQ(sites[1]->halfEdge()->GetTarget(), v[0]);
  EXPECT_EQ(sites[0]->halfEdge()->GetTarget(), v[1]);
  ExpectSound(g);
}

TEST(VoronoiGenerator, ThreeSitesMakeOneVertexAndThreeOpenEdges) {
  NodeList sites = Sites({{0, 10}, {-6, 2}, {6, 0}});
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  const auto& v = g.GetAllCircleEvents();
  ASSERT_EQ(v.size(), 4u);
  // The circumcentre, worked out: x = 11/27, y = 31/9, r = dist to (0, 10).
  EXPECT_NEAR(v[0]->X(), 11.0 / 27.0, 1e-4);
  EXPECT_NEAR(v[0]->Y(), 31.0 / 9.0, 1e-4);
  EXPECT_NEAR(v[0]->GetR(), std::hypot(11.0 / 27.0, 10.0 - 31.0 / 9.0), 1e-4);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(v[i]->bare());
    EXPECT_NEAR(Dist(v[i]->X(), v[i]->Y(), v[0]->X(), v[0]->Y()), 1000.0, 1e-2) << "1000 beyond the vertex";
  }
  for (const auto& s : sites) {
    ASSERT_NE(s->halfEdge(), nullptr);
    ASSERT_NE(s->halfEdge()->Next(), nullptr) << "two half-edges on each face";
  }
  ExpectSound(g);
}

TEST(VoronoiGenerator, ASiteRightBelowABreakpointKeepsItsFace) {
  NodeList sites = Sites({{-2, 10}, {2, 10}, {0, 0}});
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  ASSERT_NE(sites[2]->halfEdge(), nullptr);
  const VoronoiDiagram d(g);
  ASSERT_EQ(d.realVertexCount(), 1);
  const auto real = std::find_if(d.vertices().begin(), d.vertices().end(), [](const DiagramVertex& x) { return !x.far; });
  // Equidistant from (2, 10) and (0, 0) on x = 0: 4 + (10 - y)^2 = y^2.
  EXPECT_NEAR(real->x, 0.0, 1e-5);
  EXPECT_NEAR(real->y, 5.2, 1e-5);
  EXPECT_EQ(EdgeSites(d), (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
  ExpectSound(g);
}

TEST(VoronoiGenerator, LoneSitesAndNoSites) {
  NodeList none;
  VoronoiGenerator empty(none);
  empty.CreateDiagram();
  EXPECT_TRUE(empty.GetAllCircleEvents().empty());
  NodeList one = Sites({{3, 4}});
  VoronoiGenerator g(one);
  g.CreateDiagram();
  EXPECT_TRUE(g.GetAllCircleEvents().empty());
  EXPECT_TRUE(g.GetHalfEdges().empty());
  EXPECT_EQ(one[0]->halfEdge(), nullptr);
}

TEST(VoronoiGenerator, CoincidentSitesAreOneAndSitesOfEqualKeysAreTwo) {
  NodeList twice = Sites({{1, 1}, {1, 1}, {3, 1}});
  VoronoiGenerator g(twice);
  g.CreateDiagram();
  EXPECT_EQ(twice.size(), 3u) << "the caller's list is kept as it is";
  EXPECT_NE(twice[0]->halfEdge(), nullptr);
  EXPECT_EQ(twice[1]->halfEdge(), nullptr) << "the second of two coincident sites has no face";
  EXPECT_EQ(EdgeSites(VoronoiDiagram(g)), (std::set<std::pair<int, int>>{{0, 2}}));
  // Two distinct sites whose hash of old collided.
  NodeList pair = Sites({{0.28318334f, 0}, {0.28318334f, 10}});
  VoronoiGenerator h(pair);
  h.CreateDiagram();
  EXPECT_EQ(EdgeSites(VoronoiDiagram(h)), (std::set<std::pair<int, int>>{{0, 1}}));
  ExpectSound(h);
}

TEST(VoronoiGenerator, CoCircularSitesMakeAWholeDiagram) {
  NodeList sites = Sites({{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  const VoronoiDiagram d(g);
  ASSERT_EQ(d.realVertexCount(), 1) << "the two vertices of the one circle are one";
  const auto centre = std::find_if(d.vertices().begin(), d.vertices().end(), [](const DiagramVertex& x) { return !x.far; });
  EXPECT_NEAR(centre->x, 0.0, 1e-6);
  EXPECT_NEAR(centre->y, 0.0, 1e-6);
  EXPECT_EQ(centre->sites.size(), 4u);
  EXPECT_EQ(EdgeSites(d), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {0, 3}}));
  ExpectSound(g);
}

TEST(VoronoiGenerator, TheOpenEdgeLengthIsAbsoluteAndRebuildsStartAfresh) {
  NodeList sites = Sites({{0, 10}, {4, 10}});
  VoronoiGenerator g(sites);
  g.SetOpenEdgeLength(-500.0f);
  EXPECT_EQ(g.openEdgeLength(), 500.0f);
  g.CreateDiagram();
  EXPECT_EQ(g.GetAllCircleEvents().back()->Y(), -490.0f);
  // A second build is the same diagram, not one more closing of its edges.
  const auto* list = &g.GetAllCircleEvents();
  g.CreateDiagram();
  ASSERT_EQ(g.GetAllCircleEvents().size(), 2u);
  EXPECT_EQ(g.GetAllCircleEvents()[1]->Y(), -490.0f);
  EXPECT_EQ(&g.GetAllCircleEvents(), list);
}

TEST(VoronoiGenerator, ARebuildAfterMovingSitesIsTheDiagramOfTheMovedSites) {
  NodeList sites = RandomSites(40, 3, 50.0f);
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  const auto* list = &g.GetAllCircleEvents();
  for (std::size_t i = 0; i < sites.size(); i += 3) sites[i]->set_position(sites[i]->position() + glm::vec3(1.5f, -2.0f, 9.0f));
  g.Rebuild();
  EXPECT_EQ(&g.GetAllCircleEvents(), list);
  NodeList fresh;
  for (const auto& s : sites) fresh.push_back(std::make_shared<VectorNode>(s->point()));
  VoronoiGenerator h(fresh);
  h.CreateDiagram();
  const VoronoiDiagram a(g), b(h);
  ASSERT_EQ(a.vertices().size(), b.vertices().size());
  for (std::size_t i = 0; i < a.vertices().size(); ++i) {
    EXPECT_EQ(a.vertices()[i].x, b.vertices()[i].x);
    EXPECT_EQ(a.vertices()[i].y, b.vertices()[i].y);
  }
  EXPECT_EQ(EdgeSites(a), EdgeSites(b));
  ExpectSound(g);
}

// ---- whole diagrams of fixed site sets --------------------------------------------------

struct SiteSet {
  const char* name;
  NodeList (*make)();
};

NodeList Grid() {
  NodeList s;
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 12; ++i) s.push_back(std::make_shared<VectorNode>(static_cast<float>(i) * 3.0f, static_cast<float>(j) * 3.0f));
  return s;
}
// The 36 points of the integer lattice on the circle of radius 65 about
// the origin: exactly on one circle, floats as they are.
NodeList LatticeCircle() {
  NodeList s;
  for (int x = -65; x <= 65; ++x)
    for (int y = -65; y <= 65; ++y)
      if (x * x + y * y == 65 * 65) s.push_back(std::make_shared<VectorNode>(static_cast<float>(x), static_cast<float>(y)));
  return s;
}
// Sixteen points of a circle rounded to floats: close to it, not on it,
// save where the rounding keeps a symmetry.
NodeList RoundedCircle() {
  NodeList s;
  for (int i = 0; i < 16; ++i) {
    const double a = 2.0 * M_PI * i / 16.0;
    s.push_back(std::make_shared<VectorNode>(static_cast<float>(10.0 * std::cos(a)), static_cast<float>(10.0 * std::sin(a))));
  }
  return s;
}
// A square whose last corner is a millionth off its circle, and one a
// hundred-thousandth off: the four are not cocircular, so the diagonal of
// the triangles that are Delaunay's is a short edge.
NodeList QuadAMillionthOff() { return Sites({{0, 0}, {1, 0}, {1, 1}, {0, 1.000001f}}); }
NodeList QuadAHundredThousandthOff() { return Sites({{0, 0}, {1, 0}, {1, 1}, {0, 1.00001f}}); }
NodeList Slanted() {
  NodeList s;
  for (int i = 0; i < 10; ++i) s.push_back(std::make_shared<VectorNode>(static_cast<float>(i), static_cast<float>(2 * i + 1)));
  return s;
}
NodeList Level() {
  NodeList s;
  for (int i = 0; i < 10; ++i) s.push_back(std::make_shared<VectorNode>(static_cast<float>(9 - i) * 2.0f, 4.0f));
  return s;
}
NodeList Upright() {
  NodeList s;
  for (int i = 0; i < 10; ++i) s.push_back(std::make_shared<VectorNode>(-3.0f, static_cast<float>(i) * 1.5f));
  return s;
}
NodeList Random7() { return RandomSites(60, 7, 100.0f); }
NodeList Random11() { return RandomSites(60, 11, 1.0f); }
NodeList Random1234() { return RandomSites(60, 1234, 5000.0f); }
NodeList Clustered() {
  // Sites close to one another beside far ones.
  NodeList s = RandomSites(30, 5, 0.01f);
  for (auto& n : RandomSites(20, 6, 300.0f)) s.push_back(n);
  return s;
}

class VoronoiSiteSets : public ::testing::TestWithParam<SiteSet> {};

TEST_P(VoronoiSiteSets, TheDiagramHasTheDistancePropertyAndTheDelaunayEdges) {
  NodeList sites = GetParam().make();
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  ExpectSound(g);
  const VoronoiDiagram d(g);
  for (const auto& s : sites) EXPECT_NE(s->halfEdge(), nullptr) << "every site has a face";
  EXPECT_EQ(EdgeSites(d), VoronoiNeighbours(d.sites()));
}

INSTANTIATE_TEST_SUITE_P(Sets, VoronoiSiteSets,
                         ::testing::Values(SiteSet{"Random7", &Random7},
                                           SiteSet{"Random11", &Random11}, SiteSet{"Random1234", &Random1234},
                                           SiteSet{"Clustered", &Clustered}, SiteSet{"RoundedCircle", &RoundedCircle},
                                           SiteSet{"QuadAMillionthOff", &QuadAMillionthOff},
                                           SiteSet{"QuadAHundredThousandthOff", &QuadAHundredThousandthOff}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoronoiGenerator, ACollinearSetHasParallelEdgesBetweenNeighbours) {
  for (NodeList (*make)() : {&Slanted, &Level, &Upright}) {
    NodeList sites = make();
    VoronoiGenerator g(sites);
    g.CreateDiagram();
    ExpectSound(g);
    const VoronoiDiagram d(g);
    EXPECT_EQ(d.realVertexCount(), 0);
    // Neighbours along the line: the sites come in order along it.
    std::set<std::pair<int, int>> neighbours;
    for (int i = 0; i + 1 < static_cast<int>(sites.size()); ++i) neighbours.insert({i, i + 1});
    EXPECT_EQ(EdgeSites(d), neighbours);
  }
}

TEST(VoronoiGenerator, AGridHasTheSquaresCornersAsVerticesAndItsNeighboursAsEdges) {
  NodeList sites = Grid();
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  ExpectSound(g);
  const VoronoiDiagram d(g);
  EXPECT_EQ(d.realVertexCount(), 11 * 8);
  std::set<std::pair<int, int>> neighbours;
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 12; ++i) {
      if (i + 1 < 12) neighbours.insert({j * 12 + i, j * 12 + i + 1});
      if (j + 1 < 9) neighbours.insert({j * 12 + i, (j + 1) * 12 + i});
    }
  EXPECT_EQ(EdgeSites(d), neighbours);
  for (const DiagramVertex& v : d.vertices())
    if (!v.far) {
      EXPECT_EQ(v.sites.size(), 4u);
      EXPECT_NEAR(std::fmod(v.x, 3.0), 1.5, 1e-4);
      EXPECT_NEAR(std::fmod(v.y, 3.0), 1.5, 1e-4);
    }
}

TEST(VoronoiGenerator, SitesOnOneCircleMeetAtItsCentre) {
  NodeList sites = LatticeCircle();
  ASSERT_EQ(sites.size(), 36u);
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  ExpectSound(g);
  const VoronoiDiagram d(g);
  ASSERT_EQ(d.realVertexCount(), 1);
  const auto centre = std::find_if(d.vertices().begin(), d.vertices().end(), [](const DiagramVertex& x) { return !x.far; });
  EXPECT_NEAR(centre->x, 0.0, 1e-9);
  EXPECT_NEAR(centre->y, 0.0, 1e-9);
  EXPECT_EQ(centre->sites.size(), 36u);
  EXPECT_EQ(d.edges().size(), 36u);
  EXPECT_EQ(EdgeSites(d), VoronoiNeighbours(d.sites()));
}

TEST(VoronoiGenerator, ManyRandomSitesKeepTheDistanceProperty) {
  for (unsigned seed : {1u, 2u, 3u}) {
    NodeList sites = RandomSites(2000, seed, 1000.0f);
    VoronoiGenerator g(sites);
    g.CreateDiagram();
    const VoronoiDiagram d(g);
    EXPECT_LT(d.LargestSpread(), 1e-4) << seed;
    EXPECT_EQ(d.CloserSites(), 0) << seed;
    EXPECT_EQ(d.openEdgeCount(), 0) << seed;
    // Every face of n sites in general position: 3n - 3 - h edges, 2n - 2 - h vertices (h on the hull).
    EXPECT_EQ(static_cast<long>(d.edges().size()) - d.realVertexCount(), static_cast<long>(sites.size()) - 1) << seed;
  }
}

}  // namespace

namespace {

// Sites picked from a small lattice: coincident sites, sites of one height,
// co-circular sites and sites right below breakpoints all come up (steps of
// 0.1 are not exact in binary, so near-degenerate cases come up too).
TEST(VoronoiGenerator, LatticePicksWithEveryDegeneracyStaySound) {
  struct Lattice {
    int span, picks;
    float step;
    unsigned seeds;
  };
  for (const Lattice& l : {Lattice{15, 80, 1.0f, 40}, Lattice{25, 200, 0.1f, 20}}) {
    for (unsigned seed = 1; seed <= l.seeds; ++seed) {
      SCOPED_TRACE(testing::Message() << "step " << l.step << " seed " << seed);
      std::mt19937 rng(seed);
      std::uniform_int_distribution<int> u(0, l.span - 1);
      NodeList sites;
      for (int i = 0; i < l.picks; ++i) {
        const int x = u(rng);
        sites.push_back(std::make_shared<voronoi::VectorNode>(static_cast<float>(x) * l.step,
                                                              static_cast<float>(u(rng)) * l.step));
      }
      voronoi::VoronoiGenerator g(sites);
      g.CreateDiagram();
      ExpectSound(g);
      if (HasFailure()) return;
    }
  }
}

// The completeness check's count, worked out by hand for each set: a
// triangulation of n sites with h on the hull's boundary has 3n - 3 - h
// edges, n - 1 sites on one line have n - 1 neighbours, k cocircular sites
// (one vertex of k) leave their k - 3 diagonals without an edge, and four
// sites just off one circle have one of theirs as a short edge.
TEST(VoronoiDiagram, TheExpectedNeighboursAreATriangulationsEdgesAndTheBuildGivesThemAll) {
  struct Row {
    const char* name;
    NodeList sites;
    int expected;
  };
  Row rows[] = {
      {"none", Sites({}), 0},
      {"one", Sites({{1, 1}}), 0},
      {"two", Sites({{0, 0}, {3, 1}}), 1},
      {"a triangle", Sites({{0, 0}, {4, 0}, {1, 3}}), 3},
      {"a triangle with one inside", Sites({{0, 0}, {4, 0}, {1, 3}, {1.5f, 1}}), 6},
      {"four on one line", Sites({{0, 0}, {1, 1}, {2, 2}, {5, 5}}), 3},
      {"a square (cocircular)", Sites({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 4},
      {"a square and its centre", Sites({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}), 8},
      {"a side's midpoint on the hull", Sites({{0, 0}, {1, 0}, {2, 0}, {1, 1}}), 5},
      {"a square with a corner a millionth off", Sites({{0, 0}, {1, 0}, {1, 1}, {0, 1.000001f}}), 5},
      {"a square with a corner a hundred-thousandth off", Sites({{0, 0}, {1, 0}, {1, 1}, {0, 1.00001f}}), 5},
      {"36 lattice points on one circle", LatticeCircle(), 36},
      {"a coincident pair", Sites({{0, 0}, {4, 0}, {1, 3}, {4, 0}}), 3},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    VoronoiGenerator g(row.sites);
    g.CreateDiagram();
    const VoronoiDiagram d(g);
    EXPECT_EQ(d.ExpectedNeighbourPairs(), row.expected);
    EXPECT_EQ(d.NeighbourPairs(), row.expected);
    EXPECT_EQ(d.MisplacedEdges(), 0);
    EXPECT_TRUE(d.Complete());
  }
}

// Two sites of the top line far apart with one just below between them:
// the three lie on a huge circle, so the vertical edge between the top two
// starts far above them and runs up from there. Its far end goes above that
// vertex (the fuzzer found it placed 1000 above the sites, below the vertex,
// an edge through the lower site's face).
TEST(VoronoiGenerator, TheTopLinesEdgeRunsUpFromItsVertexHoweverHighThatIs) {
  NodeList sites = Sites({{0.0f, 10.0f}, {6000.0f, 10.0f}, {3000.0f, 9.99f}});
  VoronoiGenerator g(sites);
  g.CreateDiagram();
  const VoronoiDiagram d(g);
  ASSERT_EQ(d.realVertexCount(), 1);
  const DiagramVertex* top = nullptr;
  for (const DiagramVertex& v : d.vertices())
    if (!v.far) top = &v;
  ASSERT_NE(top, nullptr);
  EXPECT_GT(top->y, 1e8);  // (x - 3000)^2 + (y - 10)^2 = (y - 9.99)^2 at x = 3000: y = 4.5e8
  for (const DiagramEdge& e : d.edges()) {
    if (std::min(e.siteA, e.siteB) != 0 || std::max(e.siteA, e.siteB) != 1) continue;
    const DiagramVertex &a = d.vertices()[static_cast<std::size_t>(e.a)], &b = d.vertices()[static_cast<std::size_t>(e.b)];
    EXPECT_GT(std::max(a.y, b.y), top->y);
  }
  EXPECT_EQ(d.MisplacedEdges(), 0);
  EXPECT_TRUE(d.Complete());
}

}  // namespace
