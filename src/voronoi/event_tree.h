#pragma once
// The beach line of the Voronoi sweep as a tree: its leaves are the arcs
// from left to right, its inner nodes the breakpoints between neighbouring
// arcs. The generator asks it for the arc above a new site, has it split
// that arc, and has it remove an arc at a circle event; meanwhile the tree
// builds the diagram: it makes the half-edges in twin pairs, links them
// along the faces' boundaries, keeps each arc's half-edge and proposes the
// circle events of every new triple of neighbouring arcs. It is never
// rebalanced. Its nodes come from the build's stores (VoronoiArena); the
// nodes of vanished arcs are taken again by the next arcs, so that the beach
// line stays in as few cache lines as it has arcs, however long the build.
// A leaf holds its arc's item and a breakpoint node its breakpoint by value.
#include <cstddef>
#include <vector>

#include "voronoi/breakpoint.h"
#include "voronoi/tree_item.h"

namespace voronoi {

class CircleEvent;
class HalfEdge;
class SiteEvent;
class VectorNode;
struct VoronoiArena;

class EventTree {
 public:
  class BreakpointNode;

  class TreeNode {
   public:
    virtual ~TreeNode() = default;
    virtual double GetX() const = 0;
    virtual double GetY() const = 0;
    virtual TreeNode* LChild() const = 0;
    virtual void SetLChild(TreeNode* n) = 0;
    virtual void SetRChild(TreeNode* n) = 0;
    virtual TreeNode* RChild() const = 0;
    virtual TreeNode* Parent() const = 0;
    virtual void SetParent(TreeNode* n) = 0;
    // Places a breakpoint for the sweep line y = l (leaves do nothing).
    virtual void CalculatePosition(double l) = 0;
    // Whether this is an arc (a LeafNode).
    virtual bool IsLeaf() const = 0;
  };

  // An arc.
  class LeafNode final : public TreeNode {
   public:
    LeafNode() = default;
    explicit LeafNode(const TreeItem& item) : listItem_(item) {}
    double GetX() const override;
    double GetY() const override;
    TreeNode* LChild() const override { return nullptr; }
    void SetLChild(TreeNode*) override {}
    void SetRChild(TreeNode*) override {}
    TreeNode* RChild() const override { return nullptr; }
    TreeNode* Parent() const override { return parent_; }
    void SetParent(TreeNode* n) override { parent_ = n; }
    void CalculatePosition(double) override {}
    bool IsLeaf() const override { return true; }

    TreeItem* GetListItem() { return &listItem_; }
    const TreeItem* GetListItem() const { return &listItem_; }
    // The queued circle event in which this arc is the middle one, or null.
    CircleEvent* GetDisappearEvent() const { return disappearEvent_; }
    void SetDisappearEvent(CircleEvent* e) { disappearEvent_ = e; }
    // The breakpoint between this arc and the next (null for the last arc).
    BreakpointNode* GetBreakpointNode() const { return breakpointNode_; }
    void SetBreakpointNode(BreakpointNode* n) { breakpointNode_ = n; }

   private:
    TreeItem listItem_;
    CircleEvent* disappearEvent_ = nullptr;
    TreeNode* parent_ = nullptr;
    BreakpointNode* breakpointNode_ = nullptr;
  };

  // A breakpoint between two neighbouring arcs; it always has two children.
  class BreakpointNode final : public TreeNode {
   public:
    BreakpointNode() = default;
    explicit BreakpointNode(const Breakpoint& bp) : breakpoint_(bp) {}
    double GetX() const override;
    double GetY() const override;
    TreeNode* LChild() const override { return lChild_; }
    void SetLChild(TreeNode* n) override { lChild_ = n; }
    void SetRChild(TreeNode* n) override { rChild_ = n; }
    TreeNode* RChild() const override { return rChild_; }
    TreeNode* Parent() const override { return parent_; }
    void SetParent(TreeNode* n) override { parent_ = n; }
    void CalculatePosition(double l) override;
    bool IsLeaf() const override { return false; }

