#include "engine/ui/draw_order_key.h"

#include <algorithm>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace engine {

void DrawOrderKey::Make(const Graphic& g, const Canvas& canvas, DrawOrderKey& k) {
  const Canvas* root = canvas.rootCanvas();
  k.mode = root->renderMode == RenderMode::ScreenSpaceOverlay ? 2 : root->renderMode == RenderMode::ScreenSpaceCamera ? 1 : 0;
  const Canvas* sorting = canvas.sortingCanvas();
  k.layer = SortingLayer::GetLayerValueFromName(sorting->sortingLayerName);
  k.order = sorting->sortingOrder;
  // Place in the drawing order: sibling indices from the root down (the
  // root's by its creation slot, which orders the roots as their indices do
  // without counting every root before it).
  std::array<std::int64_t, 64> rev{};
  int n = 0;
  const Transform* t = g.transform();
  for (; t && n < 62; t = t->parent())
    rev[n++] = t->parent() ? t->GetSiblingIndex() : static_cast<std::int64_t>(t->gameObject()->creationSlot());
  const Transform* top = g.transform()->root();
  k.depth = n + 1;
  k.path[0] = rev[n - 1];
  k.path[1] = top->gameObject()->GetInstanceID();
  for (int i = 1; i < n; ++i) k.path[i + 1] = rev[n - 1 - i];
}

bool DrawOrderKey::Above(const DrawOrderKey& a, const DrawOrderKey& b) {
  if (a.mode != b.mode) return a.mode > b.mode;
  if (a.layer != b.layer) return a.layer > b.layer;
  if (a.order != b.order) return a.order > b.order;
  const int n = std::min(a.depth, b.depth);
  for (int i = 0; i < n; ++i)
    if (a.path[i] != b.path[i]) return a.path[i] > b.path[i];
  return a.depth > b.depth;  // a child is drawn over its parent
}

}  // namespace engine
