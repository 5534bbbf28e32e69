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
  // without counting every root before it), the whole way to the graphic.
  int n = 0;
  for (const Transform* t = g.transform(); t; t = t->parent()) ++n;
  k.depth = n + 1;
  k.path.resize(static_cast<std::size_t>(k.depth));
  const Transform* t = g.transform();
  for (std::size_t i = static_cast<std::size_t>(n); t->parent(); t = t->parent(), --i)
    k.path[i] = t->GetSiblingIndex();
  k.path[0] = static_cast<std::int64_t>(t->gameObject()->creationSlot());
  k.path[1] = t->gameObject()->GetInstanceID();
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
