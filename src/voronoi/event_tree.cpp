/*
 * Keeps the beach line of a sweep as a binary tree whose leaves are the arcs from left to right
 * and whose inner nodes are the breakpoints between them. GetClosest finds the arc above a new
 * site, InsertNewSiteEvent splits that arc, and RemoveNode takes out an arc that a circle event
 * ends. The last two also link the half-edges and hand back new circle events, which CheckTriple
 * works out for arcs that have become neighbours. SetFirstSite must come first, since the other
 * steps need a root.
 */
#include "voronoi/event_tree.h"

#include <utility>

#include "voronoi/site_event.h"
#include "voronoi/voronoi_arena.h"

namespace voronoi {

namespace {

// A record from its store, the room of one given back taken first.
template <class T, class... A>
T* Take(std::vector<T*>& given, Pool<T>& store, A&&... args) {
  if (given.empty()) return store.New(std::forward<A>(args)...);
  // The record keeps its address and is assigned a newly built T, so a record may be given back
  // only when nothing still uses it in its former role.
  T* t = given.back();
  given.pop_back();
  *t = T(std::forward<A>(args)...);
  return t;
}

}  // namespace

double EventTree::LeafNode::GetX() const { return listItem_.GetNode()->x(); }
double EventTree::LeafNode::GetY() const { return listItem_.GetNode()->y(); }
double EventTree::BreakpointNode::GetX() const { return breakpoint_.getX(); }
double EventTree::BreakpointNode::GetY() const { return breakpoint_.getY(); }
// The result is not looked at: when the arcs do not meet at l, the breakpoint keeps its former
// position.
void EventTree::BreakpointNode::CalculatePosition(double l) { breakpoint_.CalculateBreakpoint(l); }

// Drops pointers only; the records belong to the arena's stores. The free lists must go too, or
// Take would hand out records of the previous diagram.
void EventTree::Clear() {
  maxY_ = 0.0;
  root_ = nullptr;
  halfEdges_.clear();
  freeLeaves_.clear();
  freeBreakpointNodes_.clear();
  freeProposals_.clear();
}

// A split makes one edge and a circle event one more: at most 3n edges.
void EventTree::Reserve(std::size_t sites) { halfEdges_.reserve(6 * sites); }

void EventTree::SetFirstSite(VectorNode* site) {
  SetRoot(NewLeaf(TreeItem(site)));
  // GetClosest compares later sites with this value exactly, to recognise those on the first
  // site's line.
  maxY_ = site->y();
}

EventTree::LeafNode* EventTree::NewLeaf(const TreeItem& item) { return Take(freeLeaves_, arena_->leaves, item); }

EventTree::BreakpointNode* EventTree::NewBreakpointNode(const Breakpoint& bp) {
  return Take(freeBreakpointNodes_, arena_->breakpointNodes, bp);
}

CircleEvent* EventTree::NewProposal(LeafNode* a, LeafNode* m, LeafNode* b) {
  return Take(freeProposals_, arena_->proposals, a, m, b);
}

void EventTree::SetRoot(TreeNode* node) {
  root_ = node;
  node->SetParent(nullptr);
}

// ---- in-order navigation --------------------------------------------------------------

EventTree::TreeNode* EventTree::GetNext(TreeNode* node) const {
  // The next node is the leftmost one of the right subtree; without a right subtree it is the
  // first ancestor reached from its left side. The last leaf has none and gives null.
  if (TreeNode* r = node->RChild()) {
    while (TreeNode* l = r->LChild()) r = l;
    return r;
  }
  for (TreeNode* n = node; TreeNode* p = n->Parent(); n = p)
    if (p->LChild() == n) return p;
  return nullptr;
}

EventTree::TreeNode* EventTree::GetPrevious(TreeNode* node) const {
  if (TreeNode* l = node->LChild()) {
    while (TreeNode* r = l->RChild()) l = r;
    return l;
  }
  for (TreeNode* n = node; TreeNode* p = n->Parent(); n = p)
    if (p->RChild() == n) return p;
  return nullptr;
}

EventTree::LeafNode* EventTree::GetNextLeaf(TreeNode* node) const {
  for (TreeNode* n = GetNext(node); n; n = GetNext(n))
    if (n->IsLeaf()) return static_cast<LeafNode*>(n);
  return nullptr;
}

EventTree::LeafNode* EventTree::GetPreviousLeaf(TreeNode* node) const {
  for (TreeNode* n = GetPrevious(node); n; n = GetPrevious(n))
    if (n->IsLeaf()) return static_cast<LeafNode*>(n);
  return nullptr;
}

EventTree::LeafNode* EventTree::FirstLeaf() const {
  if (!root_) return nullptr;
  TreeNode* n = root_;
  while (TreeNode* l = n->LChild()) n = l;
  // A breakpoint node has both children, so the node where the left links end is a leaf.
  return static_cast<LeafNode*>(n);
}

// ---- the diagram's records ------------------------------------------------------------

void EventTree::NewPair(HalfEdge*& a, HalfEdge*& b, VectorNode* faceA, VectorNode* faceB) {
  a = arena_->halfEdges.New(faceA);
  b = arena_->halfEdges.New(faceB);
  a->SetTwin(b);
  b->SetTwin(a);
  // Twins are stored side by side, at an even index and the odd one after it.
  halfEdges_.push_back(a);
  halfEdges_.push_back(b);
}

void EventTree::InsertAfter(HalfEdge* h, HalfEdge* x) {
  // The old successor is read before SetNext overwrites it: h, n becomes h, x, n. When h was the
  // last, x becomes the last.
  HalfEdge* n = h->Next();
  h->SetNext(x);
  x->SetPrevious(h);
  if (n) {
    n->SetPrevious(x);
    x->SetNext(n);
  }
}

// ---- finding the arc above a site -----------------------------------------------------

EventTree::LeafNode* EventTree::GetClosest(std::vector<CircleEvent*>& vertices, float openEdgeLength, TreeNode* start,
                                           const SiteEvent& site) {
  VectorNode* s = site.V();
  if (static_cast<double>(s->y()) == maxY_) {
    // A site on the first site's line: the line's sites come in order of x,
    // so each is the new right end of the beach line.
    LeafNode* leaf = NewLeaf(TreeItem(s));
    TreeItem* item = leaf->GetListItem();
    // After the first site alone the root is itself a leaf; otherwise the right links lead to the
    // last arc.
    LeafNode* b = root_->LChild() ? nullptr : static_cast<LeafNode*>(root_);
    if (!b) {
      TreeNode* n = root_;
      while (TreeNode* r = n->RChild()) n = r;
      b = static_cast<LeafNode*>(n);
    }
    VectorNode* last = b->GetListItem()->GetNode();
    HalfEdge *he1, *he2;
    NewPair(he1, he2, last, s);
    if (HalfEdge* h = last->halfEdge()) {
      while (h->Next()) h = h->Next();
      h->SetNext(he1);
    } else {
      last->set_halfEdge(he1);
    }
    b->GetListItem()->SetHalfEdge(he1);
    // Both arcs hold the same half-edge of the pair. Later steps choose it or its twin by
    // comparing GetFace with the arc's site.
    item->SetHalfEdge(he1);
    s->set_halfEdge(he2);
    BreakpointNode* bn = NewBreakpointNode(Breakpoint(b->GetListItem(), item));
    Breakpoint* bp = bn->GetBreakpoint();
    b->SetBreakpointNode(bn);
    if (b == root_) {
      b->SetParent(bn);
      root_ = bn;
    } else {
      TreeNode* p = b->Parent();
      p->SetRChild(bn);
      bn->SetParent(p);
    }
    bn->SetLChild(b);
    b->SetParent(bn);
    bn->SetRChild(leaf);
    leaf->SetParent(bn);
    // Sites of equal height have a vertical edge midway between them: x = 2 and x = 6 give 4. Its
    // upper end is open, so a bare vertex is put openEdgeLength above the sites.
    bp->setX((s->x() + b->GetX()) * 0.5);
    bp->setY(static_cast<double>(s->y()) + openEdgeLength);
    CircleEvent* v = arena_->circles.New(bp->getX(), bp->getY());
    he1->SetTarget(v);
    v->set_halfEdge(he1);
    vertices.push_back(v);
    // The new leaf is already in the tree, so there is no arc to split.
    return nullptr;
  }
  // The breakpoints as they stand when the line reaches the site; a site
  // below one exactly takes the arc on its right.
  TreeNode* n = start;
  for (;;) {
    n->CalculatePosition(s->y());
    TreeNode* next = s->x() < n->GetX() ? n->LChild() : n->RChild();
    // At a leaf both child links are null, whichever side the comparison picks, so the descent
    // ends there. Only the breakpoints on the path are brought up to date.
    if (!next) return static_cast<LeafNode*>(n);
    n = next;
  }
}

// ---- splitting an arc -----------------------------------------------------------------

EventTree::Proposed EventTree::InsertNewSiteEvent(LeafNode* leaf, VectorNode* nw) {
  // Arc A becomes A, B, A: leaf stays as the left part, newLeaf is the new site's arc, and
  // rightLeaf is a second arc of the old site. They hang as nodeL(leaf, nodeR(newLeaf,
  // rightLeaf)).
  Proposed result;
  VectorNode* old = leaf->GetListItem()->GetNode();
  LeafNode* newLeaf = NewLeaf(TreeItem(nw));
  TreeItem* item = newLeaf->GetListItem();
  HalfEdge *he1, *he2;
  NewPair(he1, he2, old, nw);
  if (!old->halfEdge()) old->set_halfEdge(he1);
  nw->set_halfEdge(he2);
  // Saved before it is overwritten, because this edge now belongs to the right part of the split
  // arc.
  HalfEdge* oldHE = leaf->GetListItem()->GetHalfEdge();
  leaf->GetListItem()->SetHalfEdge(he1);
  item->SetHalfEdge(he1);
  LeafNode* prev = GetPreviousLeaf(leaf);
  // Must be looked up before the relinking, after which the leaf following this one would be
  // newLeaf.
  LeafNode* next = GetNextLeaf(leaf);
  LeafNode* rightLeaf = NewLeaf(*leaf->GetListItem());
  TreeItem* copy = rightLeaf->GetListItem();
  BreakpointNode* nodeL = NewBreakpointNode(Breakpoint(leaf->GetListItem(), item));
  BreakpointNode* nodeR = NewBreakpointNode(Breakpoint(item, copy));
  Breakpoint* bpL = nodeL->GetBreakpoint();
  Breakpoint* bpR = nodeR->GetBreakpoint();
  bpL->CalculateBreakpoint(nw->y() - 1.0f);
  bpR->CalculateBreakpoint(nw->y() - 1.0f);
  leaf->SetBreakpointNode(nodeL);
  newLeaf->SetBreakpointNode(nodeR);
  if (TreeNode* p = leaf->Parent()) {
    if (p->LChild() == leaf) p->SetLChild(nodeL);
    else p->SetRChild(nodeL);
    nodeL->SetParent(p);
  } else {
    SetRoot(nodeL);
  }
  nodeL->SetLChild(leaf);
  leaf->SetParent(nodeL);
  nodeL->SetRChild(nodeR);
  nodeR->SetParent(nodeL);
  nodeR->SetLChild(newLeaf);
  newLeaf->SetParent(nodeR);
  nodeR->SetRChild(rightLeaf);
  rightLeaf->SetParent(nodeR);
  if (oldHE) {
    copy->SetHalfEdge(oldHE);
    // he1 runs along the old site's face, so it is chained to whichever half of the old edge has
    // that face.
    HalfEdge* h = oldHE->GetFace() == old ? oldHE : oldHE->Twin();
    InsertAfter(h, he1);
  }
  // The triple leaf, newLeaf, rightLeaf is not tested, as its outer arcs share one site and have
  // no circle.
  if (prev) CheckTriple(prev, leaf, newLeaf, prev->GetBreakpointNode(), Breakpoint(prev->GetListItem(), leaf->GetListItem()), bpL, result);
  if (!next) {
    copy->SetHalfEdge(he1);
    return result;
  }
  // The node after rightLeaf in order is its breakpoint with next. That breakpoint still refers to
  // leaf's item, so CheckTriple gets a fresh one built on the copy.
  auto* after = static_cast<BreakpointNode*>(GetNext(rightLeaf));
  rightLeaf->SetBreakpointNode(after);
  CheckTriple(newLeaf, rightLeaf, next, after, Breakpoint(copy, next->GetListItem()), bpR, result);
  return result;
}

// ---- removing an arc ------------------------------------------------------------------

EventTree::Proposed EventTree::RemoveNode(CircleEvent* event, LeafNode* left, LeafNode* center, LeafNode* right) {
  Proposed result;
  VectorNode* ls = left->GetListItem()->GetNode();
  VectorNode* rs = right->GetListItem()->GetNode();
  HalfEdge *he1, *he2;
  NewPair(he1, he2, ls, rs);
  he1->SetTarget(event);
  BreakpointNode* n = left->GetBreakpointNode();
  // Of the two breakpoints beside the vanishing arc, the one that is its parent goes with it. If
  // that is the left one, the right one survives and becomes left's breakpoint node.
  if (n == center->Parent()) {
    n = center->GetBreakpointNode();
    left->SetBreakpointNode(n);
  }
  n->SetBreakpoint(Breakpoint(left->GetListItem(), right->GetListItem()));
  Breakpoint* bp = n->GetBreakpoint();
  // The old half-edges must be read before left takes he1 below. Right keeps its own, which
  // belongs to the breakpoint on its other side.
  if (HalfEdge* h = left->GetListItem()->GetHalfEdge()) InsertAfter(h->GetFace() == ls ? h : h->Twin(), he1);
  if (HalfEdge* h = right->GetListItem()->GetHalfEdge()) InsertAfter(h->GetFace() == rs ? h : h->Twin(), he2);
  left->GetListItem()->SetHalfEdge(he1);
  TreeNode* parent = center->Parent();
  // The sibling, a leaf or a whole subtree, moves up into the parent's place, so every inner node
  // keeps two children.
  TreeNode* other = parent->LChild() == center ? parent->RChild() : parent->LChild();
  if (TreeNode* g = parent->Parent()) {
    if (g->LChild() == parent) g->SetLChild(other);
    else g->SetRChild(other);
    other->SetParent(g);
    center->SetParent(nullptr);
  } else {
    root_ = other;
    other->SetParent(nullptr);
  }
  // The vanished arc's nodes serve the next arcs.
  freeLeaves_.push_back(center);
  freeBreakpointNodes_.push_back(static_cast<BreakpointNode*>(parent));
  // With arcs P, A, B, C, N and B gone, the new triples are A, C, N and P, A, C. At either end of
  // the beach line the missing neighbour means no triple.
  if (LeafNode* next = GetNextLeaf(right))
    CheckTriple(left, right, next, right->GetBreakpointNode(), Breakpoint(right->GetListItem(), next->GetListItem()), bp,
                result);
  if (LeafNode* prev = GetPreviousLeaf(left))
    CheckTriple(prev, left, right, prev->GetBreakpointNode(), Breakpoint(prev->GetListItem(), left->GetListItem()), bp,
                result);
  return result;
}

void EventTree::CheckTriple(LeafNode* a, LeafNode* m, LeafNode* b, BreakpointNode* node, const Breakpoint& fresh,
                            Breakpoint* other, Proposed& out) {
  // The constructor has already computed the circle; the call is repeated for its result, which
  // tells whether there is one.
  CircleEvent* e = NewProposal(a, m, b);
  const bool ok = e->CalculateCircle();
  // Done whether or not a circle exists, because the arcs beside this node have changed in either
  // case.
  node->SetBreakpoint(fresh);
  const double l = e->GetDistanceToLine();
  node->GetBreakpoint()->CalculateBreakpoint(l);
  other->CalculateBreakpoint(l);
  // Convergence also holds for three sites on one line, so ok has to rule those out.
  if (ok && CircleEvent::DoBreakpointsConverge(*e)) {
    m->SetDisappearEvent(e);
    out.Add(e);
  } else {
    Release(e);
  }
}

}  // namespace voronoi
