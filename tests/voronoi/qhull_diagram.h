#pragma once
// Qhull's Voronoi diagram of a VoronoiDiagram's sites (Debian's libqhull_r,
// "qhull v Qbb": the centres of the lower Delaunay facets, an edge for each
// pair of neighbouring facets) and the comparison of the two, vertex by
// vertex and edge by edge. The Qhull comparison test and bench_voronoi both
// check the generator with it.
#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "voronoi/voronoi_diagram.h"

namespace voronoi_qhull {

// A vertex's sites as one sortable number: three site numbers below 2^21.
using TripleKey = std::uint64_t;
inline constexpr int kSiteBits = 21;
inline TripleKey Key(int a, int b, int c) {
  return (static_cast<TripleKey>(a) << (2 * kSiteBits)) | (static_cast<TripleKey>(b) << kSiteBits) |
         static_cast<TripleKey>(c);
}
// An edge's two sites, the smaller first, as one sortable number.
inline std::uint64_t PairKey(int a, int b) {
  return static_cast<std::uint64_t>(std::min(a, b)) << 32 | static_cast<std::uint32_t>(std::max(a, b));
}

struct Vertex {
  TripleKey key = 0;
  double x = 0.0, y = 0.0;
  bool operator<(const Vertex& o) const { return key < o.key; }
};

// An edge between two sites: the Voronoi vertices at its ends (one when the
// other end is open, beyond the hull).
struct Edge {
  std::uint64_t sites = 0;
  int ends = 0;
  double x[2] = {0.0, 0.0}, y[2] = {0.0, 0.0};
  bool operator<(const Edge& o) const { return sites < o.sites; }
};

// Qhull's Voronoi vertices, one a lower Delaunay facet, with the facet's
// sites. A facet of three sites goes into `triples` (sorted by its sites);
// a facet of more, where they are cocircular, into `wider` under its sorted
// sites. Its edges: each pair of a lower facet and a neighbour, sharing two
// sites, sorted by those sites.
struct Diagram {
  std::vector<Vertex> triples;
  std::map<std::vector<int>, Vertex> wider;
  std::vector<Edge> edges;
  bool ok = false;
  std::size_t size() const { return triples.size() + wider.size(); }
};

inline Diagram Read(const std::vector<glm::vec2>& sites) {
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
  Diagram out;
  if (qh_new_qhull(qh, 2, static_cast<int>(sites.size()), points.data(), False, flags, nullptr, stderr) == 0) {
    out.ok = true;
    qh_setvoronoi_all(qh);
    out.triples.reserve(static_cast<std::size_t>(qh->num_facets));
    out.edges.reserve(static_cast<std::size_t>(qh->num_facets) * 3 / 2 + 16);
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
      // Each edge once: from its lower facet with the smaller id, or from
      // its one lower facet.
      facetT *neighbor, **neighborp;
      FOREACHneighbor_(facet) {
        if (!neighbor->upperdelaunay && neighbor->id < facet->id) continue;
        setT* common = qh_vertexintersect_new(qh, facet->vertices, neighbor->vertices);
        if (qh_setsize(qh, common) == 2) {
          Edge e;
          e.sites = PairKey(qh_pointid(qh, static_cast<vertexT*>(SETfirst_(common))->point),
                            qh_pointid(qh, static_cast<vertexT*>(SETsecond_(common))->point));
          e.x[0] = facet->center[0];
          e.y[0] = facet->center[1];
          e.ends = 1;
          if (!neighbor->upperdelaunay) {
            e.x[1] = neighbor->center[0];
            e.y[1] = neighbor->center[1];
            e.ends = 2;
          }
          out.edges.push_back(e);
        }
        qh_setfree(qh, &common);
      }
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);
  std::sort(out.triples.begin(), out.triples.end());
  std::sort(out.edges.begin(), out.edges.end());
  return out;
}

struct Comparison {
  bool qhullRan = false;
  std::size_t ours = 0, theirs = 0;
  std::size_t unmatchedOurs = 0, unmatchedTheirs = 0, misplaced = 0;
  std::size_t edges = 0, theirEdges = 0;
  std::size_t missingEdges = 0, extraEdges = 0, misplacedEdges = 0;
  std::string firstProblem;
  bool Agree() const {
    return qhullRan && theirs > 0 && unmatchedOurs == 0 && unmatchedTheirs == 0 && misplaced == 0 &&
           missingEdges == 0 && extraEdges == 0 && misplacedEdges == 0;
  }
};

inline std::string Point(double x, double y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.9g, %.9g)", x, y);
  return buf;
}

