/*
 * Start records the items' world positions by child index, and Update uses that index to look up
 * each item's depth while it rescales and lowers the item. Reordering children after Start
 * therefore gives them one another's depths.
 */
#include "ui/scroll/bottom_scroll_view_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/transform.h"

namespace ui {

using engine::Vector3;

void BottomScrollViewLayout::Start() {
  started_ = true;
  engine::ScrollRect* sr = scrollRect.get(this);
  if (!sr) return;
  engine::RectTransform* ct = sr->content();
  content.set(ct);
  if (!ct) return;
  for (int i = 0; i < ct->childCount(); ++i) startPositions_.push_back(ct->GetChild(i)->position());
}

void BottomScrollViewLayout::Update() {
  engine::Transform* t = content.get(this);
  engine::Transform* anchor = anchorObject.get(this);
  if (!t || !anchor) return;
  const Vector3 a = anchor->position();
  for (int i = 0; i < t->childCount(); ++i) {
    engine::Transform* item = t->GetChild(i);
    const Vector3 p = item->position();
    // Height is left out because the loop itself rewrites it; counting it would feed each frame's
    // drop into the next distance.
    const float d = std::sqrt((p.x - a.x) * (p.x - a.x) + (p.z - a.z) * (p.z - a.z));
    // A distance of 1 gives 0.75.
    const float s = 1.0f + (0.5f - 1.0f) * std::clamp(d * 0.5f, 0.0f, 1.0f);
    item->SetLocalScale(Vector3(s));
    // A child that came after the first frame keeps its own depth.
    const float z = static_cast<std::size_t>(i) < startPositions_.size() ? startPositions_[static_cast<std::size_t>(i)].z : p.z;
    item->SetPosition(Vector3(p.x, a.y - 0.1f * d, z));
  }
}

}  // namespace ui
