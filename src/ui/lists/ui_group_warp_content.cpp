#include "ui/lists/ui_group_warp_content.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/transform.h"
#include "lua/stack.h"
#include "ui/lists/list_settings.h"

namespace ui {

using engine::Vector2;
using engine::Vector3;

float UIGroupWarpContent::Held(float asked, const char* what, engine::HeldSetting& held) const {
  return HeldListSetting(held, asked, kMostRowHeight, 0.0f, "UIGroupWarpContent", gameObject()->name(), what);
}

engine::GameObject* UIGroupWarpContent::ItemPrefab() const {
  engine::Transform* t = goItemPrefab.get(this);
  return t ? t->gameObject() : nullptr;
}
engine::GameObject* UIGroupWarpContent::HeaderPrefab() const {
  engine::Transform* t = goHeaderPrefab.get(this);
  return t ? t->gameObject() : nullptr;
}

// ---- building ------------------------------------------------------------------------

void UIGroupWarpContent::Init(std::vector<std::int32_t> counts) {
  initCalled_ = true;
  initCounts_ = std::move(counts);
  BuildGroups();
}

void UIGroupWarpContent::Awake() {
  awoken_ = true;
  BuildGroups();
}

void UIGroupWarpContent::BuildGroups() {
  if (!awoken_ || !initCalled_) return;
  engine::ScrollRect* sr = scrollRect.get(this);
  engine::RectTransform* ct = content.get(this);
  engine::GameObject* item = ItemPrefab();
  engine::GameObject* header = HeaderPrefab();
  if (!sr || !ct || !item || !header) {
    auto name = [](const engine::Component* c) { return c ? c->gameObject()->name() : std::string(); };
    engine::Debug::LogError("异常:请检测<" + gameObject()->name() +
                            ">对象上UIGroupWarpContent对应ScrollRect、Content、GoItemPrefab、GoHeaderPrefab 是否存在值...." +
                            name(sr) + " _" + name(ct) + "_" + (item ? item->name() : std::string()) + "_" +
                            (header ? header->name() : std::string()));
    return;
  }
  if (initCounts_.empty()) return;
  ReleaseAll();
  itemName_ = item->name();
  headerName_ = header->name();
  // The list's own pools: another list on templates of the same names, or
  // a header template named like the item template, never shares them.
  const std::string id = std::to_string(GetInstanceID());
  itemPool_.Open(itemName_ + id, item, 4, ct->gameObject());
  headerPool_.Open(headerName_ + id + (headerName_ == itemName_ ? "_Header" : ""), header, 2, ct->gameObject());
  groups_.clear();
  for (std::size_t g = 0; g < initCounts_.size(); ++g) {
    GroupNode h;
    h.isHeader = true;
    h.Name = headerName_;
    h.Height = h.BoundY = HeaderHeight();
    h.Index = static_cast<std::int32_t>(g);
    groups_.push_back(std::move(h));
  }
  itemCounts_.clear();
  SetItemCounts(initCounts_);
  if (engine::ScrollRect* old = listenedScroll_.get()) old->onValueChanged.RemoveListener(scrollListener_);
  const engine::Ref<UIGroupWarpContent> self(this);
  scrollListener_ = sr->onValueChanged.AddListener([self](Vector2) {
    if (self) self->LayoutNodes();
  });
  listenedScroll_ = engine::Ref<engine::ScrollRect>(sr);
  LayoutNodes();
}

void UIGroupWarpContent::SetItemCounts(const std::vector<std::int32_t>& asked) {
  std::vector<std::int32_t> counts = asked;
  std::int64_t total = 0;
  std::int64_t kept = 0;
  // The counts kept are those the groups hold: a count below 0 holds no
  // items, and the lookups of a running number walk it as 0.
  for (std::int32_t& c : counts) {
    const std::int64_t n = std::max(c, 0);
    const std::int64_t room = kMaxItems - kept;
    total += n;
    c = static_cast<std::int32_t>(std::min(n, room));
    kept += std::min(n, room);
  }
  if (total > kMaxItems)
    engine::Debug::LogError("[UIGroupWarpContent] " + gameObject()->name() + ": " + std::to_string(total) +
                            " items asked, more than the " + std::to_string(kMaxItems) + " a list keeps; it keeps " +
                            std::to_string(kMaxItems));
  itemCounts_ = counts;
  std::int32_t running = 0;
  for (std::size_t g = 0; g < groups_.size() && g < counts.size(); ++g) {
    std::vector<GroupNode>& items = groups_[g].ChildItemList;
    const std::int32_t n = std::max(counts[g], 0);
    for (std::int32_t k = 0; k < n; ++k) {
      if (static_cast<std::int32_t>(items.size()) <= k) {
        GroupNode node;
        node.Name = itemName_;
        node.Height = node.BoundY = CellHeight();
        items.push_back(std::move(node));
      }
      items[static_cast<std::size_t>(k)].Index = running + k;
    }
    while (static_cast<std::int32_t>(items.size()) > n) {
      ReleaseNode(items.back());
      items.pop_back();
    }
    running += n;
  }
  UpdateBounds();
  RebuildRows();
  UpdateContentSize();
}

std::vector<std::int32_t> UIGroupWarpContent::CurrentCounts() const {
  std::vector<std::int32_t> out;
  out.reserve(groups_.size());
  for (const GroupNode& h : groups_) out.push_back(static_cast<std::int32_t>(h.ChildItemList.size()));
  return out;
}

// An open header's bound covers its items as they are now, so that its
// sticky header always follows the real end of its group.
void UIGroupWarpContent::UpdateBounds() {
  for (GroupNode& h : groups_) {
    h.BoundY = h.Height;
    if (!h.IsOpen) continue;
    for (const GroupNode& item : h.ChildItemList) h.BoundY += item.BoundY + heightSpace;
  }
}

void UIGroupWarpContent::RebuildRows() {
  ++rowsEpoch_;
  rows_.clear();
  float y = 0.0f;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    GroupNode& h = groups_[g];
    h.row = static_cast<std::int32_t>(rows_.size());
    rows_.push_back(Row{static_cast<std::int32_t>(g), -1, y});
    // A row never starts above the one before it (a height of less than no
    // pitch stacks it on it): the window's searches need the rows in order.
    y += std::max(h.Height + heightSpace, 0.0f);
    for (std::size_t k = 0; k < h.ChildItemList.size(); ++k) {
      GroupNode& item = h.ChildItemList[k];
      if (!h.IsOpen) {
        item.row = -1;
        continue;
      }
      item.row = static_cast<std::int32_t>(rows_.size());
      rows_.push_back(Row{static_cast<std::int32_t>(g), static_cast<std::int32_t>(k), y});
      y += std::max(item.Height + heightSpace, 0.0f);
    }
  }
}

