/*
 * Copies a finished build out of the generator into lists of sites, vertices and edges that refer
 * to each other by index, then checks those lists and writes them as JSON or SVG. The constructor
 * numbers the sites first, then the vertices, reads the edges through both numberings, and last
 * merges vertices that share a circle. The other methods are const and work from these lists,
 * where -1 stands for the open end of an edge. Two of the checks look up nearby sites in a grid
 * that each call builds afresh.
 */
#include "voronoi/voronoi_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <unordered_map>

#include <glm/glm.hpp>

#include "voronoi/exact/delaunay.h"

namespace voronoi {

namespace {

double Dist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// The sites in a grid of cells, about two sites a cell, for the searches of
// the sites near a point.
class SiteGrid {
 public:
  explicit SiteGrid(const std::vector<glm::vec2>& sites) {
    lo_ = hi_ = glm::dvec2(sites.empty() ? glm::vec2(0.0f) : sites[0]);
    for (const glm::vec2& s : sites) {
      if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
      lo_ = glm::min(lo_, glm::dvec2(s));
      hi_ = glm::max(hi_, glm::dvec2(s));
    }
    // 200 sites give sqrt(100) = 10 cells a side, so 100 cells; the lower bound of 1 keeps one
    // cell for an empty or single-site list.
    side_ = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(sites.size()) / 2.0)));
    // The floor of 1e-9 keeps the step above zero when the sites share one x or one y, since
    // CellOf divides by it.
    cw_ = std::max(hi_.x - lo_.x, 1e-9) / side_;
    ch_ = std::max(hi_.y - lo_.y, 1e-9) / side_;
    cells_.resize(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_));
    for (std::size_t i = 0; i < sites.size(); ++i)
      cells_[Cell(CellOf(sites[i].y, lo_.y, ch_), CellOf(sites[i].x, lo_.x, cw_))].push_back(static_cast<int>(i));
  }
  // Calls f with every site of the cells that the square of half-side
  // `reach` around (x, y) meets (every site within `reach` among them).
  template <class F>
  void Near(double x, double y, double reach, F&& f) const {
    // Sites were filed through the same CellOf, which never decreases as v grows, so clamping
    // cannot push a site within reach out of this range. Cells also hold sites farther away, so f
    // must test the distance itself.
    const int x0 = CellOf(x - reach, lo_.x, cw_), x1 = CellOf(x + reach, lo_.x, cw_);
    const int y0 = CellOf(y - reach, lo_.y, ch_), y1 = CellOf(y + reach, lo_.y, ch_);
    for (int cy = y0; cy <= y1; ++cy)
      for (int cx = x0; cx <= x1; ++cx)
        for (int s : cells_[Cell(cy, cx)]) f(s);
  }

 private:
  // The cell of a coordinate, clamped to the grid while still a double:
  // a point far outside (or not a number) never reaches the conversion.
  int CellOf(double v, double origin, double step) const {
    const double c = std::floor((v - origin) / step);
    // Written as a negation so that a value that is not a number also ends in cell 0.
    if (!(c > 0.0)) return 0;
    return c >= side_ - 1 ? side_ - 1 : static_cast<int>(c);
  }
  std::size_t Cell(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(column);
  }
  glm::dvec2 lo_, hi_;
  int side_ = 1;
  double cw_ = 1.0, ch_ = 1.0;
  // Row by row from the lowest y; the entries are indices into the list given to the constructor.
  std::vector<std::vector<int>> cells_;
};

// Whether the sites of two real vertices all lie on one circle: every site
// of w that u lacks exactly on the circle through u's three.
bool OnOneCircle(const std::vector<glm::vec2>& sites, const DiagramVertex& u, const DiagramVertex& w) {
  const auto at = [&sites](int s) -> const glm::vec2& { return sites[static_cast<std::size_t>(s)]; };
  // Needs three sites in u, so callers must keep bare vertices out. Shared sites are skipped, as
  // they lie on u's circle already.
  for (int s : w.sites)
    if (std::find(u.sites.begin(), u.sites.end(), s) == u.sites.end() &&
        !Cocircular(at(u.sites[0]), at(u.sites[1]), at(u.sites[2]), at(s)))
      return false;
  return true;
}

// The root of i's set; a root is its own parent. Each step points i at its grandparent and moves
// there, which shortens later walks: in the chain 0, 1, 2, 3 with root 3, a search from 0 sets
// parent[0] to 2, moves to 2 and then reaches 3.
int Find(std::vector<int>& parent, int i) {
  while (parent[static_cast<std::size_t>(i)] != i) i = parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
  return i;
}

}  // namespace

