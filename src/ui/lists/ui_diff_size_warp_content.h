#pragma once
// A recycling list of items of different sizes along one axis. It sits on
// the object of a scroll view; each item is a record with its own size, and
// only the records in the view (and one beyond it) get a scene object, taken
// from a pool of clones of the item template and given back when they leave
// the view. A shown object takes its record's size on the list's axis, so a
// recycled cell never keeps the size of the item it showed before. The
// owner fills a shown object through onInitializeItem / onInitializeItemLua.
//
// Chat-like use on a vertical list: a drag that ends with the list pulled
// past its top asks onLoadHistoryItemLua for older items (added with kind
// Top) and inserts them above 0.2 s later, keeping the rows in view where
// they were; past the bottom it asks onLoadNewItemLua for newer ones (kind
// Bottom) and appends them. Each edge has a 1 s cool-down. A click on a
// shown record calls OnClick with its list position.
//
// Positions come from running sums of the sizes, kept until a size changes,
// so a scroll event costs the same whatever the number of records. Main
// thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pools/pool_module.h"
#include "engine/core/held_setting.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/event.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"
#include "ui/lists/list_pool.h"

namespace ui {

// One item of the list: its place in the item list (which places it), its
// size, and the pool controller of the object that shows it while shown.
struct ListItemData {
  std::int32_t index = 0;
  engine::Vector2 itemSize{0.0f};
  engine::Ref<core::PoolCtrl> ItemPoolCtrl;
};

class UIDiffSizeWarpContent : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  enum class Layout : std::int32_t { Vertical = 0, Horizontal = 1 };
  enum class Alignment : std::int32_t { Left = 0, Mid = 1, Right = 2, Top = 3, Bottom = 4 };
  // The kinds AddItem takes: items waiting above the list, the list's own,
  // items waiting below it.
  enum class LoadType : std::int32_t { Top = 0, Default = 1, Bottom = 2 };
  using OnInitializeItem = std::function<void(engine::GameObject* item, std::int32_t index)>;
  using OnLoadHistoryItem = std::function<void()>;
  using ItemList = std::vector<ListItemData>;

  // ---- set in the template ----
  Layout layout = Layout::Vertical;
  engine::Vector2 spacing{0.0f};  // after every item, along the list's axis
  // When items are installed, scroll so that the end of the list is in view.
  bool needMoveTop = true;
  engine::UiRef<engine::Transform> itemPrefab;  // the item template
  Alignment alignment = Alignment::Left;        // kept; the layout does not read it

  // ---- callbacks (the script ones get the SetSelf table first when set) ----
  OnInitializeItem onInitializeItem;      // a record got an object (object, record index)
  OnLoadHistoryItem onLoadHistoryItem;    // kept; history requests go to the script
  lua::LuaFunction onInitializeItemLua;   // (self?, object, index)
  lua::LuaFunction onLoadHistoryItemLua;  // (self?): add older items with kind Top
  lua::LuaFunction onHistoryAddLua;       // (self?): a history batch went in
  lua::LuaFunction onLoadNewItemLua;      // (self?): add newer items with kind Bottom
  lua::LuaFunction onNewItemAddLua;       // (self?): a batch of new items went in

  // Adds a record of the index and size: kind Default appends it to the
  // list and lays the list out again; Top and Bottom keep it waiting in
  // their own lists; any other kind drops it. The first call sets the list
  // up (scroll view, view size, pool); records already in the list stay.
  void AddItem(std::int32_t index, const engine::Vector2& size, std::int32_t kind);
  void AddItem(std::int32_t index, const engine::Vector2& size) {
    AddItem(index, size, static_cast<std::int32_t>(LoadType::Default));
  }
  // Gives every object back to the pool and leaves an empty list with a
  // content of height 0; waiting Top and Bottom records stay.
  void ClearItems();
  // Lays the list out again for the current scroll position.
  void Refresh() { UpdateItems(); }
  void SetSelf(lua::LuaTable self) { selfTable_ = std::move(self); }
  // Replaces the item list (its records are shown from the next layout on,
  // which sizes the content to them as well).
  void SetItems(ItemList items);
  void SetTopItems(ItemList items);

  // A click on a shown record calls OnClick with its list position.
  void OnPointerClick(engine::PointerEventData& e) override;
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
  core::GameObjectPool* Pool() const { return pool_.Get(); }
  const std::string& PoolName() const { return pool_.Name(); }
  // Geometry of the current records.
  engine::Vector2 GetItemPosition(std::int32_t position) const;
  engine::Vector2 GetSizeAt(std::int32_t position) const;
  engine::Vector2 GetContentSize() const;
  std::int32_t GetFirstIndex() const;
  std::int32_t GetViewCount() const;
  std::int32_t GetShowCount() const;
  // The most objects the list shows at once, far above what a screen shows:
  // records too small to fill the view are shown no further than this many,
  // with an error line.
  static constexpr std::int32_t kMaxWindowObjects = 5000;
  // The largest width or height an item may have: a size of no number,
  // below 0 or past this is taken as 0, with an error line.
  static constexpr float kMostItemSize = 1e6f;

