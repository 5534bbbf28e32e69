#pragma once
// The sweep line reaching a site: the site's arc joins the beach line.
#include "voronoi/i_event.h"
#include "voronoi/vector_node.h"

namespace voronoi {

class SiteEvent final : public IEvent {
 public:
  SiteEvent() = default;
  explicit SiteEvent(VectorNode* node) : node_(node) {}
  VectorNode* V() const { return node_; }
  double X() const override { return node_->x(); }
  double Y() const override { return node_->y(); }
  double GetDistanceToLine() const override { return node_->y(); }

 private:
  VectorNode* node_ = nullptr;
};

}  // namespace voronoi