VoronoiDiagram::VoronoiDiagram(const VoronoiGenerator& g) {
  std::unordered_map<const VectorNode*, int> siteIndex;
  for (const auto& s : g.GetNodes()) {
    siteIndex.emplace(s.get(), static_cast<int>(sites_.size()));
    // A null entry still takes a place, at the origin, so that indices here stay equal to
    // positions in GetNodes().
    sites_.push_back(s ? s->point() : glm::vec2(0.0f));
  }
  // The vertices as the build made them.
  std::unordered_map<const CircleEvent*, int> vertexIndex;
  std::vector<DiagramVertex> raw;
  for (const CircleEvent* e : g.GetAllCircleEvents()) {
    if (vertexIndex.count(e)) continue;
    DiagramVertex v;
    v.x = e->X();
    v.y = e->Y();
    v.far = e->bare();
    v.r = e->GetR();
    // A bare vertex keeps an empty site list. For the others, at() throws if an arc's site is not
    // among the generator's nodes.
    if (!v.far)
      for (const TreeItem* it : {e->L(), e->C(), e->R()}) v.sites.push_back(siteIndex.at(it->GetNode()));
    vertexIndex.emplace(e, static_cast<int>(raw.size()));
    raw.push_back(std::move(v));
  }
  // Gives -1 both for an end without a vertex and for a vertex the generator did not list.
  const auto indexOf = [&](const CircleEvent* e) {
    if (!e) return -1;
    auto it = vertexIndex.find(e);
    return it == vertexIndex.end() ? -1 : it->second;
  };
  std::vector<DiagramEdge> rawEdges;
  const auto& hs = g.GetHalfEdges();
  // The two halves of an edge lie side by side, so every second entry stands for one edge; i + 1 <
  // size also covers an empty list without wrapping below zero.
  for (std::size_t i = 0; i + 1 < hs.size(); i += 2) {
    const HalfEdge* h = hs[i];
    DiagramEdge e;
    // A half-edge stores just its end, so its start is read from the twin.
    e.a = indexOf(h->Twin()->GetTarget());
    e.b = indexOf(h->GetTarget());
    e.siteA = siteIndex.at(h->GetFace());
    e.siteB = siteIndex.at(h->Twin()->GetFace());
    rawEdges.push_back(e);
  }
  // Vertices joined by an edge are one vertex when all their sites lie
  // exactly on one circle: the sweep meets k cocircular sites as k - 2
  // circle events at one centre, joined by edges of no length, which are
  // dropped. Sites only close to one circle keep their edge, however short:
  // the test is exact on the sites, not a distance between rounded centres.
  std::vector<int> parent(raw.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (const DiagramEdge& e : rawEdges) {
    if (e.a < 0 || e.b < 0) continue;
    const DiagramVertex &u = raw[static_cast<std::size_t>(e.a)], &w = raw[static_cast<std::size_t>(e.b)];
    // The far test must come first, because OnOneCircle reads three sites of u.
    if (u.far || w.far || !OnOneCircle(sites_, u, w)) continue;
    parent[static_cast<std::size_t>(Find(parent, e.a))] = Find(parent, e.b);
  }
  // Maps a raw index to its index in vertices_. The root's slot is filled as soon as one member of
  // its set is met, so later members find the same number. If raw vertex 0 hangs under 1 and 2
  // stands alone, the result is 0, 0, 1.
  std::vector<int> merged(raw.size(), -1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const int root = Find(parent, static_cast<int>(i));
    int& m = merged[static_cast<std::size_t>(root)];
    if (m < 0) {
      m = static_cast<int>(vertices_.size());
      // The merged vertex takes its position from the root, while its sites are gathered anew from
      // all members without repeats: {1, 2, 3} and {1, 3, 4} become {1, 2, 3, 4}.
      vertices_.push_back(raw[static_cast<std::size_t>(root)]);
      vertices_.back().sites.clear();
    }
    merged[i] = m;
    std::vector<int>& into = vertices_[static_cast<std::size_t>(m)].sites;
    for (int s : raw[i].sites)
      if (std::find(into.begin(), into.end(), s) == into.end()) into.push_back(s);
  }
  for (DiagramEdge e : rawEdges) {
    if (e.a >= 0) e.a = merged[static_cast<std::size_t>(e.a)];
    if (e.b >= 0) e.b = merged[static_cast<std::size_t>(e.b)];
    // The test for e.a >= 0 keeps an edge open at both ends, whose two -1 would otherwise look
    // like one vertex.
    if (e.a >= 0 && e.a == e.b) continue;  // of no length
    edges_.push_back(e);
  }
}

int VoronoiDiagram::realVertexCount() const {
  return static_cast<int>(std::count_if(vertices_.begin(), vertices_.end(), [](const DiagramVertex& v) { return !v.far; }));
}

int VoronoiDiagram::openEdgeCount() const {
  return static_cast<int>(std::count_if(edges_.begin(), edges_.end(), [](const DiagramEdge& e) { return e.a < 0 || e.b < 0; }));
}

// The largest relative gap between a vertex's nearest and farthest own site: distances 4.9, 5 and
// 5 give 0.1 / 5 = 0.02.
double VoronoiDiagram::LargestSpread() const {
  double worst = 0.0;
  for (const DiagramVertex& v : vertices_) {
    if (v.far) continue;
    double lo = INFINITY, hi = 0.0;
    for (int s : v.sites) {
      const glm::vec2& p = sites_[static_cast<std::size_t>(s)];
      const double d = Dist(v.x, v.y, p.x, p.y);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    if (hi > 0.0) worst = std::max(worst, (hi - lo) / hi);
  }
  return worst;
}

// Counts pairs of a vertex and a closer site, so a site inside several vertices' circles counts
// once for each.
int VoronoiDiagram::CloserSites() const {
  if (sites_.empty()) return 0;
  const SiteGrid grid(sites_);
  int closer = 0;
  for (const DiagramVertex& v : vertices_) {
    if (v.far || v.sites.empty()) continue;
    double own = INFINITY;
    for (int s : v.sites) own = std::min(own, Dist(v.x, v.y, sites_[static_cast<std::size_t>(s)].x, sites_[static_cast<std::size_t>(s)].y));
    // Rounding: the sites are single-precision values.
    const double slack = 1e-5 * (own + std::max(std::abs(v.x), std::abs(v.y)));
    const double reach = own - slack;
    // Also skips a vertex whose reach is not a number.
    if (!(reach > 0.0)) continue;
    grid.Near(v.x, v.y, reach, [&](int s) {
      if (std::find(v.sites.begin(), v.sites.end(), s) != v.sites.end()) return;
      if (Dist(v.x, v.y, sites_[static_cast<std::size_t>(s)].x, sites_[static_cast<std::size_t>(s)].y) < reach) ++closer;
    });
  }
  return closer;
}

// Judges an edge by its midpoint, which must be equally far from both sites and have no third site
// nearer, within the slack.
int VoronoiDiagram::MisplacedEdges() const {
  if (sites_.empty()) return 0;
  const SiteGrid grid(sites_);
  int misplaced = 0;
  for (const DiagramEdge& e : edges_) {
    if (e.a < 0 || e.b < 0 || e.siteA < 0 || e.siteB < 0) continue;  // open edges are counted apart
    const DiagramVertex &u = vertices_[static_cast<std::size_t>(e.a)], &w = vertices_[static_cast<std::size_t>(e.b)];
    const double mx = (u.x + w.x) * 0.5, my = (u.y + w.y) * 0.5;
    const glm::vec2 &a = sites_[static_cast<std::size_t>(e.siteA)], &b = sites_[static_cast<std::size_t>(e.siteB)];
    const double da = Dist(mx, my, a.x, a.y), db = Dist(mx, my, b.x, b.y);
    const double own = std::min(da, db);
    const double slack = 1e-5 * (std::max(da, db) + std::max(std::abs(mx), std::abs(my)));
    // The negated comparison makes a distance that is not a number count as misplaced.
    bool wrong = !(std::abs(da - db) <= slack);
    const double reach = own - slack;
    if (!wrong && reach > 0.0)
      grid.Near(mx, my, reach, [&](int s) {
        if (s == e.siteA || s == e.siteB) return;
        if (Dist(mx, my, sites_[static_cast<std::size_t>(s)].x, sites_[static_cast<std::size_t>(s)].y) < reach) wrong = true;
      });
    misplaced += wrong;
  }
  return misplaced;
}

int VoronoiDiagram::NeighbourPairs() const {
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(edges_.size());
  for (const DiagramEdge& e : edges_)
    if (e.siteA >= 0 && e.siteB >= 0 && e.siteA != e.siteB)
      pairs.emplace_back(std::min(e.siteA, e.siteB), std::max(e.siteA, e.siteB));
  // Pairs were stored smaller index first, so sorting puts equal ones side by side, as std::unique
  // needs.
  std::sort(pairs.begin(), pairs.end());
  return static_cast<int>(std::unique(pairs.begin(), pairs.end()) - pairs.begin());
}

int VoronoiDiagram::ExpectedNeighbourPairs() const { return DelaunayNeighbourPairs(sites_); }

bool VoronoiDiagram::Complete() const {
  // The cheapest test runs first. MisplacedEdges passes over open edges, so they are ruled out
  // separately, and equal pair counts alone would not show an edge in the wrong place.
  return openEdgeCount() == 0 && MisplacedEdges() == 0 && NeighbourPairs() == ExpectedNeighbourPairs();
}

nlohmann::json VoronoiDiagram::ToJson() const {
  nlohmann::json sites = nlohmann::json::array(), vertices = nlohmann::json::array(), edges = nlohmann::json::array();
  for (const glm::vec2& s : sites_) sites.push_back({s.x, s.y});
  for (const DiagramVertex& v : vertices_) vertices.push_back({{"x", v.x}, {"y", v.y}, {"far", v.far}, {"sites", v.sites}});
  // These numbers are positions in the two other arrays, so those must keep the order of the
  // lists; -1 marks an open end.
  for (const DiagramEdge& e : edges_) edges.push_back({{"vertices", {e.a, e.b}}, {"sites", {e.siteA, e.siteB}}});
  return {{"sites", sites}, {"vertices", vertices}, {"edges", edges}};
}

std::string VoronoiDiagram::ToSvg() const {
  glm::dvec2 lo(0.0), hi(1.0);
  if (!sites_.empty()) {
    lo = hi = glm::dvec2(sites_[0]);
    for (const glm::vec2& s : sites_) {
      lo = glm::min(lo, glm::dvec2(s));
      hi = glm::max(hi, glm::dvec2(s));
    }
  }
  // The margin of at least 1 gives a lone site a box with area: at (5, 5) it spans 4 to 6 both
  // ways, so w is not zero in the height's division.
  const double margin = std::max(std::max(hi.x - lo.x, hi.y - lo.y) * 0.08, 1.0);
  lo -= margin;
  hi += margin;
  const double w = hi.x - lo.x, h = hi.y - lo.y, dot = std::max(w, h) / 300.0;
  std::string out;
  char buf[256];
  // The view starts at -hi.y because the flipped group maps y from lo.y..hi.y to -hi.y..-lo.y. The
  // pixel height keeps the proportions: a box of 200 by 100 is 800 by 400.
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.6g %.6g %.6g %.6g\" width=\"800\" height=\"%d\">\n",
                lo.x, -hi.y, w, h, static_cast<int>(800.0 * h / w));
  out += buf;
  // Flip y so that it points up, as in the diagram's plane.
  out += "<rect x=\"" + std::to_string(lo.x) + "\" y=\"" + std::to_string(-hi.y) + "\" width=\"" + std::to_string(w) +
         "\" height=\"" + std::to_string(h) + "\" fill=\"white\"/>\n<g transform=\"scale(1,-1)\">\n";
  std::snprintf(buf, sizeof buf, "<g stroke=\"#0090c0\" stroke-width=\"%.6g\">\n", dot * 0.4);
  out += buf;
  for (const DiagramEdge& e : edges_) {
    if (e.a < 0 || e.b < 0) continue;
    const DiagramVertex &a = vertices_[static_cast<std::size_t>(e.a)], &b = vertices_[static_cast<std::size_t>(e.b)];
    std::snprintf(buf, sizeof buf, "<line x1=\"%.7g\" y1=\"%.7g\" x2=\"%.7g\" y2=\"%.7g\"/>\n", a.x, a.y, b.x, b.y);
    out += buf;
  }
  out += "</g>\n<g fill=\"#c03000\">\n";
  for (const glm::vec2& s : sites_) {
    std::snprintf(buf, sizeof buf, "<circle cx=\"%.7g\" cy=\"%.7g\" r=\"%.4g\"/>\n", s.x, s.y, dot);
    out += buf;
  }
  out += "</g>\n<g fill=\"#004060\">\n";
  for (const DiagramVertex& v : vertices_) {
    // Vertices outside the box get no dot, though their edges are drawn above, since part of such
    // a line may cross the view.
    if (v.far || v.x < lo.x || v.x > hi.x || v.y < lo.y || v.y > hi.y) continue;
    std::snprintf(buf, sizeof buf, "<circle cx=\"%.7g\" cy=\"%.7g\" r=\"%.4g\"/>\n", v.x, v.y, dot * 0.5);
    out += buf;
  }
  out += "</g>\n</g>\n</svg>\n";
  return out;
}

}  // namespace voronoi
