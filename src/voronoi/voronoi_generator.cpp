#include "voronoi/voronoi_generator.h"

#include <algorithm>
#include <cmath>

namespace voronoi {

namespace {

// Heap order: whether a leaves after b.
bool Later(const auto& a, const auto& b) {
  const int c = FloatComparer::Compare(a.key, b.key);
  return c != 0 ? c > 0 : a.order > b.order;
}

}  // namespace

VoronoiGenerator::VoronoiGenerator(NodeList& nodes) : nodes_(nodes) {}

void VoronoiGenerator::SetOpenEdgeLength(float length) {
  if (std::isfinite(length)) openEdgeLength_ = std::abs(length);
}

void VoronoiGenerator::CollectUniqueNodes() {
  // One pass over the caller's sites, then a sort of small flat records:
  // the sort never reaches back into the sites themselves.
  sweep_.clear();
  const std::size_t n = nodes_.size();
  for (std::uint32_t i = 0; i < n; ++i) {
    VectorNode* s = nodes_[i].get();
    if (!s) continue;
    s->set_halfEdge(nullptr);
    if (std::isfinite(s->x()) && std::isfinite(s->y())) sweep_.push_back({s->x(), s->y(), i, s});  // else no position to place
  }
  std::sort(sweep_.begin(), sweep_.end(), [](const SweepSite& a, const SweepSite& b) {
    if (a.y != b.y) return a.y > b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.index < b.index;
  });
  // Coincident sites are one: the first of the list keeps the face.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < sweep_.size(); ++k)
    if (kept == 0 || sweep_[k].x != sweep_[kept - 1].x || sweep_[k].y != sweep_[kept - 1].y) sweep_[kept++] = sweep_[k];
  sweep_.resize(kept);
}

void VoronoiGenerator::Enqueue(CircleEvent* circle) {
  eventQueue_.push_back({FloatPair(*circle), order_++, circle, circle->GetCenterLeafNode()});
  std::push_heap(eventQueue_.begin(), eventQueue_.end(), [](const Queued& a, const Queued& b) { return Later(a, b); });
}

void VoronoiGenerator::Enqueue(const EventTree::Proposed& proposed) {
  for (int i = 0; i < proposed.count; ++i) Enqueue(proposed.events[i]);
}

void VoronoiGenerator::Drop(EventTree::LeafNode* leaf) { leaf->SetDisappearEvent(nullptr); }

void VoronoiGenerator::CreateDiagram() {
  arena_.Clear();
  eventTree_.Clear();
  circleEvents_.clear();
  topLine_.clear();
  eventQueue_.clear();
  order_ = 0;
  CollectUniqueNodes();
  eventTree_.Reserve(sweep_.size());
  circleEvents_.reserve(3 * sweep_.size());
  const auto later = [](const Queued& a, const Queued& b) { return Later(a, b); };
  // The next site leaves before a circle event of an equal key: the sites
  // were all queued before any circle event.
  std::size_t next = 0;
  while (next < sweep_.size() || !eventQueue_.empty()) {
    if (next < sweep_.size() &&
        (eventQueue_.empty() ||
         FloatComparer::Compare(FloatPair(sweep_[next].x, sweep_[next].y), eventQueue_.front().key) <= 0)) {
      const SiteEvent site(sweep_[next++].node);
      if (!eventTree_.GetRoot()) eventTree_.SetFirstSite(site.V());
      else HandleSiteEvent(site);
      continue;
    }
    std::pop_heap(eventQueue_.begin(), eventQueue_.end(), later);
    const Queued q = eventQueue_.back();
    eventQueue_.pop_back();
    // Still the arc's own event: its arcs have not changed since it was
    // made. The vertex is a record of the diagram's own, the event's room
    // is taken again.
    if (q.leaf->GetDisappearEvent() == q.circle) {
      CircleEvent* vertex = arena_.circles.New(*q.circle);
      HandleCircleEvent(vertex);
      circleEvents_.push_back(vertex);
    }
    eventTree_.Release(q.circle);
  }
  FinishOpenEdges();
}

void VoronoiGenerator::HandleSiteEvent(const SiteEvent& e) {
  EventTree::LeafNode* n = eventTree_.GetClosest(circleEvents_, openEdgeLength_, eventTree_.GetRoot(), e);
  if (!n) {  // joined the top line
    topLine_.push_back(circleEvents_.back());
    return;
  }
  Drop(n);  // the arc is split: its circle event is void
  Enqueue(eventTree_.InsertNewSiteEvent(n, e.V()));
}

void VoronoiGenerator::HandleCircleEvent(CircleEvent* e) {
  const TreeItem* left = e->L();
  const TreeItem* center = e->C();
  const TreeItem* right = e->R();
  // The half-edges the arcs had when the event was made: the centre's halves
  // of the two edges that meet here.
  HalfEdge* z = left->GetHalfEdge();
  if (z && z->GetFace() == left->GetNode()) z = z->Twin();
  HalfEdge* w = center->GetHalfEdge();
  if (w && w->GetFace() == right->GetNode()) w = w->Twin();
  if (w) w->Twin()->SetTarget(e);
  if (z) z->SetTarget(e);
  e->set_halfEdge(w);
  EventTree::LeafNode* centerLeaf = e->GetCenterLeafNode();
  EventTree::LeafNode* a = eventTree_.GetPreviousLeaf(centerLeaf);
  EventTree::LeafNode* b = eventTree_.GetNextLeaf(centerLeaf);
  if (!a || !b) return;
  Drop(a);
  Drop(b);
  Enqueue(eventTree_.RemoveNode(e, a, centerLeaf, b));
}

void VoronoiGenerator::FinishOpenEdges() {
  // The far end of the vertical edge between two sites of the top line was
  // placed above them before the sweep knew the edge's lower end; when that
  // vertex lies higher still (a site between and below them, the three on a
  // large circle), the far end goes above the vertex, where the edge runs.
  for (CircleEvent* v : topLine_) {
    if (!v->halfEdge() || !v->halfEdge()->Twin()) continue;
    const CircleEvent* low = v->halfEdge()->Twin()->GetTarget();
    if (low && !low->bare() && low->Y() >= v->Y()) v->MoveBare(v->X(), low->Y() + openEdgeLength_);
  }
  for (EventTree::LeafNode* leaf = eventTree_.FirstLeaf(); leaf; leaf = eventTree_.GetNextLeaf(leaf)) {
    EventTree::BreakpointNode* bn = leaf->GetBreakpointNode();
    if (!bn) continue;
    const Breakpoint* bp = bn->GetBreakpoint();
    const VectorNode* p = bp->getLeftListEvent()->GetNode();
    const VectorNode* q = bp->getRightListEvent()->GetNode();
    HalfEdge* he = bp->getLeftListEvent()->GetHalfEdge();
    if (!he) continue;
    HalfEdge* hp = he->GetFace() == p ? he : he->Twin();
    HalfEdge* hq = hp->Twin();
    // The breakpoint of p (left) and q (right) travels along q - p turned a
    // quarter clockwise; q's half-edge runs that way.
    const double dx = static_cast<double>(q->y()) - p->y(), dy = static_cast<double>(p->x()) - q->x();
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0)) continue;
    const CircleEvent* known = hp->GetTarget() && !hp->GetTarget()->bare()   ? hp->GetTarget()
                               : hq->GetTarget() && !hq->GetTarget()->bare() ? hq->GetTarget()
                                                                              : nullptr;
    const double bx = known ? known->X() : (static_cast<double>(p->x()) + q->x()) * 0.5;
    const double by = known ? known->Y() : (static_cast<double>(p->y()) + q->y()) * 0.5;
    const double k = openEdgeLength_ / len;
    CircleEvent* v = arena_.circles.New(bx + dx * k, by + dy * k);
    if (!hq->GetTarget()) hq->SetTarget(v);
    else if (!hp->GetTarget()) hp->SetTarget(v);
    else continue;
    circleEvents_.push_back(v);
  }
}

}  // namespace voronoi
