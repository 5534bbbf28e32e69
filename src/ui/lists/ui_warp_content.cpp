#include "ui/lists/ui_warp_content.h"

#include <algorithm>
#include <cmath>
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

namespace {
// A line number from a scroll distance, kept well inside the int range.
std::int32_t LineOf(float distance, float pitch) {
  if (!(pitch > 0.0f) || !(distance > 0.0f)) return 0;
  const float line = std::floor(distance / pitch);
  return line >= 1e9f ? 1000000000 : static_cast<std::int32_t>(line);
}
}  // namespace

float UIWarpContent::Held(float asked, float fallback, const char* what, engine::HeldSetting& held) const {
  return HeldListSetting(held, asked, kMostCellSize, fallback, "UIWarpContent", gameObject()->name(), what);
}

engine::GameObject* UIWarpContent::Prefab() const {
  engine::Transform* t = goItemPrefab.get(this);
  return t ? t->gameObject() : nullptr;
}

// ---- geometry ------------------------------------------------------------------------

Vector3 UIWarpContent::getLocalPositionByIndex(std::int32_t i) const {
  const std::int32_t per = std::max(maxPerLine, 1);
  switch (arrangement) {
    case Arrangement::Vertical:
      return {static_cast<float>(i % per) * PitchX(), -static_cast<float>(i / per) * PitchY(), 0.0f};
    case Arrangement::Horizontal:
      return {static_cast<float>(i / per) * PitchX(), -static_cast<float>(i % per) * PitchY(), 0.0f};
    case Arrangement::Ignore:
      break;
  }
  return Vector3(0.0f);
}

void UIWarpContent::UpdateContentSize() {
  engine::RectTransform* ct = Content();
  if (!ct || arrangement == Arrangement::Ignore) return;
  const float lines = std::ceil(static_cast<float>(itemCount_) / static_cast<float>(std::max(maxPerLine, 1)));
  Vector2 size = ct->sizeDelta();
  if (arrangement == Arrangement::Vertical) size.y = lines * CellHeight() + (lines - 1.0f) * CellHeightSpace();
  else size.x = lines * CellWidth() + lines * CellWidthSpace();
  if (size != ct->sizeDelta()) ct->SetSizeDelta(size);
}

std::int32_t UIWarpContent::GetFirstVisibleLine() const {
  const engine::RectTransform* ct = Content();
  if (!ct) return 0;
  const Vector2 a = ct->anchoredPosition();
  switch (arrangement) {
    case Arrangement::Vertical:
      return LineOf(std::max(a.y, 0.0f), PitchY());
    case Arrangement::Horizontal:
      return LineOf(std::fabs(std::min(a.x, 0.0f)), PitchX());
    case Arrangement::Ignore:
      break;
  }
  return 0;
}

// ---- building and the window ---------------------------------------------------------

void UIWarpContent::Init(std::int32_t count) {
  initCalled_ = true;
  if (count > kMaxItems) {
    engine::Debug::LogError("[UIWarpContent] " + gameObject()->name() + ": " + std::to_string(count) +
                            " items asked, more than the " + std::to_string(kMaxItems) + " a list keeps; it keeps " +
                            std::to_string(kMaxItems));
    count = kMaxItems;
  }
  initCount_ = std::max(count, 0);
  RebuildItems();
}

void UIWarpContent::Awake() {
  awoken_ = true;
  RebuildItems();
}

