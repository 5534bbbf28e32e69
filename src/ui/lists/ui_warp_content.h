#pragma once
// The fixed-size recycling list: a scroll view's content shows `itemCount`
// cells of one size in lines of `maxPerLine` (rows for Vertical, columns for
// Horizontal), and only the `viewCount` lines from the first visible one
// have objects, taken from a pool of clones of the item template and given
// back when their line leaves the window. The owner fills an object through
// onInitializeItem and/or onInitializeItemLua with the object and the
// item's index. The list also reports when a press on it begins and when
// scrolling stops, can snap the content to its nearest cell after a
// release, and scrolls an item to the first, last or middle visible slot.
//
// A scroll event costs the same whatever the item count: a change of the
// first visible line visits only the lines that enter or leave the window.
// Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/held_setting.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"
#include "ui/lists/list_motion.h"
#include "ui/lists/list_pool.h"
#include "ui/text/warp_item_data.h"

namespace ui {

class UIWarpContent : public engine::Behaviour {
 public:
  enum class Arrangement : std::int32_t { Horizontal = 0, Vertical = 1, Ignore = 2 };
  enum class LerpType : std::int32_t { Horizontal = 0, Vertical = 1, Grid = 2 };
  using OnInitializeItem = std::function<void(engine::GameObject* item, std::int32_t index)>;
  using OnStopFun = std::function<void()>;
  using OnStartDragFun = std::function<void()>;

  // ---- callbacks: the native one first, then the script's ----
  OnInitializeItem onInitializeItem;
  lua::LuaFunction onInitializeItemLua;  // (self?, object, index)
  lua::LuaFunction onBeginDragLua;       // () when a press on the list begins
  lua::LuaFunction onStopLua;            // (scrollbar value) when scrolling has stopped
  OnStopFun onStop;
  OnStartDragFun onBeginDrag;

  // ---- settings (templates) ----
  bool CanLerp = false;  // snap the content to its nearest cell after a release
  Arrangement arrangement = Arrangement::Horizontal;
  LerpType lerpType = LerpType::Grid;
  std::int32_t maxPerLine = 1;
  float cellWidth = 200.0f;
  float cellHeight = 200.0f;
  float cellWidthSpace = 0.0f;
  float cellHeightSpace = 0.0f;
  std::int32_t viewCount = 5;   // lines with objects
  std::int32_t FixMaxCount = 5;  // up to this count a grid layout on the content lays the items out
  std::int32_t visibleCount = 1;   // whole lines the viewport shows (scroll-to operations)
  float offsetForVisible = 0.0f;   // the viewport's length beyond those lines
  bool notIndexingAuto = false;    // keep objects out of index order among the content's children
  bool ChangeItemSize = false;     // give a new object the cell size
  engine::UiRef<engine::ScrollRect> scrollRect;
  engine::UiRef<engine::RectTransform> content;
  engine::UiRef<engine::Transform> goItemPrefab;

  // The most records a list keeps: it makes objects only for its window, but
  // keeps a record of every item. A count past it is brought to it, and an
  // item added past it is refused, with an error line.
  static constexpr std::int32_t kMaxItems = 1000000;
  // The most objects the window binds at once, far above what a screen
  // shows: a window of viewCount lines of maxPerLine items asked past it
  // binds the first this many of them, with an error line.
  static constexpr std::int32_t kMaxWindowObjects = 5000;
  // The reach of the cell sizes and gaps the list lays its cells out with:
  // every cell's place and the content's size stay finite. A setting of no
  // number, endless or past it is taken as its default (200 for the sizes,
  // 0 for the gaps), with one error line for each number.
  static constexpr float kMostCellSize = 1.0e6f;

