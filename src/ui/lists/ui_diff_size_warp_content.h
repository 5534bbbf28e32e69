#pragma once
// A recycling list of items of different sizes along one axis. It sits on
// the object of a scroll view; each item is a record with its own size, and
// only the records in the view (and one beyond it) get a scene object, taken
// from a pool of clones of the item template and given back when they leave
// the view. The owner fills a shown object through onInitializeItem.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pools/game_object_pool.h"
#include "core/pools/pool_module.h"
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/ui/ui.h"

namespace ui {

// One item of the list: its place in the item list (which places it), its
// size, and the pool controller of the object that shows it while shown.
struct ListItemData {
  std::int32_t index = 0;
  engine::Vector2 itemSize{0.0f};
  engine::Ref<core::PoolCtrl> ItemPoolCtrl;
};

class UIDiffSizeWarpContent : public engine::Behaviour {
 public:
  enum class Layout : std::int32_t { Vertical = 0, Horizontal = 1 };
  enum class Alignment : std::int32_t { Left = 0, Mid = 1, Right = 2, Top = 3, Bottom = 4 };
  // The kinds AddItem takes: items waiting above the list, the list's own,
  // items waiting below it.
  enum class LoadType : std::int32_t { Top = 0, Default = 1, Bottom = 2 };
  using OnInitializeItem = std::function<void(engine::GameObject* item, std::int32_t index)>;
  using ItemList = std::vector<ListItemData>;

  // ---- set in the template ----
  Layout layout = Layout::Vertical;
  engine::Vector2 spacing{0.0f};  // after every item, along the list's axis
  // When items are installed, scroll so that the end of the list is in view.
  bool needMoveTop = true;
  engine::UiRef<engine::Transform> itemPrefab;  // the item template
  Alignment alignment = Alignment::Left;        // kept; the layout does not read it

  // Called when a record gets an object (the object, the record's index).
  OnInitializeItem onInitializeItem;

  // Adds a record of the index and size: kind Default appends it to the
  // list and lays the list out again; Top and Bottom keep it waiting in
  // their own lists; any other kind drops it. The first call sets the list
  // up (scroll view, view size, pool).
  void AddItem(std::int32_t index, const engine::Vector2& size, std::int32_t kind);
  void AddItem(std::int32_t index, const engine::Vector2& size) {
    AddItem(index, size, static_cast<std::int32_t>(LoadType::Default));
  }
  // Gives every object back to the pool and leaves an empty list with a
  // content of height 0; waiting Top and Bottom records stay.
  void ClearItems();
  // Lays the list out again for the current scroll position.
  void Refresh() { UpdateItems(); }

  // Hooks for derived lists: a click on an item, the scroll progress.
  virtual void OnClick(std::int32_t /*position*/) {}
  virtual void OnProgress(float /*progress*/) {}

  // The scroll view on this object and its content (looked up once).
  engine::ScrollRect* ScrollRectOf() const;
  engine::RectTransform* ContentOf() const;

  // ---- state (tests, diagnostics) ----
  const ItemList& Items() const { return *lstData; }
  const ItemList& TopItems() const { return lstTopData; }
  const ItemList& BottomItems() const { return lstBottomData; }
  bool IsInited() const { return isInited; }
  engine::Vector2 ViewSize() const { return viewSize; }
  core::GameObjectPool* Pool() const { return itemPool.lock().get(); }
  const std::string& PoolName() const { return poolName; }
  // Geometry of the current records.
  engine::Vector2 GetItemPosition(std::int32_t position) const;
  engine::Vector2 GetContentSize() const;
  std::int32_t GetFirstIndex() const;
  std::int32_t GetViewCount() const;
  std::int32_t GetShowCount() const;

  // Registers the component kind for templates. Idempotent.
  static void Register();

 private:
  engine::GameObject* Prefab() const;
  engine::Vector2 GetSizeAt(std::int32_t position) const;
  std::int32_t GetItemCount() const { return lstData ? static_cast<std::int32_t>(lstData->size()) : 0; }
  void Init();
  void FindPool();
  void SetItemList(std::shared_ptr<ItemList> list);
  void UpdateItems();
  void UpdateContentSize();
  // The record at `position` of `list` gets an object when it has none,
  // and its place.
  void ShowItem(const std::shared_ptr<ItemList>& list, std::size_t position);
  void ReleaseItem(ListItemData& record);
  void OnScrollValueChanged();

  mutable engine::Ref<engine::ScrollRect> scrollRect;
  mutable engine::Ref<engine::RectTransform> content;
  bool isInited = false;
  engine::Vector2 viewSize{0.0f};
  std::int32_t lastFirstIndex = 0;
  // Shared so that ClearItems can install the spare list as the item list.
  std::shared_ptr<ItemList> lstData = std::make_shared<ItemList>();
  std::shared_ptr<ItemList> lstSpareData = std::make_shared<ItemList>();
  ItemList lstTopData;
  ItemList lstBottomData;
  // The pool module owns the pool; without one (the launcher shows notices
  // before the framework has started) the list keeps a pool of its own.
  std::weak_ptr<core::GameObjectPool> itemPool;
  std::shared_ptr<core::GameObjectPool> ownPool;
  std::string poolName;
  std::string prefabName;
  bool reportedMissing = false;
};

// Makes the list kinds known to templates (idempotent).
void RegisterListComponents();

}  // namespace ui
