/*
 * Matches a container's children to an item count, reusing them by index and copying the template
 * where they run short. CheckAndCreateObjs stores the extra value, resizes the rect for a grid,
 * then either grows the list or shows and hides what is there. Item initialisers may call back
 * into the helper or move its children, so both loops compare the refresh counter after each one.
 * UpdateItem repeats one item's initialiser with the extra value last stored.
 */
#include "ui/richtext/prefab_helper.h"

#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {

engine::GridLayoutGroup* PrefabHelper::Grid() {
  // A lost grid is looked up again; an object without one is searched at each call.
  if (engine::GridLayoutGroup* g = cachedGrid_.get()) return g;
  cachedGrid_ = engine::Ref<engine::GridLayoutGroup>(gameObject()->GetComponent<engine::GridLayoutGroup>());
  return cachedGrid_.get();
}

void PrefabHelper::Init(engine::GameObject* item, std::int32_t index) {
  if (!onInitializeItem) return;
  // A copy, as the item's script may replace onInitializeItem while it is running.
  const auto fn = onInitializeItem;
  fn(item, index, extraParam_);
}

void PrefabHelper::CheckAndCreateObjs(std::int32_t count, std::int32_t extra) {
  // If this refresh is number 4 and an item's script starts number 5, the loops below see 5 and
  // stop.
  const std::uint64_t refresh = ++refreshes_;
  extraParam_ = extra;
  if (count > kMaxItems) {
    engine::Debug::LogError("[PrefabHelper] " + gameObject()->name() + ": " + std::to_string(count) +
                            " items asked, more than the " + std::to_string(kMaxItems) +
                            " a container makes; it makes " + std::to_string(kMaxItems));
    count = kMaxItems;
  }
  if (engine::GridLayoutGroup* g = hasGrid ? Grid() : nullptr) {
    if (engine::RectTransform* rt = gameObject()->rectTransform()) {
      engine::Vector2 size = rt->sizeDelta();
      const auto n = static_cast<float>(count);
      // Zero spacing across marks a single column: 5 items of height 40 with spacing 10 need 5 *
      // 50 - 10 = 240. With both spacings non-zero the size stays.
      if (g->spacing.x == 0.0f) size.y = n * (g->cellSize.y + g->spacing.y) - g->spacing.y;
      else if (g->spacing.y == 0.0f) size.x = n * (g->cellSize.x + g->spacing.x) - g->spacing.x;
      rt->SetSizeDelta(size);
    }
  }
  engine::Transform* t = transform();
  const std::int32_t have = t->childCount();
  if (have < count) {
    for (std::int32_t i = 0; i < count; ++i) {
      engine::GameObject* item = nullptr;
      // An item's script may have taken an earlier item out of the
      // container: a child counted at the start that is no longer there is
      // made as a copy.
      if (engine::Transform* child = i < have ? t->GetChild(i) : nullptr) {
        item = child->gameObject();
      } else {
        engine::Transform* p = prefabObj.get(this);
        // A template is needed only once a child is missing.
        if (!p) throw std::runtime_error("PrefabHelper: no template to copy");
        // A copy of the container (or of what holds it) would take every
        // item made so far along, and so double the objects at each item.
        if (t->IsChildOf(p))
          throw std::runtime_error("PrefabHelper: the template holds the container " + gameObject()->name() +
                                   "; no item is copied from it");
        item = engine::Object::Instantiate(p->gameObject());
        item->transform()->SetParent(t, true);
        // Set after the parent, because local values are relative to it.
        item->transform()->SetLocalPosition(engine::Vector3(0.0f));
        item->transform()->SetLocalScale(engine::Vector3(1.0f));
      }
      item->SetActive(true);
      Init(item, i);
      // The item's script refreshed the list: that count stands.
      if (refreshes_ != refresh) return;
    }
    return;
  }
  // The first bound leaves out children added meanwhile, the second guards against children taken
  // away.
  for (std::int32_t i = 0; i < have && i < t->childCount(); ++i) {
    engine::GameObject* item = t->GetChild(i)->gameObject();
    if (i < count) {
      item->SetActive(true);
      Init(item, i);
      if (refreshes_ != refresh) return;
    } else {
      item->SetActive(false);
    }
  }
}

void PrefabHelper::UpdateItem(std::int32_t index) {
  // Hidden children count as items here too.
  if (index < 0 || index >= transform()->childCount()) throw std::out_of_range("PrefabHelper.UpdateItem: no item " + std::to_string(index));
  Init(transform()->GetChild(index)->gameObject(), index);
}

void PrefabHelper::ResetObjPos(std::int32_t count) {
  engine::Transform* t = transform();
  const std::int32_t have = t->childCount();
  // A count past the children is cut short, where UpdateItem throws.
  for (std::int32_t i = 0; i < count && i < have; ++i) {
    engine::Transform* c = t->GetChild(i);
    c->SetLocalPosition(engine::Vector3(0.0f));
    c->SetLocalScale(engine::Vector3(1.0f));
  }
}

}  // namespace ui
