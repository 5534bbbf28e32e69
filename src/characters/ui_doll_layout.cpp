/*
 * Gives a doll that has no UI rectangle yet a copy of its parent's; a later call for the same doll
 * changes nothing, not even its position.
 */
#include "characters/ui_doll_layout.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace characters {

void FitDollToParentRect(engine::GameObject* doll, const engine::Vector3& anchoredPosition) {
  if (!doll || doll->rectTransform()) return;
  engine::RectTransform* rt = doll->AddComponent<engine::RectTransform>();
  engine::Transform* p = doll->transform()->parent();
  engine::RectTransform* pr = p ? p->gameObject()->rectTransform() : nullptr;
  if (!rt || !pr) return;
  rt->SetAnchorMax(pr->anchorMax());
  rt->SetAnchorMin(pr->anchorMin());
  rt->SetOffsetMax(pr->offsetMax());
  rt->SetOffsetMin(pr->offsetMin());
  rt->SetPivot(pr->pivot());
  rt->SetSizeDelta(pr->sizeDelta());
  // Set last, since the offsets copied above carry the parent's own placement.
  rt->SetAnchoredPosition3D(anchoredPosition);
}

}  // namespace characters