void UIWarpContent::RebuildItems() {
  if (!awoken_ || !initCalled_) return;
  engine::ScrollRect* sr = Scroll();
  engine::RectTransform* ct = Content();
  engine::GameObject* prefab = Prefab();
  if (!sr || !ct || !prefab) {
    engine::Debug::LogError("异常:请检测<" + gameObject()->name() +
                            ">对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值...." +
                            (sr ? sr->gameObject()->name() : std::string()) + " _" +
                            (ct ? ct->gameObject()->name() : std::string()) + "_" +
                            (prefab ? prefab->name() : std::string()));
    return;
  }
  for (std::int32_t p = boundFirst_; p < boundEnd_; ++p) RecycleItem(itemList_[static_cast<std::size_t>(p)]);
  boundFirst_ = boundEnd_ = 0;
  ++itemsEpoch_;
  itemList_.clear();
  itemList_.resize(static_cast<std::size_t>(initCount_));
  for (std::int32_t i = 0; i < initCount_; ++i) itemList_[static_cast<std::size_t>(i)].Index = i;
  prefabName_ = prefab->name();
  pool_.Open(prefabName_ + std::to_string(GetInstanceID()), prefab, 4, ct->gameObject());
  if (initCount_ != itemCount_) {
    itemCount_ = initCount_;
    UpdateContentSize();
  }
  // Only this list's own listener is replaced: others on the view keep theirs.
  if (engine::ScrollRect* old = listenedScroll_.get()) old->onValueChanged.RemoveListener(scrollListener_);
  const engine::Ref<UIWarpContent> self(this);
  scrollListener_ = sr->onValueChanged.AddListener([self](Vector2) {
    if (self) self->OnScrollValueChanged();
  });
  listenedScroll_ = engine::Ref<engine::ScrollRect>(sr);
  Vector2 a = ct->anchoredPosition();
  if (arrangement == Arrangement::Vertical) a.y = 0.0f;
  else if (arrangement == Arrangement::Horizontal) a.x = 0.0f;
  ct->SetAnchoredPosition(a);
  setUpdateRectItem(0);
  if (!gridLayout_) {
    if (auto* grid = ct->gameObject()->GetComponent<engine::GridLayoutGroup>()) {
      gridLayout_ = engine::Ref<engine::GridLayoutGroup>(grid);
      grid->SetEnabled(initCount_ <= FixMaxCount);
      sr->SetEnabled(initCount_ > FixMaxCount);
      if (!raycastImage_) raycastImage_ = engine::Ref<engine::Image>(gameObject()->GetComponent<engine::Image>());
      if (engine::Image* image = raycastImage_.get()) image->raycastTarget = initCount_ > FixMaxCount;
    }
  }
}

void UIWarpContent::setUpdateRectItem(std::int32_t line) {
  if (line < 0) return;
  curLine_ = line;
  const std::uint64_t pass = ++windowPass_;
  const std::int64_t per = std::max(maxPerLine, 1);
  const std::int64_t count = static_cast<std::int64_t>(itemList_.size());
  const auto first = static_cast<std::int32_t>(std::min<std::int64_t>(line * per, count));
  // The window's objects, no more than the list binds at once.
  const std::int64_t asked = std::max(viewCount, 0) * per;
  const std::int64_t span = std::min<std::int64_t>(asked, kMaxWindowObjects);
  if (std::min(asked, count - first) > kMaxWindowObjects &&
      (windowCutSaid_[0] != viewCount || windowCutSaid_[1] != per)) {
    windowCutSaid_[0] = viewCount;
    windowCutSaid_[1] = per;
    engine::Debug::LogError("[UIWarpContent] " + gameObject()->name() + ": a window of " + std::to_string(viewCount) +
                            " lines of " + std::to_string(per) + " items asked, more than the " +
                            std::to_string(kMaxWindowObjects) + " objects a list binds at once; it binds " +
                            std::to_string(kMaxWindowObjects));
  }
  const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(first + span, count));
  // Only the lines that leave the window give their objects back, before
  // the lines that enter take theirs.
  for (std::int32_t p = boundFirst_; p < boundEnd_; ++p)
    if (p < first || p >= end) RecycleItem(itemList_[static_cast<std::size_t>(p)]);
  boundFirst_ = first;
  boundEnd_ = std::max(first, end);
  // A fill callback that changed the list has bound what it needs itself,
  // and so has one that scrolled it: the window pass the scroll ran bound
  // the new window, and binding on here would take objects for records
  // outside it that no pass gives back.
  const std::uint64_t epoch = itemsEpoch_;
  for (std::int32_t p = boundFirst_; p < boundEnd_; ++p) {
    BindItem(static_cast<std::size_t>(p));
    if (itemsEpoch_ != epoch || windowPass_ != pass || static_cast<std::size_t>(boundEnd_) > itemList_.size())
      break;
  }
}