  void OnEnable() override;
  void OnDestroy() override;

  // Registers the component kinds for templates. Idempotent.
  static void Register();

 private:
  engine::GameObject* Prefab() const;
  std::int32_t GetItemCount() const { return lstData ? static_cast<std::int32_t>(lstData->size()) : 0; }
  // The spacing along the list's axis as the layout uses it: one of no
  // number, endless or past kMostItemSize either way is taken as 0, with an
  // error line.
  float Gap() const { return HeldGap(layout == Layout::Vertical); }
  float HeldGap(bool vertical) const;
  // How far a record of this size with this gap after it puts the next one:
  // never less than none, so that a gap that takes back more than the record
  // stacks the next record on it and the offsets never fall (the window's
  // searches need them in order).
  static float Step(float size, float gap) { return std::max(size + gap, 0.0f); }
  // offsets_[p]: the distance from the content's start to record p (one entry more than records).
  const std::vector<float>& Offsets() const;
  void SizesChanged() { offsetsValid_ = false; }
  // The record with its size made one the layout can use.
  void CheckSize(ListItemData& record);
  void Init();
  // Opens the list's pool of copies of `prefab` under `parent`; an open one
  // of another template is closed first.
  void OpenPool(engine::GameObject* prefab, engine::GameObject* parent);
  // A template set since the pool was opened: the shown objects go back and
  // the pool is opened anew for it, so that the next lines are its copies.
  void TakeNewTemplate();
  void SetItemList(std::shared_ptr<ItemList> list);
  void UpdateItems();
  // One layout of the window; true when a fill set the records anew
  // (SetItems) and no layout followed it: the window is to be laid out again.
  bool LayOutOnce();
  void UpdateContentSize();
  void ShowItem(const std::shared_ptr<ItemList>& list, std::size_t position);
  void ReleaseItem(ListItemData& record);
  void ReleaseShown();
  void OnScrollValueChanged();
  void OnScrollBeginDrag(engine::PointerEventData& e);
  void OnScrollEndDrag(engine::PointerEventData& e);
  void CheckScrollEdge();
  engine::Routine LoadEdge(bool top);
  void RequestItems(bool top);
  void FlushPending(bool top);
  engine::Routine InsertItemsDelay(bool top);
  // What the routines of one edge leave when they stop before their end
  // (the list's object was hidden while they waited): the cool-down opens
  // again, and the batch that was to go in waits again with the edge's
  // pending records, ahead of them.
  void TakeBackStoppedPulls();
  engine::Vector2 GetViewCorner() const;
  void CallLua(const lua::LuaFunction& fn) const;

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
  ListPool pool_;
  std::string prefabName;
  lua::LuaTable selfTable_;
  engine::Ref<engine::Scrollbar> scrollbar_;
  bool canLoadHistory = true;
  bool canLoadNew = true;
  // One edge's pull under way: each routine holds its token while it runs
  // (a stopped routine drops it with its frame), and the batch waits here
  // until its insertion takes it. [0] the bottom edge, [1] the top.
  struct EdgePull {
    std::weak_ptr<void> cooling;
    std::weak_ptr<void> inserting;
    ItemList batch;
  };
  EdgePull pulls_[2];
  EdgePull& PullOf(bool top) { return pulls_[top ? 1 : 0]; }
  engine::Vector2 beginDragPos{0.0f};
  engine::Vector2 endDragPos{0.0f};
  // The records [shownFirst_, shownEnd_) of lstData may hold objects.
  std::int32_t shownFirst_ = 0, shownEnd_ = 0;
  std::uint64_t layoutPass_ = 0;  // counts the layouts (a fill may run one of its own)
  std::uint64_t itemsSet_ = 0;    // counts the record lists SetItems put in
  // SetItems put records in that the content is not yet sized to: the next
  // layout sizes it (once the list is set up on its scroll view).
  bool contentUnsized_ = false;
  mutable std::vector<float> offsets_;
  mutable bool offsetsValid_ = false;
  // What the offsets were summed with: another gap or layout sums them anew.
  mutable float offsetsGap_ = 0.0f;
  mutable Layout offsetsLayout_ = Layout::Vertical;
  engine::Ref<engine::ScrollRect> listenedScroll_;
  engine::ListenerId scrollListener_ = 0;
  bool reportedMissing = false;
  bool windowCutSaid_ = false;  // the window is cut and an error line said so
  // The size last refused, bit for bit: many lines of one bad size say it once.
  bool sizeSaid_ = false;
  std::uint64_t sizeSaidBits_ = 0;
  mutable engine::HeldSetting gapHeld_[2];  // spacing.x, spacing.y
};

// An item of a variable-size list that shows its record's index and takes
// the record's height.
class DiffSizeContentItem : public engine::Behaviour {
 public:
  engine::UiRef<engine::Text> text;
  // The size of the record at that index of the list.
  static engine::Vector2 GetItemSize(std::int32_t index, const std::vector<ListItemData>& list);
  // Shows the index, names the object after it and takes the record's height.
  void SetData(const ListItemData& record);

 private:
  engine::Ref<engine::RectTransform> rectTrans_;
};

}  // namespace ui
