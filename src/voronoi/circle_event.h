#pragma once
// The sweep line reaching the lowest point of the circle through the sites
// of three neighbouring arcs: the middle arc vanishes and a Voronoi vertex
// arises at the circle's centre. A CircleEvent is also the diagram's vertex
// record (every HalfEdge::GetTarget is one); a bare vertex, made from a
// point, stands at the far end of an edge that no circle event ends. It
// holds its three items by value: the arcs as they were when it was made.
#include "voronoi/event_tree.h"
#include "voronoi/i_event.h"
#include "voronoi/tree_item.h"

namespace voronoi {

class HalfEdge;

class CircleEvent final : public IEvent {
 public:
  CircleEvent() = default;
  // From three neighbouring leaves: keeps copies of their items (the arcs'
  // sites and half-edges as they are now) and computes the circle.
  CircleEvent(EventTree::LeafNode* left, EventTree::LeafNode* center, EventTree::LeafNode* right);
  // A bare vertex at (x, y): radius 0, no arcs.
  CircleEvent(double x, double y) : lowest_(y), x_(x), y_(y) {}
  // From copies of three items; computes the circle.
  CircleEvent(const TreeItem* left, const TreeItem* center, const TreeItem* right);

  // Whether the three sites have a circle (they do unless they lie on one
  // line, which is decided exactly); sets the centre and radius when they do.
  bool CalculateCircle();
  // Whether the breakpoints around the middle arc move towards each other as
  // the line descends: the sites, left to right, turn clockwise (or lie on
  // one line). Decided exactly from the single-precision positions.
  static bool DoBreakpointsConverge(const CircleEvent& e);

  double X() const override { return x_; }
  double Y() const override { return y_; }
  double GetR() const { return r_; }
  // y - r, worked out without the cancellation of two large numbers when
  // the circle is large (its centre far above its sites).
  double GetDistanceToLine() const override { return lowest_; }
  const TreeItem* L() const { return &left_; }
  const TreeItem* C() const { return &center_; }
  const TreeItem* R() const { return &right_; }
  // The middle arc's leaf while the event waits (the tree takes a vanished
  // arc's leaf again); null for a bare vertex or one made from items.
  EventTree::LeafNode* GetCenterLeafNode() const { return centerLeaf_; }
  // A bare vertex (no arcs).
  bool bare() const { return center_.GetNode() == nullptr; }
  // Places a bare vertex anew (the far end of an open edge).
  void MoveBare(double x, double y) {
    x_ = x;
    y_ = y;
    lowest_ = y;
  }

  // One half-edge at this vertex: one that starts here once the event was
  // handled; at the top of a vertical edge the one that ends here.
  HalfEdge* halfEdge() const { return halfEdge_; }
  void set_halfEdge(HalfEdge* h) { halfEdge_ = h; }

 private:
  HalfEdge* halfEdge_ = nullptr;
  double r_ = 0.0;
  double lowest_ = 0.0;
  double x_ = 0.0;
  double y_ = 0.0;
  TreeItem left_, center_, right_;
  EventTree::LeafNode* centerLeaf_ = nullptr;
};

}  // namespace voronoi