void UIWarpContent::BindItem(std::size_t p) {
  if (!itemList_[p].ItemPoolCtrl) {
    const std::uint64_t epoch = itemsEpoch_;
    engine::Ref<core::PoolCtrl> spawned;
    engine::GameObject* go = pool_.Spawn(spawned);
    if (!go) return;
    if (itemsEpoch_ != epoch) {  // the new object's own start changed the list
      ListPool::GiveBack(spawned, prefabName_);
      return;
    }
    WarpItemData& record = itemList_[p];
    record.ItemPoolCtrl = spawned;
    go->transform()->SetLocalScale(engine::vec::one);
    go->transform()->SetLocalPosition(engine::vec::zero);
    go->SetName(prefabName_ + std::to_string(record.Index));
    if (ChangeItemSize) {
      if (engine::RectTransform* rt = go->rectTransform()) rt->SetSizeDelta(Vector2(CellWidth(), CellHeight()));
    }
    // It stays at the content's origin while it is filled, and takes its
    // place below.
    if (!Fill(p)) return;
  }
  const WarpItemData& record = itemList_[p];
  if (!record.ItemPoolCtrl) return;
  engine::GameObject* go = record.ItemPoolCtrl->gameObject();
  go->transform()->SetLocalPosition(getLocalPositionByIndex(record.Index));
  if (!notIndexingAuto) {
    engine::Transform* parent = go->transform()->parent();
    const int last = parent ? parent->childCount() - 1 : 0;
    go->transform()->SetSiblingIndex(std::min(record.Index, last));
  }
}

bool UIWarpContent::Fill(std::size_t p) {
  core::PoolCtrl* ctrl = itemList_[p].ItemPoolCtrl.get();
  if (!ctrl) return true;
  const engine::Ref<engine::GameObject> go(ctrl->gameObject());
  const std::int32_t index = itemList_[p].Index;
  const bool anyone = static_cast<bool>(onInitializeItem) || onInitializeItemLua.IsAlive();
  const std::uint64_t epoch = itemsEpoch_;
  if (onInitializeItem) onInitializeItem(go.get(), index);
  if (go && onInitializeItemLua.IsAlive() && itemsEpoch_ == epoch) {
    if (scriptSelf_.IsAlive()) onInitializeItemLua.Invoke(scriptSelf_, go.get(), index);
    else onInitializeItemLua.Invoke(go.get(), index);
  }
  if (itemsEpoch_ != epoch) return false;
  // An object bound before anyone fills it stays due for the first refresh.
  if (anyone) itemList_[p].DirtyFlag = false;
  return true;
}

void UIWarpContent::RecycleItem(WarpItemData& record) { ListPool::GiveBack(record.ItemPoolCtrl, prefabName_); }

void UIWarpContent::OnScrollValueChanged() {
  const std::int32_t line = GetFirstVisibleLine();
  if (line != curLine_) setUpdateRectItem(line);
}

// ---- items ---------------------------------------------------------------------------

void UIWarpContent::MarkFrom(std::int32_t index) {
  for (std::int32_t p = boundFirst_; p < boundEnd_; ++p) {
    WarpItemData& r = itemList_[static_cast<std::size_t>(p)];
    if (r.ItemPoolCtrl && r.Index >= index) {
      r.DirtyFlag = true;
      needRefresh_ = true;
    }
  }
}

void UIWarpContent::UpdateItem(std::int32_t index) {
  if (index < boundFirst_ || index >= boundEnd_) return;
  WarpItemData& r = itemList_[static_cast<std::size_t>(index)];
  if (!r.ItemPoolCtrl) return;
  r.DirtyFlag = true;
  needRefresh_ = true;
}