    Breakpoint* GetBreakpoint() { return &breakpoint_; }
    const Breakpoint* GetBreakpoint() const { return &breakpoint_; }
    void SetBreakpoint(const Breakpoint& bp) { breakpoint_ = bp; }

   private:
    Breakpoint breakpoint_;
    TreeNode* lChild_ = nullptr;
    TreeNode* rChild_ = nullptr;
    TreeNode* parent_ = nullptr;
  };

  // The circle events a change proposes (at most two), for the queue.
  struct Proposed {
    CircleEvent* events[2] = {nullptr, nullptr};
    int count = 0;
    void Add(CircleEvent* e) { events[count++] = e; }
  };

  explicit EventTree(VoronoiArena& arena) : arena_(&arena) {}
  // Empty again for a new build (the half-edge list keeps its room).
  void Clear();
  // Room for the half-edges of a build of n sites.
  void Reserve(std::size_t sites);
  // The leaf of the first site of a build, the root.
  void SetFirstSite(VectorNode* site);

  TreeNode* GetRoot() const { return root_; }
  void SetRoot(TreeNode* node);
  void setMaxY(double y) { maxY_ = y; }
  double maxY() const { return maxY_; }

  // In-order neighbours (null past either end).
  TreeNode* GetNext(TreeNode* node) const;
  TreeNode* GetPrevious(TreeNode* node) const;
  LeafNode* GetNextLeaf(TreeNode* node) const;
  LeafNode* GetPreviousLeaf(TreeNode* node) const;
  LeafNode* FirstLeaf() const;

  // The leaf of the arc above the site; or null when the site lies on the
  // first site's line (the top line), where it is appended at the right end
  // and the top of the new vertical edge gets a bare vertex `openEdgeLength`
  // above the line, appended to `vertices`. A site exactly below a
  // breakpoint gets the arc on the breakpoint's right.
  LeafNode* GetClosest(std::vector<CircleEvent*>& vertices, float openEdgeLength, TreeNode* start, const SiteEvent& site);
  // Splits the leaf's arc by the new arc of `site`.
  Proposed InsertNewSiteEvent(LeafNode* leaf, VectorNode* site);
  // Removes the centre arc at the event's vertex.
  Proposed RemoveNode(CircleEvent* event, LeafNode* left, LeafNode* center, LeafNode* right);

  // Gives back a circle event the queue is done with (handled or void): the
  // next proposals take its room, so the waiting events stay few and close.
  void Release(CircleEvent* proposal) { freeProposals_.push_back(proposal); }

  // Every half-edge made, in the order made, the two halves of a pair together.
  const std::vector<HalfEdge*>& halfEdges() const { return halfEdges_; }

 private:
  // Two new halves of one edge, each the other's twin, on the faces of a and b.
  void NewPair(HalfEdge*& a, HalfEdge*& b, VectorNode* faceA, VectorNode* faceB);
  // Proposes the circle event of leaves a, m, b; installs `fresh` in `node`.
  void CheckTriple(LeafNode* a, LeafNode* m, LeafNode* b, BreakpointNode* node, const Breakpoint& fresh,
                   Breakpoint* other, Proposed& out);
  static void InsertAfter(HalfEdge* h, HalfEdge* x);
  // New records, from those given back first.
  LeafNode* NewLeaf(const TreeItem& item);
  BreakpointNode* NewBreakpointNode(const Breakpoint& bp);
  CircleEvent* NewProposal(LeafNode* a, LeafNode* m, LeafNode* b);

  VoronoiArena* arena_;
  double maxY_ = 0.0;
  TreeNode* root_ = nullptr;
  std::vector<HalfEdge*> halfEdges_;
  std::vector<LeafNode*> freeLeaves_;
  std::vector<BreakpointNode*> freeBreakpointNodes_;
  std::vector<CircleEvent*> freeProposals_;
};

}  // namespace voronoi
