#include "ui/lists/ui_diff_size_warp_content.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "core/game_manager.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/transform.h"
#include "script/lua_helper.h"

namespace ui {

using engine::Vector2;

engine::ScrollRect* UIDiffSizeWarpContent::ScrollRectOf() const {
  if (!scrollRect) scrollRect = engine::Ref<engine::ScrollRect>(gameObject()->GetComponent<engine::ScrollRect>());
  return scrollRect.get();
}

engine::RectTransform* UIDiffSizeWarpContent::ContentOf() const {
  if (!content) {
    if (engine::ScrollRect* sr = ScrollRectOf()) content = engine::Ref<engine::RectTransform>(sr->content());
  }
  return content.get();
}

engine::GameObject* UIDiffSizeWarpContent::Prefab() const {
  engine::Transform* t = itemPrefab.get(this);
  return t ? t->gameObject() : nullptr;
}

// ---- geometry ------------------------------------------------------------------------

Vector2 UIDiffSizeWarpContent::GetSizeAt(std::int32_t position) const {
  if (position >= 0 && position < GetItemCount()) return (*lstData)[static_cast<std::size_t>(position)].itemSize;
  engine::Debug::LogError("Current index is out of range:" + std::to_string(position));
  return Vector2(0.0f);
}

Vector2 UIDiffSizeWarpContent::GetItemPosition(std::int32_t position) const {
  const std::int32_t n = GetItemCount();
  const std::int32_t q = position >= n ? n - 1 : position;
  float sum = 0.0f;
  for (std::int32_t i = 0; i < q; ++i) {
    const Vector2 s = (*lstData)[static_cast<std::size_t>(i)].itemSize;
    sum += layout == Layout::Vertical ? s.y + spacing.y : s.x + spacing.x;
  }
  return layout == Layout::Vertical ? Vector2(0.0f, -sum) : Vector2(sum, 0.0f);
}

Vector2 UIDiffSizeWarpContent::GetContentSize() const {
  float sum = 0.0f;
  for (const ListItemData& r : *lstData)
    sum += layout == Layout::Vertical ? r.itemSize.y + spacing.y : r.itemSize.x + spacing.x;
  return layout == Layout::Vertical ? Vector2(viewSize.x, sum) : Vector2(sum, viewSize.y);
}

std::int32_t UIDiffSizeWarpContent::GetFirstIndex() const {
  const engine::RectTransform* ct = ContentOf();
  const Vector2 a = ct ? ct->anchoredPosition() : Vector2(0.0f);
  const std::int32_t n = GetItemCount();
  std::int32_t k = 0;
  if (layout == Layout::Vertical) {
    // A record leaves the view once the content has moved two spacings past
    // its bottom edge.
    float acc = spacing.y;
    for (; k < n; ++k) {
      acc += (*lstData)[static_cast<std::size_t>(k)].itemSize.y + spacing.y;
      if (acc > a.y) break;
    }
  } else {
    float acc = -spacing.x;
    for (; k < n; ++k) {
      acc += (*lstData)[static_cast<std::size_t>(k)].itemSize.x + spacing.x;
      if (acc > -a.x) break;
    }
  }
  return k < n ? k : 0;
}

std::int32_t UIDiffSizeWarpContent::GetViewCount() const {
  const std::int32_t f = GetFirstIndex();
  const std::int32_t n = GetItemCount();
  const float view = layout == Layout::Vertical ? viewSize.y : viewSize.x;
  std::int32_t c = 0;
  float sum = 0.0f;
  while (f + c < n && sum < view) {
    const Vector2 s = (*lstData)[static_cast<std::size_t>(f + c)].itemSize;
    sum += layout == Layout::Vertical ? s.y + spacing.y : s.x + spacing.x;
    ++c;
  }
  return c + 1;
}

std::int32_t UIDiffSizeWarpContent::GetShowCount() const {
  return std::min(GetViewCount(), GetItemCount() - GetFirstIndex());
}

// ---- items ---------------------------------------------------------------------------

void UIDiffSizeWarpContent::AddItem(std::int32_t index, const Vector2& size, std::int32_t kind) {
  if (!isInited) {
    Init();
    isInited = true;
  }
  ListItemData record;
  record.index = index;
  record.itemSize = size;
  switch (static_cast<LoadType>(kind)) {
    case LoadType::Top:
      lstTopData.push_back(std::move(record));
      return;
    case LoadType::Default:
      lstData->push_back(std::move(record));
      SetItemList(lstData);
      UpdateContentSize();
      return;
    case LoadType::Bottom:
      lstBottomData.push_back(std::move(record));
      return;
  }
}

void UIDiffSizeWarpContent::ClearItems() {
  lstSpareData->clear();
  Init();
  if (engine::RectTransform* ct = ContentOf()) ct->SetSizeDelta(Vector2(ct->sizeDelta().x, 0.0f));
  SetItemList(lstSpareData);
}

void UIDiffSizeWarpContent::Init() {
  engine::ScrollRect* sr = ScrollRectOf();
  engine::RectTransform* ct = ContentOf();
  if (sr) {
    sr->onValueChanged.RemoveAllListeners();
    engine::Ref<UIDiffSizeWarpContent> self(this);
    sr->onValueChanged.AddListener([self](Vector2) {
      if (self) self->OnScrollValueChanged();
    });
    if (ct) {
      Vector2 a = ct->anchoredPosition();
      sr->horizontal = layout == Layout::Horizontal;
      sr->vertical = layout == Layout::Vertical;
      (layout == Layout::Vertical ? a.y : a.x) = 0.0f;
      ct->SetAnchoredPosition(a);
    }
    const engine::RectTransform* view = sr->viewport();
    viewSize = view ? view->rect().size() : Vector2(0.0f);
  }
  if (!sr || !ct) {
    if (!reportedMissing)
      engine::Debug::LogError("[UIDiffSizeWarpContent] " + gameObject()->name() +
                              ": no scroll view with a content on this object; no item is shown");
    reportedMissing = true;
  }
  for (ListItemData& r : *lstData) ReleaseItem(r);
  lstData->clear();
  FindPool();
}

void UIDiffSizeWarpContent::FindPool() {
  if (std::shared_ptr<core::GameObjectPool> pool = itemPool.lock()) {
    pool->UnSpawnAll();
    return;
  }
  engine::GameObject* prefab = Prefab();
  engine::RectTransform* ct = ContentOf();
  if (!prefab || !ct) {
    if (!prefab && !reportedMissing)
      engine::Debug::LogError("[UIDiffSizeWarpContent] " + gameObject()->name() + ": no item template; no item is shown");
    reportedMissing = true;
    return;
  }
  prefabName = prefab->name();
  poolName = prefabName + std::to_string(GetInstanceID());
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  auto* module = gm ? dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule")) : nullptr;
  if (module && module->CreatePool(poolName, prefab, 4, false, ct->gameObject())) {
    auto it = module->GetPools().find(poolName);
    if (it != module->GetPools().end()) itemPool = it->second;
    return;
  }
  ownPool = std::make_shared<core::GameObjectPool>(poolName, prefab, 4, nullptr, false, ct->gameObject(), false);
  itemPool = ownPool;
}

void UIDiffSizeWarpContent::SetItemList(std::shared_ptr<ItemList> list) {
  lstData = std::move(list);
  const float height = GetContentSize().y;
  if (needMoveTop && viewSize.y < height) {
    if (engine::RectTransform* ct = ContentOf()) ct->SetAnchoredPosition(Vector2(0.0f, height - viewSize.y));
  }
  UpdateItems();
}

void UIDiffSizeWarpContent::UpdateContentSize() {
  if (engine::RectTransform* ct = ContentOf()) ct->SetSizeDelta(GetContentSize());
}

void UIDiffSizeWarpContent::UpdateItems() {
  const std::int32_t f = GetFirstIndex();
  const std::int32_t n = GetShowCount();
  // The records that left the view give their objects back before the ones
  // that came into view take theirs, so that a jump back up the list reuses
  // them too. A fill callback may replace the list: this pass keeps the one
  // it started on.
  const std::shared_ptr<ItemList> list = lstData;
  auto inView = [f, n](std::size_t p) {
    const auto position = static_cast<std::int32_t>(p);
    return position >= f && position <= f + n;
  };
  for (std::size_t p = 0; p < list->size(); ++p)
    if (!inView(p)) ReleaseItem((*list)[p]);
  for (std::size_t p = 0; p < list->size(); ++p)
    if (inView(p)) ShowItem(list, p);
  const std::int32_t d = std::max(GetItemCount() + 2 - GetViewCount(), 1);
  OnProgress(std::clamp(static_cast<float>(f + 1) / static_cast<float>(d), 0.0f, 1.0f));
}

void UIDiffSizeWarpContent::ShowItem(const std::shared_ptr<ItemList>& list, std::size_t position) {
  if (!(*list)[position].ItemPoolCtrl) {
    std::shared_ptr<core::GameObjectPool> pool = itemPool.lock();
    if (!pool) return;
    engine::GameObject* go = pool->Spawn(engine::vec::zero, engine::kIdentity);
    if (!go) return;
    go->transform()->SetLocalScale(engine::vec::one);
    go->transform()->SetLocalPosition(engine::vec::zero);
    ListItemData& record = (*list)[position];
    go->SetName(prefabName + std::to_string(record.index));
    core::PoolCtrl* ctrl = go->GetComponent<core::PoolCtrl>();
    if (!ctrl) ctrl = go->AddComponent<core::PoolCtrl>();
    record.ItemPoolCtrl = engine::Ref<core::PoolCtrl>(ctrl);
    std::weak_ptr<core::GameObjectPool> weak = pool;
    ctrl->SetReleaseFunc([weak](engine::GameObject* g) {
      std::shared_ptr<core::GameObjectPool> p = weak.lock();
      return p && p->UnSpawn(g);
    });
    ctrl->Initialize(false);
    const std::int32_t index = record.index;
    if (onInitializeItem) onInitializeItem(go, index);
    // The callback may have changed the list.
    if (position >= list->size()) return;
  }
  ListItemData& record = (*list)[position];
  if (core::PoolCtrl* ctrl = record.ItemPoolCtrl.get()) {
    if (engine::RectTransform* rt = ctrl->gameObject()->rectTransform())
      rt->SetAnchoredPosition(GetItemPosition(record.index));
  }
}

void UIDiffSizeWarpContent::ReleaseItem(ListItemData& record) {
  core::PoolCtrl* ctrl = record.ItemPoolCtrl.get();
  if (!ctrl) return;
  engine::GameObject* go = ctrl->gameObject();
  ctrl->Release();
  go->SetName(prefabName);
  record.ItemPoolCtrl.reset();
}

void UIDiffSizeWarpContent::OnScrollValueChanged() {
  const std::int32_t f = GetFirstIndex();
  if (f >= 0 && f != lastFirstIndex) {
    UpdateItems();
    lastFirstIndex = f;
  }
}

// ---- registration --------------------------------------------------------------------

void UIDiffSizeWarpContent::Register() {
  static const bool once = [] {
    // A value of the wrong kind keeps the field as it is.
    engine::ComponentRegistry::Register<UIDiffSizeWarpContent>("UIDiffSizeWarpContent", [](auto& f, auto& l) {
      // Any number but 1 (Horizontal) lays the list out vertically.
      f("layout", engine::CustomLoad(l.layout, [](const nlohmann::json& j, Layout& out) {
          if (!j.is_number_integer()) return false;
          out = j.get<int>() == 1 ? Layout::Horizontal : Layout::Vertical;
          return true;
        }));
      f("spacing", engine::AllNumbers(l.spacing));
      f("needMoveTop", l.needMoveTop);
      f("alignment", engine::InRange(l.alignment, Alignment::Bottom));
      f("itemPrefab", engine::RefPath(l.itemPrefab));
    });
    return true;
  }();
  (void)once;
}

void RegisterListComponents() { UIDiffSizeWarpContent::Register(); }

}  // namespace ui