void UIWarpContent::AddItem(std::int32_t index) {
  if (index < 0 || index > itemCount_) return;
  if (itemCount_ >= kMaxItems) {
    engine::Debug::LogError("[UIWarpContent] " + gameObject()->name() + ": an item added to " +
                            std::to_string(itemCount_) + ", more than the " + std::to_string(kMaxItems) +
                            " a list keeps; it is not added");
    return;
  }
  WarpItemData record;
  record.Index = itemCount_;
  ++itemsEpoch_;
  itemList_.push_back(std::move(record));
  ++itemCount_;
  UpdateContentSize();
  MarkFrom(index);
  setUpdateRectItem(GetFirstVisibleLine());
}

void UIWarpContent::DelItem(std::int32_t index) {
  if (index < 0 || index >= itemCount_ || itemList_.empty()) return;
  WarpItemData& last = itemList_.back();
  if (core::PoolCtrl* ctrl = last.ItemPoolCtrl.get()) ctrl->Release();
  ++itemsEpoch_;
  itemList_.pop_back();
  const auto n = static_cast<std::int32_t>(itemList_.size());
  boundEnd_ = std::min(boundEnd_, n);
  boundFirst_ = std::min(boundFirst_, boundEnd_);
  --itemCount_;
  UpdateContentSize();
  MarkFrom(index);
  setUpdateRectItem(GetFirstVisibleLine());
}

void UIWarpContent::ClearItems() {
  itemCount_ = 0;
  pool_.UnSpawnAll();
  // The records go too: items added after a clear start from index 0.
  ++itemsEpoch_;
  itemList_.clear();
  boundFirst_ = boundEnd_ = 0;
}

void UIWarpContent::Refresh() {
  for (std::int32_t p = boundFirst_; p < boundEnd_ && static_cast<std::size_t>(p) < itemList_.size(); ++p)
    if (!Fill(static_cast<std::size_t>(p))) break;
}

// ---- frames --------------------------------------------------------------------------

void UIWarpContent::Start() { motion_.Start(Content()); }

void UIWarpContent::Update() {
  if (motion_.TrackPress(gameObject()->rectTransform())) {
    if (onBeginDrag) onBeginDrag();
    if (onBeginDragLua.IsAlive()) onBeginDragLua.Invoke();
  }
  // A change marks its items, and the pass fills every bound item, marked
  // or not: an owner may show more than the one item that changed.
  // The pass ends the refresh that was due once its fills are done: a fill
  // that marks an item again (UpdateItem from inside the fill) is not filled
  // once more in every later frame. A fill that changed the records cuts the
  // pass short; what that change marked stays due for the next frame.
  if (needRefresh_) {
    needRefresh_ = false;
    bool whole = true;
    for (std::int32_t p = boundFirst_; p < boundEnd_ && static_cast<std::size_t>(p) < itemList_.size(); ++p)
      if (itemList_[static_cast<std::size_t>(p)].ItemPoolCtrl && !Fill(static_cast<std::size_t>(p))) {
        whole = false;
        break;
      }
    if (whole) needRefresh_ = false;
  }
}

void UIWarpContent::LateUpdate() {
  engine::RectTransform* ct = Content();
  if (!ct) return;
  UpdateContentSize();
  const ListMotion::Rest rest =
      motion_.LateStep(ct, Scroll(), CanLerp, static_cast<ListMotion::Axes>(lerpType));
  if (!motion_.isPressed()) lerpIndex_ = rest.nearest;
  if (rest.stopped) {
    if (onStop) onStop();
    if (onStopLua.IsAlive()) onStopLua.Invoke(GetScrollbarValue());
  }
}

