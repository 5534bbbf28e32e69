#pragma once
// The grouped recycling list: a vertical scroll view of groups, each a
// header with items under it, open (its items laid out under the header)
// or closed (the header alone). Only the rows that reach into a window of
// `viewPixel` units below the top of the view hold objects, taken from this
// list's own two pools (one per template) and given back when a row leaves
// the window or its group closes. With `topHover` the header of an open
// group stays at the top of the view while its group scrolls under it and
// is pushed up by the group's end. Scripts fill each object through a
// callback with the object, the template name, the index (group number for
// a header, running item number for an item) and the open flag.
//
// The rows in open groups are kept in one table, rebuilt when the groups
// change, so that a scroll event visits only the rows around the window.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/held_setting.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"
#include "ui/lists/list_motion.h"
#include "ui/lists/list_pool.h"

namespace ui {

class UIGroupWarpContent : public engine::Behaviour {
 public:
  enum class LerpType : std::int32_t { Horizontal = 0, Vertical = 1, Grid = 2 };
  using OnInitializeItem =
      std::function<void(engine::GameObject* item, const std::string& name, std::int32_t index, bool open)>;
  using OnStopFun = std::function<void()>;
  using OnStartDragFun = std::function<void()>;

  // One header or one item.
  struct GroupNode {
    std::int32_t Index = 0;  // group number of a header, running item number of an item
    engine::Ref<core::PoolCtrl> ItemPoolCtrl;
    std::vector<GroupNode> ChildItemList;  // a header's items
    bool isHeader = false;
    bool IsOpen = false;
    std::string Name;  // the template it is shown with
    float Height = 0.0f;  // its own row
    float BoundY = 0.0f;  // its extent from its top: an open header's covers its group
    std::int32_t row = -1;  // its place in the row table (-1: not laid out)
  };

  OnInitializeItem onInitializeItem;
  lua::LuaFunction onInitializeItemLua;  // (self?, object, name, index, open)
  lua::LuaFunction onBeginDragLua;
  lua::LuaFunction onStopLua;
  OnStopFun onStop;
  OnStartDragFun onBeginDrag;

  bool CanLerp = false;
  bool topHover = true;
  LerpType lerpType = LerpType::Grid;
  float cellHeight = 0.0f;
  float headerHeight = 0.0f;
  float heightSpace = 0.0f;
  float viewPixel = 200.0f;
  engine::UiRef<engine::ScrollRect> scrollRect;
  engine::UiRef<engine::RectTransform> content;
  engine::UiRef<engine::Transform> goItemPrefab;
  engine::UiRef<engine::Transform> goHeaderPrefab;

  // The most items a list keeps over all its groups: it makes objects only
  // for its window, but keeps a record of every item. Counts whose sum
  // passes it are cut from the last groups on, with an error line.
  static constexpr std::int32_t kMaxItems = 1000000;
  // The most objects the list shows at once, far above what a screen shows:
  // rows with no height of their own all stand in the window, and are shown
  // no further than this many, with an error line.
  static constexpr std::int32_t kMaxWindowObjects = 5000;
  // The reach of the row heights the list lays its rows out with: every
  // row's place and the content's height stay finite. A height of no
  // number, endless or past it is taken as 0 (the heights' default), with
  // one error line for each number.
  static constexpr float kMostRowHeight = 1.0e6f;

  // Builds the groups (all closed) with these item counts.
  void Init(std::vector<std::int32_t> counts);
  void AddInitFunction(lua::LuaTable self) { scriptSelf_ = std::move(self); }
  // Opens a closed group or closes an open one.
  void ClickHeader(std::int32_t group);
  // Sets the group's open flag; the rows follow at the next layout.
  void SetGroupOpen(std::int32_t group, bool open);
  std::int32_t GetGroupCount(std::int32_t group) const;
  // Appends an open group of `count` items.
  void AddHeader(std::int32_t count);
  void AddItem(std::int32_t group, std::int32_t count);
  void DelItem(std::int32_t group, std::int32_t count);
  // The group of a running item number and its place in it; -1 outside the items.
  std::int32_t GetItemGroupId(std::int32_t item) const;
  std::int32_t GetItemIndexInGroup(std::int32_t item) const;
  void RefreshHeader(std::int32_t group);
  void RefreshGroup(std::int32_t group);
  void RefreshAll();
  void ResetPos();
  std::int32_t GetCurrentLerpIndex() const { return lerpIndex_; }

  // ---- state (tests, diagnostics) ----
  const std::vector<GroupNode>& Groups() const { return groups_; }
  core::GameObjectPool* ItemPool() const { return itemPool_.Get(); }
  core::GameObjectPool* HeaderPool() const { return headerPool_.Get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void Register();

 private:
  struct Row {
    std::int32_t group;
    std::int32_t item;  // -1 for the header
    float y;            // list offset of the row's top
  };
  engine::GameObject* ItemPrefab() const;
  engine::GameObject* HeaderPrefab() const;
  bool InGroups(std::int32_t g) const { return g >= 0 && g < static_cast<std::int32_t>(groups_.size()); }
  GroupNode& NodeAt(const Row& r) {
    GroupNode& h = groups_[static_cast<std::size_t>(r.group)];
    return r.item < 0 ? h : h.ChildItemList[static_cast<std::size_t>(r.item)];
  }
  void BuildGroups();
  void SetItemCounts(const std::vector<std::int32_t>& counts);
  void UpdateContentSize();
  void UpdateBounds();
  void RebuildRows();
  void LayoutNodes();
  // One layout of the rows in view; true when a fill rebuilt the rows
  // without laying them out (SetGroupOpen), so that they are laid out again.
  bool LayOutOnce();
  void PlaceNode(GroupNode& node, float y);
  void ReleaseNode(GroupNode& node);
  void ReleaseAll();
  void Fill(GroupNode& node);
  std::vector<std::int32_t> CurrentCounts() const;
  // The row heights as the list uses them (see kMostRowHeight).
  float Held(float asked, const char* what, engine::HeldSetting& held) const;
  float CellHeight() const { return Held(cellHeight, "cellHeight", cellHeld_); }
  float HeaderHeight() const { return Held(headerHeight, "headerHeight", headerHeld_); }

  lua::LuaTable scriptSelf_;
  ListPool itemPool_;
  ListPool headerPool_;
  std::vector<std::int32_t> itemCounts_;
  std::vector<GroupNode> groups_;
  std::vector<Row> rows_;
  // The rows holding objects (refs into the row table, as group and item).
  std::vector<Row> shown_;
  std::vector<Row> stillShown_;
  std::uint32_t rowsEpoch_ = 0;  // counts the rebuilds of the row table
  // Counts the layouts: a layout whose fill scrolled the list (and so laid
  // the rows out itself) stops where it is.
  std::uint32_t layoutPass_ = 0;
  ListMotion motion_;
  std::int32_t lerpIndex_ = -1;
  bool awoken_ = false;
  bool initCalled_ = false;
  std::vector<std::int32_t> initCounts_;
  std::string itemName_, headerName_;
  engine::Ref<engine::ScrollRect> listenedScroll_;
  engine::ListenerId scrollListener_ = 0;
  bool windowCutSaid_ = false;  // the window is cut and an error line said so
  mutable engine::HeldSetting cellHeld_, headerHeld_;
};

}  // namespace ui