void UIGroupWarpContent::UpdateContentSize() {
  engine::RectTransform* ct = content.get(this);
  if (!ct) return;
  // As tall as the rows laid out: each row with the height it was made
  // with, so that rows made before a script changed the heights keep theirs
  // here too, and the last row ends where the content does.
  const auto groups = static_cast<float>(groups_.size());
  float h = heightSpace * (groups - 1.0f);
  for (const GroupNode& g : groups_) {
    h += g.Height;
    if (!g.IsOpen) continue;
    for (const GroupNode& item : g.ChildItemList) h += item.Height + heightSpace;
  }
  ct->SetSizeDelta(Vector2(ct->sizeDelta().x, std::max(h, 0.0f)));
}

// ---- layout --------------------------------------------------------------------------

void UIGroupWarpContent::LayoutNodes() {
  // A fill that set a group's open flag has changed the rows under this
  // layout and laid out none: the layout goes on over the rows as they are
  // now, so that every row in view has its object. Each new layout fills
  // only the rows that come into view; a script that changes the rows from
  // every fill is laid out no more often than the window holds objects.
  for (std::int32_t again = 0; LayOutOnce() && again < kMaxWindowObjects; ++again) {
  }
}

bool UIGroupWarpContent::LayOutOnce() {
  engine::RectTransform* ct = content.get(this);
  if (!ct) return false;
  const float a = ct->anchoredPosition().y;
  const std::uint32_t pass = ++layoutPass_;
  // The rows from the first whose extent reaches the top of the view to the
  // last that starts within the window.
  const auto lo = static_cast<std::int32_t>(
      std::partition_point(rows_.begin(), rows_.end(),
                           [&](const Row& r) { return r.y + std::max(NodeAt(r).Height, 0.0f) < a; }) -
      rows_.begin());
  auto hi = static_cast<std::int32_t>(
      std::partition_point(rows_.begin(), rows_.end(), [&](const Row& r) { return r.y - a <= viewPixel; }) -
      rows_.begin()) - 1;
  // The header of the group that reaches into the top of the view.
  std::int32_t stickyGroup = -1;
  if (lo < static_cast<std::int32_t>(rows_.size())) {
    const std::int32_t g = rows_[static_cast<std::size_t>(lo)].group;
    const GroupNode& h = groups_[static_cast<std::size_t>(g)];
    const float b = rows_[static_cast<std::size_t>(h.row)].y - a;
    if (b + h.BoundY >= 0.0f && b <= viewPixel) stickyGroup = g;
  }
  // Rows with no height of their own (or less) all stand in the window:
  // it holds no more objects than the list shows at once, the sticky header
  // held above it among them.
  {
    const bool stickyAbove = stickyGroup >= 0 && groups_[static_cast<std::size_t>(stickyGroup)].row < lo;
    const std::int32_t room = kMaxWindowObjects - (stickyAbove ? 1 : 0);
    const std::int32_t asked = std::max(hi - std::max(lo, 0) + 1, 0) + (stickyAbove ? 1 : 0);
    const bool cut = asked > kMaxWindowObjects;
    if (cut) {
      hi = std::max(lo, 0) + room - 1;
      if (!windowCutSaid_)
        engine::Debug::LogError("[UIGroupWarpContent] " + gameObject()->name() + ": " + std::to_string(asked) +
                                " rows in view, more than the " + std::to_string(kMaxWindowObjects) +
                                " objects a list shows at once; it shows " + std::to_string(kMaxWindowObjects));
    }
    windowCutSaid_ = cut;
  }
  auto inWindow = [&](const GroupNode& node, std::int32_t group) {
    if (node.row >= lo && node.row <= hi && node.row >= 0) return true;
    return node.isHeader && group == stickyGroup;
  };
  // The rows that leave the window give their objects back first.
  stillShown_.clear();
  for (const Row& s : shown_) {
    if (!InGroups(s.group)) continue;
    GroupNode& h = groups_[static_cast<std::size_t>(s.group)];
    if (s.item >= static_cast<std::int32_t>(h.ChildItemList.size())) continue;
    GroupNode& node = NodeAt(s);
    if (!node.ItemPoolCtrl) continue;
    if (inWindow(node, s.group)) stillShown_.push_back(s);
    else ReleaseNode(node);
  }
  const std::uint32_t epoch = rowsEpoch_;
  // Whether a fill callback changed the groups or scrolled the list: the
  // layout that started then has laid the rows out and tracks what it shows.
  auto overtaken = [&] { return rowsEpoch_ != epoch || layoutPass_ != pass; };
  auto place = [&](const Row& r) {
    GroupNode& node = NodeAt(r);
    const bool had = static_cast<bool>(node.ItemPoolCtrl);
    const Row at = r;
    // A pass that this node's fill starts (a fill that opens a group) must
    // know the node holds an object, or it never gives that object back.
    if (!had) shown_.push_back(at);
    PlaceNode(node, at.y);
    if (!had && !overtaken() && NodeAt(at).ItemPoolCtrl) stillShown_.push_back(at);
  };
  if (stickyGroup >= 0) {
    const GroupNode& h = groups_[static_cast<std::size_t>(stickyGroup)];
    if (h.row < lo || h.row > hi) place(rows_[static_cast<std::size_t>(h.row)]);
  }
  for (std::int32_t i = std::max(lo, 0); i <= hi && !overtaken(); ++i)
    place(rows_[static_cast<std::size_t>(i)]);
  // Overtaken by a layout, this one is done; by rows no layout followed,
  // it is to be laid out again.
  if (overtaken()) return layoutPass_ == pass;
  shown_.swap(stillShown_);
  stillShown_.clear();
  if (topHover && stickyGroup >= 0) {
    GroupNode& h = groups_[static_cast<std::size_t>(stickyGroup)];
    const float y = rows_[static_cast<std::size_t>(h.row)].y;
    const float b = y - a;
    if (h.ItemPoolCtrl && h.IsOpen) {
      if (b < 0.0f) PlaceNode(h, a);
      if (b + (h.BoundY - h.Height) < 0.0f) PlaceNode(h, y + h.BoundY - h.Height);
    }
  }
  return false;
}

