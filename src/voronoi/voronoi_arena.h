#pragma once
// The stores of one diagram build: every record a build makes comes from
// here and lives until the next build begins (VoronoiGenerator clears them
// then), so the records may point at each other freely and a rebuild of a
// like diagram allocates nothing.
#include "voronoi/circle_event.h"
#include "voronoi/event_tree.h"
#include "voronoi/half_edge.h"
#include "voronoi/pool.h"

namespace voronoi {

struct VoronoiArena {
  Pool<HalfEdge> halfEdges;
  Pool<CircleEvent> circles;    // the vertices, in the order they arise
  Pool<CircleEvent> proposals;  // the circle events waiting, taken again once done
  Pool<EventTree::LeafNode> leaves;
  Pool<EventTree::BreakpointNode> breakpointNodes;

  void Clear() {
    halfEdges.Clear();
    circles.Clear();
    proposals.Clear();
    leaves.Clear();
    breakpointNodes.Clear();
  }
};

}  // namespace voronoi