  // ---- operations ----
  // Sets the count and builds the list (at once when the component exists).
  void Init(std::int32_t count);
  void AddInitFunction(lua::LuaTable self) { scriptSelf_ = std::move(self); }
  // A bound item of that index makes the next frame fill every bound item again.
  void UpdateItem(std::int32_t index);
  // Binds the lines [line, line + viewCount) and releases all others.
  void setUpdateRectItem(std::int32_t line);
  // One item more at the end / one less; bound items from `index` on are
  // filled again in the next frame (the caller changes its data first).
  void AddItem(std::int32_t index);
  void DelItem(std::int32_t index);
  // No items: every object goes back to the pool and the records go.
  void ClearItems();
  engine::Vector3 getLocalPositionByIndex(std::int32_t index) const;
  // Fills every bound item at once; a refresh due in the next frame stays due.
  void Refresh();
  // Stops scrolling, puts the content back to the start and binds from line 0.
  void ResetPos();
  // Scroll so that the item (1-based) stands at the first, last or middle visible slot.
  void AimAtFirstPos(std::int32_t index);
  void AimAtEndPos(std::int32_t index);
  void AimAtCenterPos(std::int32_t index);
  // Scroll to `saved` (the content's position when item `savedIndex` was
  // shown) moved by the distance from that item to `index`, on the list's axis.
  void AimAtLastPos(std::int32_t savedIndex, std::int32_t index, const engine::Vector2& saved);
  // Moves an item beyond the bound window into view.
  void SetItemInView(std::int32_t index);
  std::int32_t GetCurrentScrollPerLineIndex() const { return curLine_; }
  std::int32_t GetCurrentLerpIndex() const { return lerpIndex_; }

  // ---- state (tests, diagnostics) ----
  std::int32_t itemCount() const { return itemCount_; }
  const std::vector<WarpItemData>& Items() const { return itemList_; }
  core::GameObjectPool* Pool() const { return pool_.Get(); }
  const std::string& PoolName() const { return pool_.Name(); }
  std::int32_t GetFirstVisibleLine() const;
  // The offsets of the scroll-to operations end here.
  void ScrollToOffset(float offset);
  float GetScrollbarValue() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void Register();

 private:
  engine::ScrollRect* Scroll() const { return scrollRect.get(this); }
  engine::RectTransform* Content() const { return content.get(this); }
  engine::GameObject* Prefab() const;
  // The cell settings as the list uses them (see kMostCellSize).
  float Held(float asked, float fallback, const char* what, engine::HeldSetting& held) const;
  float CellWidth() const { return Held(cellWidth, 200.0f, "cellWidth", widthHeld_); }
  float CellHeight() const { return Held(cellHeight, 200.0f, "cellHeight", heightHeld_); }
  float CellWidthSpace() const { return Held(cellWidthSpace, 0.0f, "cellWidthSpace", widthSpaceHeld_); }
  float CellHeightSpace() const { return Held(cellHeightSpace, 0.0f, "cellHeightSpace", heightSpaceHeld_); }
  float PitchX() const { return CellWidth() + CellWidthSpace(); }
  float PitchY() const { return CellHeight() + CellHeightSpace(); }
  void RebuildItems();
  void UpdateContentSize();
  // Binds and fills the record at position p of itemList_. The fill
  // callbacks may change the list (add, delete, Init again): the record is
  // looked up again after them, and nothing of the old one is touched once
  // the list changed (itemsEpoch_).
  void BindItem(std::size_t p);
  void RecycleItem(WarpItemData& record);
  // False when the callbacks changed the list.
  bool Fill(std::size_t p);
  void OnScrollValueChanged();
  bool CanAimAt(std::int32_t index);
  std::int32_t Lines() const;
  // The line (from 0) of the item counted from 1.
  float LineOfItem(std::int32_t k) const;
  void MarkFrom(std::int32_t index);

  ListMotion motion_;
  bool needRefresh_ = true;
  lua::LuaTable scriptSelf_;
  engine::Ref<engine::GridLayoutGroup> gridLayout_;
  std::int32_t itemCount_ = 0;
  std::int32_t curLine_ = -1;
  std::vector<WarpItemData> itemList_;
  // Grows with every change of itemList_'s records (added, removed, rebuilt).
  std::uint64_t itemsEpoch_ = 0;
  // Positions [boundFirst_, boundEnd_) of itemList_ hold objects.
  std::int32_t boundFirst_ = 0, boundEnd_ = 0;
  // Grows with every window pass: a pass whose fill callback scrolled the
  // list (and so ran a pass of its own) stops binding.
  std::uint64_t windowPass_ = 0;
  // The window settings (viewCount, maxPerLine) last said to ask too much.
  std::int64_t windowCutSaid_[2] = {-1, -1};
  ListPool pool_;
  std::int32_t lerpIndex_ = -1;
  engine::Ref<engine::Image> raycastImage_;
  bool awoken_ = false;
  bool initCalled_ = false;
  std::int32_t initCount_ = 0;
  engine::Ref<engine::ScrollRect> listenedScroll_;
  engine::ListenerId scrollListener_ = 0;
  std::string prefabName_;
  mutable engine::HeldSetting widthHeld_, heightHeld_, widthSpaceHeld_, heightSpaceHeld_;
};

}  // namespace ui