void UIGroupWarpContent::PlaceNode(GroupNode& node, float y) {
  if (!node.ItemPoolCtrl) {
    engine::GameObject* go = (node.isHeader ? headerPool_ : itemPool_).Spawn(node.ItemPoolCtrl);
    if (!go) return;
    go->transform()->SetLocalScale(engine::vec::one);
    go->transform()->SetLocalPosition(engine::vec::zero);
    // Items under the headers: an item goes first among the content's
    // children, a header last, so that headers draw over the items.
    if (node.isHeader) go->transform()->SetAsLastSibling();
    else go->transform()->SetAsFirstSibling();
    // Filled at the content's origin, then put on its row below.
    const std::uint32_t epoch = rowsEpoch_;
    Fill(node);
    // A fill that changed the groups has laid them out again itself.
    if (rowsEpoch_ != epoch || !node.ItemPoolCtrl) return;
  }
  engine::Transform* t = node.ItemPoolCtrl->gameObject()->transform();
  const Vector3 p = t->localPosition();
  t->SetLocalPosition(Vector3(p.x, -y, p.z));
}

void UIGroupWarpContent::Fill(GroupNode& node) {
  core::PoolCtrl* ctrl = node.ItemPoolCtrl.get();
  if (!ctrl) return;
  const engine::Ref<engine::GameObject> go(ctrl->gameObject());
  const std::string name = node.Name;
  const std::int32_t index = node.Index;
  const bool open = node.IsOpen;
  if (onInitializeItem) onInitializeItem(go.get(), name, index, open);
  if (go && onInitializeItemLua.IsAlive()) {
    if (scriptSelf_.IsAlive()) onInitializeItemLua.Invoke(scriptSelf_, go.get(), name, index, open);
    else onInitializeItemLua.Invoke(go.get(), name, index, open);
  }
}

