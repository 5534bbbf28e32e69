#pragma once
// The Voronoi diagram of a list of sites by a sweep line, in the manner of
// Fortune's algorithm: a horizontal line moves from larger to smaller y, a
// queue hands out site and circle events in the order the line meets them,
// and the beach line lives in an EventTree. The result is in the records
// of the sites' faces: each site's half-edge starts its face's chain of
// half-edges (linked by Next), every half-edge has its twin and both end
// vertices, and GetAllCircleEvents lists every vertex, real and bare.
//
// Edges still open when the sweep is over end at a bare vertex placed
// `openEdgeLength` beyond their known end (beyond the midpoint of their two
// sites when they have none), along the way their breakpoint travels.
// Coincident sites are one site: the first in the list gets the face, the
// others none. Every build (CreateDiagram or Rebuild) starts afresh from the
// sites' current positions and, once the generator has built as large a
// diagram, allocates nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "voronoi/event_tree.h"
#include "voronoi/float_pair.h"
#include "voronoi/site_event.h"
#include "voronoi/vector_node.h"
#include "voronoi/voronoi_arena.h"

namespace voronoi {

using NodeList = std::vector<std::shared_ptr<VectorNode>>;

class VoronoiGenerator {
 public:
  // Holds the caller's list itself: every build reads the sites' positions
  // from it and sets their half-edges. The sweep runs in CreateDiagram.
  explicit VoronoiGenerator(NodeList& nodes);
  VoronoiGenerator(const VoronoiGenerator&) = delete;
  VoronoiGenerator& operator=(const VoronoiGenerator&) = delete;

  // A whole build: the sweep until the queue is empty, then the open edges closed.
  void CreateDiagram();
  // The same, from the sites' current positions.
  void Rebuild() { CreateDiagram(); }
  // The distance at which open edges end (its absolute value; from the next build on).
  void SetOpenEdgeLength(float length);
  float openEdgeLength() const { return openEdgeLength_; }
  NodeList& GetNodes() { return nodes_; }
  const NodeList& GetNodes() const { return nodes_; }
  // The vertices of the latest build, in the order they arose (one list for
  // the generator's whole life).
  const std::vector<CircleEvent*>& GetAllCircleEvents() const { return circleEvents_; }
  // Every half-edge of the latest build, the two halves of an edge together.
  const std::vector<HalfEdge*>& GetHalfEdges() const { return eventTree_.halfEdges(); }

 private:
  // A distinct site with a position, in the sweep's order: larger y first,
  // then smaller x (coincident sites meet here side by side, the first of
  // the list first).
  struct SweepSite {
    float x = 0.0f, y = 0.0f;
    std::uint32_t index = 0;  // in the caller's list
    VectorNode* node = nullptr;
  };
  // A circle event waiting for the line. The sites come from their sorted
  // list, so the heap holds only the circle events of the beach line as it
  // stands: a few times as many as its arcs, not one per site.
  struct Queued {
    FloatPair key;
    std::uint32_t order = 0;  // equal keys leave in the order they came
    CircleEvent* circle = nullptr;
    // Its middle arc: the event is void once the arc's own event is another
    // (read here, the queue never reaches into the event before its time).
    EventTree::LeafNode* leaf = nullptr;
  };
  void CollectUniqueNodes();
  void Enqueue(CircleEvent* circle);
  void Enqueue(const EventTree::Proposed& proposed);
  static void Drop(EventTree::LeafNode* leaf);
  void HandleSiteEvent(const SiteEvent& e);
  void HandleCircleEvent(CircleEvent* e);
  void FinishOpenEdges();

  NodeList& nodes_;
  std::vector<SweepSite> sweep_;  // the sites' events, in order
  std::vector<Queued> eventQueue_;  // the circle events: a heap, the first on top
  std::vector<CircleEvent*> circleEvents_;
  std::vector<CircleEvent*> topLine_;  // the far ends above the top line's edges
  float openEdgeLength_ = 1000.0f;
  VoronoiArena arena_;
  EventTree eventTree_{arena_};
  std::uint32_t order_ = 0;
};

}  // namespace voronoi
