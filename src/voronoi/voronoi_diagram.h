#pragma once
// A finished build read out as plain data: the sites, the vertices (real
// ones with the three sites whose circle they centre, bare ones at the far
// ends of open edges) and the edges (two vertices, the two sites they
// separate). Vertices whose sites lie exactly on one circle are one (the
// build gives them as circle events joined by an edge of no length, which is
// dropped); any other edge is kept, however short. It checks the diagram by
// the distance property and for completeness, and writes it as JSON or as an
// SVG picture.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "voronoi/voronoi_generator.h"

namespace voronoi {

struct DiagramVertex {
  double x = 0.0, y = 0.0;
  double r = 0.0;            // the radius of its circle (0 when far)
  bool far = false;          // a bare vertex at the end of an open edge
  std::vector<int> sites;    // the sites whose circle it centres (empty when far)
};

struct DiagramEdge {
  int a = -1, b = -1;          // vertex indices (-1: the end is open)
  int siteA = -1, siteB = -1;  // the sites on either side
};

class VoronoiDiagram {
 public:
  // Reads the latest build of the generator.
  explicit VoronoiDiagram(const VoronoiGenerator& generator);

  const std::vector<glm::vec2>& sites() const { return sites_; }
  const std::vector<DiagramVertex>& vertices() const { return vertices_; }
  const std::vector<DiagramEdge>& edges() const { return edges_; }
  int realVertexCount() const;
  // Edges with an end that no vertex closes.
  int openEdgeCount() const;

  // Over the real vertices: the largest (max - min) / max of the distances
  // from a vertex to the sites of its circle (0 for a perfect diagram).
  double LargestSpread() const;
  // The number of (vertex, site) pairs in which a site lies closer to a real
  // vertex than that vertex's own sites, beyond rounding.
  int CloserSites() const;

  // Completeness, checked against the sites alone (a build that leaves edges
  // out still passes the vertex checks above, and the count of pairs due
  // never reads the build).
  // The edges whose midpoint is not nearest their two sites, beyond rounding.
  int MisplacedEdges() const;
  // The pairs of neighbouring sites that the edges give, each pair once.
  int NeighbourPairs() const;
  // The pairs that the Delaunay triangulation of the distinct sites joins,
  // 3n - 3 - h with h the sites on the hull's boundary (n - 1 when all lie
  // on one line), less the k - 3 diagonals inside each face of k exactly
  // cocircular sites, whose pairs no edge joins.
  int ExpectedNeighbourPairs() const;
  // No open edge, no misplaced edge, and as many neighbour pairs as expected.
  bool Complete() const;

  // {"sites": [[x, y]...], "vertices": [{"x", "y", "far", "sites"}...],
  //  "edges": [{"vertices": [a, b], "sites": [i, j]}...]}
  nlohmann::json ToJson() const;
  // A picture: the sites, the edges and the vertices inside the sites' box
  // (a margin around it), y up.
  std::string ToSvg() const;

 private:
  std::vector<glm::vec2> sites_;
  std::vector<DiagramVertex> vertices_;
  std::vector<DiagramEdge> edges_;
};

}  // namespace voronoi