void UIGroupWarpContent::ReleaseNode(GroupNode& node) {
  if (core::PoolCtrl* ctrl = node.ItemPoolCtrl.get()) ctrl->Release();
  node.ItemPoolCtrl.reset();
}

void UIGroupWarpContent::ReleaseAll() {
  for (GroupNode& h : groups_) {
    ReleaseNode(h);
    for (GroupNode& item : h.ChildItemList) ReleaseNode(item);
  }
  shown_.clear();
}

// ---- operations ----------------------------------------------------------------------

void UIGroupWarpContent::ClickHeader(std::int32_t g) {
  if (!InGroups(g)) return;
  GroupNode& h = groups_[static_cast<std::size_t>(g)];
  h.IsOpen = !h.IsOpen;
  UpdateBounds();
  RefreshHeader(g);
  RebuildRows();
  LayoutNodes();
  UpdateContentSize();
}

void UIGroupWarpContent::SetGroupOpen(std::int32_t g, bool open) {
  if (!InGroups(g)) return;
  groups_[static_cast<std::size_t>(g)].IsOpen = open;
  UpdateBounds();
  RebuildRows();
}

std::int32_t UIGroupWarpContent::GetGroupCount(std::int32_t g) const {
  return InGroups(g) ? static_cast<std::int32_t>(groups_[static_cast<std::size_t>(g)].ChildItemList.size()) : -1;
}

void UIGroupWarpContent::AddHeader(std::int32_t count) {
  GroupNode h;
  h.isHeader = true;
  h.Name = headerName_;
  h.Height = h.BoundY = HeaderHeight();
  h.Index = static_cast<std::int32_t>(groups_.size());
  h.IsOpen = true;
  groups_.push_back(std::move(h));
  std::vector<std::int32_t> counts = CurrentCounts();
  counts.back() = std::max(count, 0);
  SetItemCounts(counts);
  LayoutNodes();
}

void UIGroupWarpContent::AddItem(std::int32_t g, std::int32_t n) {
  if (n < 1 || !InGroups(g)) return;
  std::vector<std::int32_t> counts = CurrentCounts();
  std::int32_t& c = counts[static_cast<std::size_t>(g)];
  c = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(c) + n, std::numeric_limits<std::int32_t>::max()));
  SetItemCounts(counts);
  LayoutNodes();
}