// Each of our real vertices against Qhull's vertex of the same sites, each
// at its place: a vertex of ours that stands for k cocircular sites matches
// the facet Qhull gives those sites, or the facets of three of them that it
// gives instead. Then each of our edges against Qhull's edge of the same two
// sites: the same real ends, at their places (a far end of ours is Qhull's
// open one). Both sides are sorted by their sites and walked together; a
// facet matches one vertex (the first of ours when two claim it).
inline Comparison Compare(const voronoi::VoronoiDiagram& d) {
  Comparison c;
  if (d.sites().size() >= std::size_t{1} << kSiteBits) {
    c.firstProblem = "site numbers too large for a key";
    return c;
  }
  const Diagram theirs = Read(d.sites());
  c.qhullRan = theirs.ok;
  c.theirs = theirs.size();
  const auto& vertices = d.vertices();
  auto note = [&c](const std::string& problem) {
    if (c.firstProblem.empty()) c.firstProblem = problem;
  };
  // Within the rounding of a centre worked out in double from float sites.
  auto near = [&](std::size_t ours, double x, double y) {
    const voronoi::DiagramVertex& a = vertices[ours];
    const double scale = a.r + std::max(std::abs(a.x), std::abs(a.y));
    return std::hypot(a.x - x, a.y - y) <= 1e-7 * scale;
  };
  auto place = [&](std::size_t ours, const Vertex& qhull) {
    if (near(ours, qhull.x, qhull.y)) return;
    ++c.misplaced;
    note("vertex " + Point(vertices[ours].x, vertices[ours].y) + " where Qhull has " + Point(qhull.x, qhull.y));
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
    const voronoi::DiagramVertex& v = vertices[i];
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
    std::string sites;
    for (int site : vertices[i].sites) sites += (sites.empty() ? "" : ", ") + std::to_string(site);
    note("vertex " + Point(vertices[i].x, vertices[i].y) + " of sites " + sites + " is not Qhull's");
  }
  c.unmatchedTheirs = theirs.size() - matched - widerUsed.size();
  if (c.unmatchedTheirs > 0) note(std::to_string(c.unmatchedTheirs) + " of Qhull's vertices are missing");

  // The edges, by their sites.
  struct OurEdge {
    std::uint64_t sites;
    int a, b;
    bool operator<(const OurEdge& o) const { return sites < o.sites; }
  };
  std::vector<OurEdge> ours;
  ours.reserve(d.edges().size());
  for (const voronoi::DiagramEdge& e : d.edges()) ours.push_back({PairKey(e.siteA, e.siteB), e.a, e.b});
  std::sort(ours.begin(), ours.end());
  c.edges = ours.size();
  c.theirEdges = theirs.edges.size();
  const auto pairText = [](std::uint64_t key) {
    return std::to_string(key >> 32) + " and " + std::to_string(key & 0xffffffffu);
  };
  std::size_t q = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    const OurEdge& e = ours[k];
    while (q < theirs.edges.size() && theirs.edges[q].sites < e.sites) {
      ++c.missingEdges;
      note("the edge of sites " + pairText(theirs.edges[q].sites) + " is missing");
      ++q;
    }
    if (q == theirs.edges.size() || theirs.edges[q].sites != e.sites || (k > 0 && ours[k - 1].sites == e.sites)) {
      ++c.extraEdges;
      note("the edge of sites " + pairText(e.sites) + " is not Qhull's");
      continue;
    }
    const Edge& their = theirs.edges[q++];
    std::size_t real[2];
    int n = 0;
    for (int end : {e.a, e.b})
      if (end >= 0 && !vertices[static_cast<std::size_t>(end)].far) real[n++] = static_cast<std::size_t>(end);
    const bool same = n == their.ends &&
                      (n == 1   ? near(real[0], their.x[0], their.y[0])
                                : (near(real[0], their.x[0], their.y[0]) && near(real[1], their.x[1], their.y[1])) ||
                                      (near(real[0], their.x[1], their.y[1]) && near(real[1], their.x[0], their.y[0])));
    if (!same) {
      ++c.misplacedEdges;
      note("the edge of sites " + pairText(e.sites) + " has " + std::to_string(n) + " real ends, Qhull's " +
           std::to_string(their.ends) + ", or not at Qhull's places");
    }
  }
  for (; q < theirs.edges.size(); ++q) {
    ++c.missingEdges;
    note("the edge of sites " + pairText(theirs.edges[q].sites) + " is missing");
  }
  return c;
}

}  // namespace voronoi_qhull