float UIWarpContent::GetScrollbarValue() const {
  engine::ScrollRect* sr = Scroll();
  if (!sr) return 0.0f;
  engine::Scrollbar* bar = arrangement == Arrangement::Vertical     ? sr->verticalScrollbar()
                           : arrangement == Arrangement::Horizontal ? sr->horizontalScrollbar()
                                                                     : nullptr;
  return bar ? bar->value() : 0.0f;
}

// ---- scroll-to -----------------------------------------------------------------------

// The scroll-to operations count in lines (a line of maxPerLine items is
// one step of the list's axis); with one item per line a line is an item.
std::int32_t UIWarpContent::Lines() const {
  const std::int32_t per = std::max(maxPerLine, 1);
  return (itemCount_ + per - 1) / per;
}

float UIWarpContent::LineOfItem(std::int32_t k) const {
  // Counted from 1: a number up to 1 (the least int too, which less one
  // would wrap round to the greatest) is the first line.
  const std::int32_t index = k > 1 ? k - 1 : 0;
  return static_cast<float>(index / std::max(maxPerLine, 1));
}

bool UIWarpContent::CanAimAt(std::int32_t index) {
  if (itemCount_ < index) return false;
  if (Lines() >= visibleCount) return true;
  if (engine::ScrollRect* sr = Scroll()) {
    sr->StopMovement();
    if (arrangement == Arrangement::Vertical) sr->set_verticalNormalizedPosition(0.0f);
    else if (arrangement == Arrangement::Horizontal) sr->set_horizontalNormalizedPosition(0.0f);
  }
  return false;
}

void UIWarpContent::ScrollToOffset(float v) {
  engine::ScrollRect* sr = Scroll();
  // The list stands where it is aimed: a glide the finger left (or the
  // spring back from past an end) ends here, or it would carry the list on
  // from there.
  if (sr && arrangement != Arrangement::Ignore) sr->StopMovement();
  switch (arrangement) {
    case Arrangement::Vertical: {
      const float range = offsetForVisible + static_cast<float>(Lines() - visibleCount) * PitchY();
      // With nothing to scroll the list stands at its top.
      const float pos = range > 0.0f ? 1.0f - std::clamp(v, 0.0f, range) / range : 1.0f;
      if (sr) sr->set_verticalNormalizedPosition(pos);
      if (std::fabs(pos - 1.0f) <= 1e-6f) setUpdateRectItem(0);
      return;
    }
    case Arrangement::Horizontal: {
      const float range =
          static_cast<float>(visibleCount - Lines()) * PitchX() - (CellWidthSpace() + offsetForVisible);
      const float pos = range < 0.0f ? std::clamp(v, range, 0.0f) / range : 0.0f;
      if (sr) sr->set_horizontalNormalizedPosition(pos);
      return;
    }
    case Arrangement::Ignore:
      engine::Debug::Log("not support type");
      return;
  }
}

void UIWarpContent::AimAtFirstPos(std::int32_t k) {
  if (!CanAimAt(k)) return;
  const float line = LineOfItem(k);
  ScrollToOffset(arrangement == Arrangement::Vertical     ? line * PitchY()
                 : arrangement == Arrangement::Horizontal ? -line * PitchX()
                                                          : 0.0f);
}

void UIWarpContent::AimAtEndPos(std::int32_t k) {
  if (!CanAimAt(k)) return;
  const float d = LineOfItem(k) + 1.0f - static_cast<float>(visibleCount);
  ScrollToOffset(arrangement == Arrangement::Vertical     ? offsetForVisible + d * PitchY()
                 : arrangement == Arrangement::Horizontal ? -d * PitchX() - offsetForVisible
                                                          : 0.0f);
}

void UIWarpContent::AimAtCenterPos(std::int32_t k) {
  if (!CanAimAt(k)) return;
  const auto h = std::ceil(static_cast<float>(visibleCount) * 0.5f);
  const float d = LineOfItem(k) + 1.0f - h;
  ScrollToOffset(arrangement == Arrangement::Vertical     ? d * PitchY()
                 : arrangement == Arrangement::Horizontal ? -d * PitchX()
                                                          : 0.0f);
}