void UIGroupWarpContent::DelItem(std::int32_t g, std::int32_t n) {
  if (n < 1 || !InGroups(g) || n > GetGroupCount(g)) return;
  std::vector<std::int32_t> counts = CurrentCounts();
  counts[static_cast<std::size_t>(g)] -= n;
  SetItemCounts(counts);
  LayoutNodes();
}

std::int32_t UIGroupWarpContent::GetItemGroupId(std::int32_t i) const {
  if (i < 0) return -1;
  for (std::size_t g = 0; g < itemCounts_.size(); ++g) {
    if (i < itemCounts_[g]) return static_cast<std::int32_t>(g);
    i -= itemCounts_[g];
  }
  return -1;
}

std::int32_t UIGroupWarpContent::GetItemIndexInGroup(std::int32_t i) const {
  if (i < 0) return -1;
  for (const std::int32_t c : itemCounts_) {
    if (i < c) return i;
    i -= c;
  }
  return -1;
}

void UIGroupWarpContent::RefreshHeader(std::int32_t g) {
  if (!InGroups(g)) return;
  GroupNode& h = groups_[static_cast<std::size_t>(g)];
  if (h.ItemPoolCtrl) Fill(h);
}

void UIGroupWarpContent::RefreshGroup(std::int32_t g) {
  if (!InGroups(g)) return;
  for (std::size_t k = 0; InGroups(g) && k < groups_[static_cast<std::size_t>(g)].ChildItemList.size(); ++k) {
    GroupNode& item = groups_[static_cast<std::size_t>(g)].ChildItemList[k];
    if (item.ItemPoolCtrl) Fill(item);
  }
  RefreshHeader(g);
}

// Each group's items, then its header, each shown object filled once.
void UIGroupWarpContent::RefreshAll() {
  for (std::size_t g = 0; g < groups_.size(); ++g) RefreshGroup(static_cast<std::int32_t>(g));
}

void UIGroupWarpContent::ResetPos() {
  if (engine::ScrollRect* sr = scrollRect.get(this)) sr->StopMovement();
  if (engine::RectTransform* ct = content.get(this)) ct->SetAnchoredPosition(Vector2(ct->anchoredPosition().x, 0.0f));
}

// ---- frames --------------------------------------------------------------------------

void UIGroupWarpContent::Start() { motion_.Start(content.get(this)); }

void UIGroupWarpContent::Update() {
  if (motion_.TrackPress(gameObject()->rectTransform())) {
    if (onBeginDrag) onBeginDrag();
    if (onBeginDragLua.IsAlive()) onBeginDragLua.Invoke();
  }
}

void UIGroupWarpContent::LateUpdate() {
  engine::RectTransform* ct = content.get(this);
  if (!ct) return;
  const ListMotion::Rest rest =
      motion_.LateStep(ct, scrollRect.get(this), CanLerp, static_cast<ListMotion::Axes>(lerpType));
  if (!motion_.isPressed()) lerpIndex_ = rest.nearest;
  if (rest.stopped) {
    if (onStop) onStop();
    if (onStopLua.IsAlive()) onStopLua.Invoke();
  }
}

void UIGroupWarpContent::OnDestroy() {
  if (engine::ScrollRect* old = listenedScroll_.get()) old->onValueChanged.RemoveListener(scrollListener_);
  ReleaseAll();
  itemPool_.Close();
  headerPool_.Close();
  onInitializeItem = nullptr;
  onStop = nullptr;
  onBeginDrag = nullptr;
  onInitializeItemLua.Release();
  onBeginDragLua.Release();
  onStopLua.Release();
}

void UIGroupWarpContent::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UIGroupWarpContent>("UIGroupWarpContent", [](auto& f, auto& c) {
      f("CanLerp", c.CanLerp);
      f("topHover", c.topHover);
      f("lerpType", c.lerpType);
      f("cellHeight", c.cellHeight);
      f("headerHeight", c.headerHeight);
      f("heightSpace", c.heightSpace);
      f("viewPixel", c.viewPixel);
      f("scrollRect", engine::RefPath(c.scrollRect));
      f("content", engine::RefPath(c.content));
      f("goItemPrefab", engine::RefPath(c.goItemPrefab));
      f("goHeaderPrefab", engine::RefPath(c.goHeaderPrefab));
    });
  });
}

}  // namespace ui
