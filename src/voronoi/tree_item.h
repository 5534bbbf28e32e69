#pragma once
// One arc of the beach line: the site whose parabola forms it, and a
// half-edge of the edge that the breakpoint at its right end traces. Several
// items may share a site (the pieces of a split arc).
#include "voronoi/pool.h"

namespace voronoi {

class HalfEdge;
class VectorNode;

class TreeItem {
 public:
  TreeItem() = default;
  explicit TreeItem(VectorNode* node) : node_(node) {}

  VectorNode* GetNode() const { return node_; }
  HalfEdge* GetHalfEdge() const { return halfEdge_; }
  void SetHalfEdge(HalfEdge* h) { halfEdge_ = h; }
  // A new item of the same site and half-edge, from the build's store
  // (later changes to either item's half-edge leave the other alone).
  TreeItem* Copy(Pool<TreeItem>& store) const {
    TreeItem* t = store.New(node_);
    t->halfEdge_ = halfEdge_;
    return t;
  }

 private:
  VectorNode* node_ = nullptr;
  HalfEdge* halfEdge_ = nullptr;
};

}  // namespace voronoi