void UIWarpContent::AimAtLastPos(std::int32_t j, std::int32_t k, const Vector2& p) {
  if (!CanAimAt(k)) return;
  // The saved position and the step are those of the list's own axis.
  const float lines = LineOfItem(k) - LineOfItem(j);
  if (arrangement == Arrangement::Vertical) ScrollToOffset(p.y + lines * PitchY());
  else ScrollToOffset(p.x - lines * PitchX());
}

void UIWarpContent::SetItemInView(std::int32_t index) {
  // Worked out in 64 bits: an index near the least int less the window's
  // lines (or one near the most less a window below 0) runs past an int.
  const std::int64_t k = static_cast<std::int64_t>(index) - viewCount;
  if (k < 0) return;
  engine::RectTransform* own = gameObject()->rectTransform();
  engine::RectTransform* ct = Content();
  if (!ct) return;
  const engine::Rect r = own ? own->rect() : engine::Rect{};
  Vector2 a = ct->anchoredPosition();
  const float n = static_cast<float>(viewCount);
  if (arrangement == Arrangement::Vertical) {
    const float d = static_cast<float>(k) * PitchY();
    if (a.y <= d) a.y += d + (n * CellHeight() + (n - 1.0f) * CellHeightSpace() - r.height);
  } else if (arrangement == Arrangement::Horizontal) {
    const float d = static_cast<float>(k) * PitchX();
    if (a.x >= -d) a.x -= d + (n * CellWidth() + (n - 1.0f) * CellWidthSpace() - r.width);
  }
  ct->SetAnchoredPosition(a);
  setUpdateRectItem(GetFirstVisibleLine());
}

void UIWarpContent::ResetPos() {
  if (engine::ScrollRect* sr = Scroll()) sr->StopMovement();
  if (engine::RectTransform* ct = Content()) {
    Vector3 p = ct->localPosition();
    if (arrangement == Arrangement::Horizontal) p.x = 0.0f;
    else p.y = 0.0f;
    p.z = 0.0f;
    ct->SetLocalPosition(p);
  }
  if (itemCount_ != 0) setUpdateRectItem(0);
}

// ---- clean-up ------------------------------------------------------------------------

void UIWarpContent::OnDestroy() {
  if (engine::ScrollRect* old = listenedScroll_.get()) old->onValueChanged.RemoveListener(scrollListener_);
  listenedScroll_.reset();
  scrollRect.set(nullptr);
  content.set(nullptr);
  onInitializeItem = nullptr;
  onInitializeItemLua.Release();
  onBeginDragLua.Release();
  onStopLua.Release();
  ClearItems();
  pool_.Close();
  goItemPrefab.set(nullptr);
}

// ---- registration --------------------------------------------------------------------

void UIWarpContent::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UIWarpContent>("UIWarpContent", [](auto& f, auto& c) {
      f("CanLerp", c.CanLerp);
      f("arrangement", engine::MemberOf(c.arrangement, Arrangement::Horizontal, Arrangement::Ignore, "arrangement"));
      f("lerpType", c.lerpType);
      f("maxPerLine", c.maxPerLine);
      f("cellWidth", c.cellWidth);
      f("cellHeight", c.cellHeight);
      f("cellWidthSpace", c.cellWidthSpace);
      f("cellHeightSpace", c.cellHeightSpace);
      f("viewCount", c.viewCount);
      f("FixMaxCount", c.FixMaxCount);
      f("visibleCount", c.visibleCount);
      f("offsetForVisible", c.offsetForVisible);
      f("notIndexingAuto", c.notIndexingAuto);
      f("ChangeItemSize", c.ChangeItemSize);
      f("scrollRect", engine::RefPath(c.scrollRect));
      f("content", engine::RefPath(c.content));
      f("goItemPrefab", engine::RefPath(c.goItemPrefab));
    });
  });
}

}  // namespace ui
