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
  const std::size_t n = nodes_.size();
  duplicate_.assign(n, false);
  byPosition_.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    const VectorNode* s = nodes_[i].get();
    if (s && std::isfinite(s->x()) && std::isfinite(s->y())) byPosition_.push_back(i);
    else duplicate_[i] = true;  // no position to place
  }
  std::sort(byPosition_.begin(), byPosition_.end(), [this](std::uint32_t a, std::uint32_t b) {
    const glm::vec2 &p = nodes_[a]->point(), &q = nodes_[b]->point();
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return a < b;
  });
  for (std::size_t k = 1; k < byPosition_.size(); ++k)
    if (nodes_[byPosition_[k]]->point() == nodes_[byPosition_[k - 1]]->point()) duplicate_[byPosition_[k]] = true;
}

void VoronoiGenerator::Enqueue(SiteEvent* site, CircleEvent* circle) {
  Queued q;
  q.key = site ? FloatPair(*site) : FloatPair(*circle);
  q.order = order_++;
  q.site = site;
  q.circle = circle;
  eventQueue_.push_back(q);
  std::push_heap(eventQueue_.begin(), eventQueue_.end(), [](const Queued& a, const Queued& b) { return Later(a, b); });
}

void VoronoiGenerator::Enqueue(const EventTree::Proposed& proposed) {
  for (int i = 0; i < proposed.count; ++i) Enqueue(nullptr, proposed.events[i]);
}

void VoronoiGenerator::Drop(EventTree::LeafNode* leaf) {
  if (CircleEvent* e = leaf->GetDisappearEvent()) {
    e->set_dropped(true);
    leaf->SetDisappearEvent(nullptr);
  }
}

void VoronoiGenerator::CreateDiagram() {
  arena_.Clear();
  eventTree_.Clear();
  circleEvents_.clear();
  eventQueue_.clear();
  order_ = 0;
  for (auto& s : nodes_)
    if (s) s->set_halfEdge(nullptr);
  CollectUniqueNodes();
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (!duplicate_[i]) Enqueue(arena_.sites.New(nodes_[i].get()), nullptr);
  const auto later = [](const Queued& a, const Queued& b) { return Later(a, b); };
  while (!eventQueue_.empty()) {
    std::pop_heap(eventQueue_.begin(), eventQueue_.end(), later);
    const Queued q = eventQueue_.back();
    eventQueue_.pop_back();
    if (q.site) {
      if (!eventTree_.GetRoot()) {
        eventTree_.SetRoot(arena_.leaves.New(arena_.items.New(q.site->V())));
        eventTree_.setMaxY(q.site->Y());
      } else {
        HandleSiteEvent(q.site);
      }
    } else if (!q.circle->dropped()) {
      HandleCircleEvent(q.circle);
      circleEvents_.push_back(q.circle);
    }
  }
  FinishOpenEdges();
}

void VoronoiGenerator::HandleSiteEvent(SiteEvent* e) {
  EventTree::LeafNode* n = eventTree_.GetClosest(circleEvents_, openEdgeLength_, eventTree_.GetRoot(), *e);
  if (!n) return;  // joined the top line
  Drop(n);  // the arc is split: its circle event is void
  Enqueue(eventTree_.InsertNewSiteEvent(n, arena_.items.New(e->V())));
}

void VoronoiGenerator::HandleCircleEvent(CircleEvent* e) {
  TreeItem* left = e->L();
  TreeItem* center = e->C();
  TreeItem* right = e->R();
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
  for (CircleEvent* v : circleEvents_) {
    if (!v->bare() || !v->halfEdge() || !v->halfEdge()->Twin()) continue;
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
