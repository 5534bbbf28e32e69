#include "ui/lists/ui_diff_size_warp_content.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_fields.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "lua/stack.h"
#include "ui/lists/list_settings.h"
#include "ui/text/re_scroll_rect.h"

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

float UIDiffSizeWarpContent::HeldGap(bool vertical) const {
  return HeldListSetting(gapHeld_[vertical ? 1 : 0], vertical ? spacing.y : spacing.x, kMostItemSize, 0.0f,
                         "UIDiffSizeWarpContent", gameObject()->name(), vertical ? "spacing.y" : "spacing.x");
}

const std::vector<float>& UIDiffSizeWarpContent::Offsets() const {
  const std::size_t want = static_cast<std::size_t>(GetItemCount()) + 1;
  if (!offsetsValid_ || offsets_.size() != want) {
    // Records only added at the end since the last sum, with the same
    // gap and layout: the sum goes on from the last known offset.
    const float gap = Gap();
    const bool appended = offsetsValid_ && !offsets_.empty() && offsets_.size() < want && offsetsGap_ == gap &&
                          offsetsLayout_ == layout;
    const std::size_t from = appended ? offsets_.size() - 1 : 0;
    offsets_.resize(want);
    float sum = offsets_[from];
    if (!appended) offsets_[0] = sum = 0.0f;
    const bool vertical = layout == Layout::Vertical;
    for (std::size_t i = from; i < lstData->size(); ++i) {
      const ListItemData& r = (*lstData)[i];
      sum += Step(vertical ? r.itemSize.y : r.itemSize.x, gap);
      offsets_[i + 1] = sum;
    }
    offsetsValid_ = true;
    offsetsGap_ = gap;
    offsetsLayout_ = layout;
  }
  return offsets_;
}

Vector2 UIDiffSizeWarpContent::GetSizeAt(std::int32_t position) const {
  if (position >= 0 && position < GetItemCount()) return (*lstData)[static_cast<std::size_t>(position)].itemSize;
  engine::Debug::LogError("Current index is out of range:" + std::to_string(position));
  return Vector2(0.0f);
}

Vector2 UIDiffSizeWarpContent::GetItemPosition(std::int32_t position) const {
  const std::int32_t n = GetItemCount();
  const std::int32_t q = std::clamp(position >= n ? n - 1 : position, 0, n);
  const float sum = Offsets()[static_cast<std::size_t>(q)];
  return layout == Layout::Vertical ? Vector2(0.0f, -sum) : Vector2(sum, 0.0f);
}

Vector2 UIDiffSizeWarpContent::GetContentSize() const {
  const float sum = Offsets().back();
  return layout == Layout::Vertical ? Vector2(viewSize.x, sum) : Vector2(sum, viewSize.y);
}

std::int32_t UIDiffSizeWarpContent::GetFirstIndex() const {
  const engine::RectTransform* ct = ContentOf();
  const Vector2 a = ct ? ct->anchoredPosition() : Vector2(0.0f);
  const std::int32_t n = GetItemCount();
  if (n == 0) return 0;
  // The first record whose far edge (with one spacing more on a vertical
  // list, so that it leaves two spacings past the view's edge) lies beyond
  // the scrolled distance. A negative spacing draws each record over the
  // one before it: a vertical record then stays until its own far edge has
  // passed the view's edge (a record stacked on the one before it no
  // later), not two spacings before it.
  const std::vector<float>& off = Offsets();
  const float limit = layout == Layout::Vertical ? a.y - std::abs(Gap()) : -a.x + Gap();
  const auto it = std::upper_bound(off.begin() + 1, off.end(), limit);
  const auto k = static_cast<std::int32_t>(it - (off.begin() + 1));
  // Past the last record the last one stays first: nothing from the start
  // of the list is shown there.
  return std::min(k, n - 1);
}

std::int32_t UIDiffSizeWarpContent::GetViewCount() const {
  const std::int32_t f = GetFirstIndex();
  const std::int32_t n = GetItemCount();
  if (n == 0) return 1;
  const float view = layout == Layout::Vertical ? viewSize.y : viewSize.x;
  const std::vector<float>& off = Offsets();
  // The fewest records from f that fill the view (all that are left when they do not).
  const auto begin = off.begin() + f;
  const auto it = std::lower_bound(begin, off.end(), off[static_cast<std::size_t>(f)] + view);
  const auto fill = it == off.end() ? n - f : static_cast<std::int32_t>(it - begin);
  // A record taller than the view may start well above it: the records
  // below it come into view as it leaves, more than those that fill the
  // view from its start. The window reaches the last record that starts
  // inside the view (it shows one record past the count).
  const engine::RectTransform* ct = ContentOf();
  const Vector2 a = ct ? ct->anchoredPosition() : Vector2(0.0f);
  const float bottom = (layout == Layout::Vertical ? a.y : -a.x) + view;
  const auto below = std::lower_bound(begin, off.begin() + n, bottom);
  const auto inView = static_cast<std::int32_t>(below - begin) - 1;  // records after f starting in view
  const std::int32_t c = std::max(fill, inView - 1);
  return c + 1;
}

std::int32_t UIDiffSizeWarpContent::GetShowCount() const {
  // Positions first .. first + count are shown: no more than the list shows at once.
  return std::min({GetViewCount(), GetItemCount() - GetFirstIndex(), kMaxWindowObjects - 1});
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
  CheckSize(record);
  switch (static_cast<LoadType>(kind)) {
    case LoadType::Top:
      lstTopData.push_back(std::move(record));
      return;
    case LoadType::Default:
      // The offsets known stay: the next read sums the new record's only (a
      // notice of many lines, added one by one, summed them all for each).
      lstData->push_back(std::move(record));
      SetItemList(lstData);
      UpdateContentSize();
      return;
    case LoadType::Bottom:
      lstBottomData.push_back(std::move(record));
      return;
  }
}

void UIDiffSizeWarpContent::SetItems(ItemList items) {
  ReleaseShown();
  for (ListItemData& r : items) {
    r.ItemPoolCtrl.reset();
    CheckSize(r);
  }
  *lstData = std::move(items);
  ++itemsSet_;
  contentUnsized_ = true;
  SizesChanged();
}

void UIDiffSizeWarpContent::SetTopItems(ItemList items) {
  for (ListItemData& r : items) CheckSize(r);
  lstTopData = std::move(items);
}

void UIDiffSizeWarpContent::CheckSize(ListItemData& record) {
  const Vector2 asked = record.itemSize;
  auto usable = [](float v) { return v >= 0.0f && v <= kMostItemSize; };
  if (usable(asked.x) && usable(asked.y)) return;
  record.itemSize = Vector2(usable(asked.x) ? asked.x : 0.0f, usable(asked.y) ? asked.y : 0.0f);
  const std::uint64_t bits = (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(asked.x)) << 32) |
                             std::bit_cast<std::uint32_t>(asked.y);
  if (sizeSaid_ && sizeSaidBits_ == bits) return;
  sizeSaid_ = true;
  sizeSaidBits_ = bits;
  const auto text = ListNumberText;
  engine::Debug::LogError("[UIDiffSizeWarpContent] " + gameObject()->name() + ": the size (" + text(asked.x) + ", " +
                          text(asked.y) + ") of item " + std::to_string(record.index) + " is out of 0 to " +
                          text(kMostItemSize) + "; it is taken as (" + text(record.itemSize.x) + ", " +
                          text(record.itemSize.y) + ")");
}

void UIDiffSizeWarpContent::ClearItems() {
  ReleaseShown();
  lstSpareData->clear();
  SizesChanged();
  Init();
  if (engine::RectTransform* ct = ContentOf()) ct->SetSizeDelta(Vector2(ct->sizeDelta().x, 0.0f));
  SetItemList(lstSpareData);
}

void UIDiffSizeWarpContent::Init() {
  engine::ScrollRect* sr = ScrollRectOf();
  engine::RectTransform* ct = ContentOf();
  if (sr) {
    // Only this list's own listener is replaced: others on the view keep theirs.
    if (engine::ScrollRect* old = listenedScroll_.get()) old->onValueChanged.RemoveListener(scrollListener_);
    engine::Ref<UIDiffSizeWarpContent> self(this);
    scrollListener_ = sr->onValueChanged.AddListener([self](Vector2) {
      if (self) self->OnScrollValueChanged();
    });
    listenedScroll_ = engine::Ref<engine::ScrollRect>(sr);
    if (auto* re = dynamic_cast<ReScrollRect*>(sr)) {
      re->OnPointerDownWithParam.Assign([self](engine::PointerEventData& e) {
        if (self) self->OnScrollBeginDrag(e);
      });
      re->OnPointerUpWithParam.Assign([self](engine::PointerEventData& e) {
        if (self) self->OnScrollEndDrag(e);
      });
    }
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
  // The objects go back; the records stay, so that records a script put in
  // the list before the first AddItem are shown with it.
  ReleaseShown();
  engine::GameObject* prefab = Prefab();
  if (!prefab) {
    if (!reportedMissing)
      engine::Debug::LogError("[UIDiffSizeWarpContent] " + gameObject()->name() + ": no item template; no item is shown");
    reportedMissing = true;
    return;
  }
  if (!ct) return;
  OpenPool(prefab, ct->gameObject());
}

void UIDiffSizeWarpContent::OpenPool(engine::GameObject* prefab, engine::GameObject* parent) {
  // A pool of another template's copies goes (its objects with it, at the
  // end of the frame): the lines from here on are copies of this one.
  if (const core::GameObjectPool* open = pool_.Get(); open && open->Prefab() != prefab) pool_.Close();
  prefabName = prefab->name();
  pool_.Open(prefabName + std::to_string(GetInstanceID()), prefab, 4, parent);
}

void UIDiffSizeWarpContent::TakeNewTemplate() {
  const core::GameObjectPool* open = pool_.Get();
  engine::GameObject* prefab = Prefab();
  if (!open || !prefab || open->Prefab() == prefab) return;
  engine::RectTransform* ct = ContentOf();
  if (!ct) return;
  ReleaseShown();
  OpenPool(prefab, ct->gameObject());
}

void UIDiffSizeWarpContent::SetItemList(std::shared_ptr<ItemList> list) {
  if (list != lstData) {
    ReleaseShown();
    lstData = std::move(list);
    SizesChanged();
  }
  const float height = GetContentSize().y;
  if (needMoveTop && viewSize.y < height) {
    if (engine::RectTransform* ct = ContentOf()) ct->SetAnchoredPosition(Vector2(0.0f, height - viewSize.y));
  }
  UpdateItems();
}

void UIDiffSizeWarpContent::UpdateContentSize() {
  contentUnsized_ = false;
  if (engine::RectTransform* ct = ContentOf()) ct->SetSizeDelta(GetContentSize());
}

void UIDiffSizeWarpContent::ReleaseShown() {
  const auto n = static_cast<std::int32_t>(lstData->size());
  for (std::int32_t p = shownFirst_; p < std::min(shownEnd_, n); ++p) ReleaseItem((*lstData)[static_cast<std::size_t>(p)]);
  shownFirst_ = shownEnd_ = 0;
}

void UIDiffSizeWarpContent::UpdateItems() {
  // A fill that set the records anew gave every object back and laid out
  // nothing: the layout goes on over the records as they are now. A script
  // that sets them from every fill is laid out no more often than the
  // window holds objects.
  for (std::int32_t again = 0; LayOutOnce() && again < kMaxWindowObjects; ++again) {
  }
}

bool UIDiffSizeWarpContent::LayOutOnce() {
  // Records set anew are laid out in a content as long as they are: one
  // left as long as the records before would stand the view far past a
  // shorter list (nothing shown) or end it before a longer one's last lines.
  if (contentUnsized_ && listenedScroll_) UpdateContentSize();
  TakeNewTemplate();
  const std::int32_t f = GetFirstIndex();
  const std::int32_t n = GetShowCount();
  const std::int32_t count = GetItemCount();
  const std::int32_t asked = std::min(std::min(GetViewCount(), count - f) + 1, count - f);
  const bool cut = asked > kMaxWindowObjects;
  if (cut && !windowCutSaid_)
    engine::Debug::LogError("[UIDiffSizeWarpContent] " + gameObject()->name() + ": " + std::to_string(asked) +
                            " items in view, more than the " + std::to_string(kMaxWindowObjects) +
                            " objects a list shows at once; it shows " + std::to_string(kMaxWindowObjects));
  windowCutSaid_ = cut;
  // The positions f .. f + n are shown. Only those that leave the window
  // give their objects back, before the ones that enter take theirs.
  const std::int32_t first = std::min(f, count);
  const std::int32_t end = std::min(f + n + 1, count);
  const std::shared_ptr<ItemList> list = lstData;
  const std::uint64_t pass = ++layoutPass_;
  const std::uint64_t set = itemsSet_;
  for (std::int32_t p = shownFirst_; p < std::min(shownEnd_, count); ++p)
    if (p < first || p >= end) ReleaseItem((*list)[static_cast<std::size_t>(p)]);
  shownFirst_ = first;
  shownEnd_ = std::max(first, end);
  // A fill that laid the list out again (it moved the list, added, set or
  // cleared records) has shown the window it left: this layout ends there,
  // or it would give objects to records outside that window, or of a list
  // no longer shown, that no later layout gives back. One that set the
  // records anew took back the objects of this window: the window it would
  // go on with is no longer tracked.
  for (std::int32_t p = first; p < end && static_cast<std::size_t>(p) < list->size(); ++p) {
    ShowItem(list, static_cast<std::size_t>(p));
    if (layoutPass_ != pass || lstData != list) return false;
    if (itemsSet_ != set) return true;
  }
  const std::int32_t d = std::max(GetItemCount() + 2 - GetViewCount(), 1);
  OnProgress(std::clamp(static_cast<float>(f + 1) / static_cast<float>(d), 0.0f, 1.0f));
  return false;
}

void UIDiffSizeWarpContent::ShowItem(const std::shared_ptr<ItemList>& list, std::size_t position) {
  ListItemData* record = &(*list)[position];
  if (!record->ItemPoolCtrl) {
    engine::Ref<core::PoolCtrl> ctrl;
    engine::GameObject* go = pool_.Spawn(ctrl);
    if (!go) return;
    record->ItemPoolCtrl = ctrl;
    go->transform()->SetLocalScale(engine::vec::one);
    go->transform()->SetLocalPosition(engine::vec::zero);
    go->SetName(prefabName + std::to_string(record->index));
    // The cell takes this record's size and place before it is filled: a
    // recycled object never shows the size of the item it showed before.
    if (engine::RectTransform* rt = go->rectTransform()) {
      Vector2 size = rt->sizeDelta();
      (layout == Layout::Vertical ? size.y : size.x) =
          layout == Layout::Vertical ? record->itemSize.y : record->itemSize.x;
      rt->SetSizeDelta(size);
      rt->SetAnchoredPosition(GetItemPosition(record->index));
    }
    const std::int32_t index = record->index;
    const engine::Ref<engine::GameObject> keep(go);
    if (onInitializeItem) onInitializeItem(go, index);
    if (keep && onInitializeItemLua.IsAlive()) {
      if (selfTable_.IsAlive()) onInitializeItemLua.Invoke(selfTable_, go, index);
      else onInitializeItemLua.Invoke(go, index);
    }
    // The callbacks may have changed the list.
    if (position >= list->size()) return;
    record = &(*list)[position];
  }
  if (core::PoolCtrl* ctrl = record->ItemPoolCtrl.get()) {
    if (engine::RectTransform* rt = ctrl->gameObject()->rectTransform())
      rt->SetAnchoredPosition(GetItemPosition(record->index));
  }
}

void UIDiffSizeWarpContent::ReleaseItem(ListItemData& record) { ListPool::GiveBack(record.ItemPoolCtrl, prefabName); }

void UIDiffSizeWarpContent::OnScrollValueChanged() {
  const std::int32_t f = GetFirstIndex();
  // The window moves at either end: below a record taller than the view
  // records come in while the first stays the same.
  const std::int32_t end = std::min(f + GetShowCount() + 1, GetItemCount());
  // Against the window last laid out, whatever laid it out: a layout of
  // another cause (a refresh, records set anew) leaves lastFirstIndex as the
  // last scroll left it, and a scroll back onto that line would keep the
  // window of the other place.
  if (f >= 0 && (f != lastFirstIndex || f != shownFirst_ || end != shownEnd_)) {
    UpdateItems();
    lastFirstIndex = f;
  }
}

// ---- history and new items -----------------------------------------------------------

void UIDiffSizeWarpContent::CallLua(const lua::LuaFunction& fn) const {
  if (!fn.IsAlive()) return;
  if (selfTable_.IsAlive()) fn.Invoke(selfTable_);
  else fn.Invoke();
}

void UIDiffSizeWarpContent::OnScrollBeginDrag(engine::PointerEventData& e) { beginDragPos = e.position; }

void UIDiffSizeWarpContent::OnScrollEndDrag(engine::PointerEventData& e) {
  endDragPos = e.position;
  CheckScrollEdge();
}

void UIDiffSizeWarpContent::CheckScrollEdge() {
  TakeBackStoppedPulls();
  if (!scrollbar_) {
    if (engine::ScrollRect* sr = ScrollRectOf())
      scrollbar_ = engine::Ref<engine::Scrollbar>(layout == Layout::Vertical ? sr->verticalScrollbar()
                                                                             : sr->horizontalScrollbar());
  }
  engine::Scrollbar* bar = scrollbar_.get();
  if (!bar) return;
  const float v = bar->value();
  if (v == 1.0f) StartRoutine(LoadEdge(true));
  else if (v == 0.0f) StartRoutine(LoadEdge(false));
}

engine::Routine UIDiffSizeWarpContent::LoadEdge(bool top) {
  bool& can = top ? canLoadHistory : canLoadNew;
  if (!can) co_return;
  const auto running = std::make_shared<char>();
  PullOf(top).cooling = running;
  can = false;
  RequestItems(top);
  co_await engine::WaitForSeconds{1.0f};
  can = true;
}

void UIDiffSizeWarpContent::RequestItems(bool top) {
  const ItemList& pending = top ? lstTopData : lstBottomData;
  if (pending.empty()) CallLua(top ? onLoadHistoryItemLua : onLoadNewItemLua);
  if (!lstData->empty()) FlushPending(top);
}

void UIDiffSizeWarpContent::FlushPending(bool top) {
  ItemList& pending = top ? lstTopData : lstBottomData;
  if (pending.empty() || !isInited) return;
  ItemList& batch = PullOf(top).batch;
  batch.insert(batch.end(), pending.begin(), pending.end());
  pending.clear();
  if (!batch.empty()) StartRoutine(InsertItemsDelay(top));
}

void UIDiffSizeWarpContent::TakeBackStoppedPulls() {
  for (const bool top : {false, true}) {
    EdgePull& pull = PullOf(top);
    if (pull.cooling.expired()) (top ? canLoadHistory : canLoadNew) = true;
    if (pull.batch.empty() || !pull.inserting.expired()) continue;
    ItemList& pending = top ? lstTopData : lstBottomData;
    pending.insert(pending.begin(), pull.batch.begin(), pull.batch.end());
    pull.batch.clear();
  }
}

void UIDiffSizeWarpContent::OnEnable() { TakeBackStoppedPulls(); }

engine::Routine UIDiffSizeWarpContent::InsertItemsDelay(bool top) {
  const auto running = std::make_shared<char>();
  PullOf(top).inserting = running;
  co_await engine::WaitForSeconds{0.2f};
  ItemList batch = std::move(PullOf(top).batch);
  PullOf(top).batch.clear();
  // An insertion before this one took every record that waited with it.
  if (batch.empty()) co_return;
  float h = 0.0f;
  // The batch's lines stand along the vertical axis, whatever the layout.
  const float gap = HeldGap(true);
  for (const ListItemData& r : batch) h += Step(r.itemSize.y, gap);
  const auto m = static_cast<std::int32_t>(batch.size());
  const float firstHeight = batch.empty() ? 0.0f : batch.front().itemSize.y;
  ItemList& items = *lstData;
  if (top) {
    for (ListItemData& r : items) r.index += m;
    items.insert(items.begin(), batch.begin(), batch.end());
    shownFirst_ += m;
    shownEnd_ += m;
  } else {
    const auto c = static_cast<std::int32_t>(items.size());
    for (ListItemData& r : batch) r.index += c;
    items.insert(items.end(), batch.begin(), batch.end());
  }
  SizesChanged();
  CallLua(top ? onHistoryAddLua : onNewItemAddLua);
  UpdateContentSize();
  // The content takes its corrected place before the window is laid out,
  // so that only the rows in view at that place get objects.
  const float drag = std::abs(endDragPos.y - beginDragPos.y);
  if (engine::RectTransform* ct = ContentOf()) {
    Vector2 a = ct->anchoredPosition();
    a.y += top ? h - drag : Step(firstHeight, gap) + drag;
    ct->SetAnchoredPosition(a);
  }
  UpdateItems();
}

// ---- clicks --------------------------------------------------------------------------

Vector2 UIDiffSizeWarpContent::GetViewCorner() const {
  engine::ScrollRect* sr = ScrollRectOf();
  engine::RectTransform* rt = sr ? sr->gameObject()->rectTransform() : gameObject()->rectTransform();
  if (!rt) return Vector2(0.0f);
  engine::Vector3 corners[4];
  rt->GetWorldCorners(corners);
  engine::Vector3 corner = corners[1];
  const engine::Canvas* canvas = engine::Canvas::NearestTo(gameObject());
  if (canvas && canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay) {
    if (const engine::Camera* cam = canvas->worldCamera()) return Vector2(cam->WorldToScreenPoint(corner));
  }
  return Vector2(corner);
}

void UIDiffSizeWarpContent::OnPointerClick(engine::PointerEventData& e) {
  if (!isInited) return;
  engine::RectTransform* ct = ContentOf();
  if (!ct) return;
  const Vector2 P = e.position;
  const Vector2 C = GetViewCorner();
  const Vector2 a = ct->anchoredPosition();
  const engine::Rect r = ct->rect();
  const float hx = P.x - C.x - a.x - 0.5f * r.width;
  const float hy = P.y - C.y - a.y + 0.5f * r.height;
  const std::int32_t f = GetFirstIndex();
  for (std::int32_t i = 0; i < GetShowCount(); ++i) {
    const std::int32_t q = f + i;
    const Vector2 pos = GetItemPosition(q);
    const Vector2 size = GetSizeAt(q);
    if (std::abs(hx - pos.x) <= 0.5f * size.x && std::abs(hy - pos.y) <= 0.5f * size.y) {
      OnClick(q);
      return;
    }
  }
}

// ---- clean-up ------------------------------------------------------------------------

void UIDiffSizeWarpContent::OnDestroy() {
  if (engine::ScrollRect* old = listenedScroll_.get()) old->onValueChanged.RemoveListener(scrollListener_);
  onInitializeItemLua.Release();
  onLoadHistoryItemLua.Release();
  onHistoryAddLua.Release();
  onLoadNewItemLua.Release();
  onNewItemAddLua.Release();
  ReleaseShown();
  // The list's pool goes with it.
  pool_.Close();
}

// ---- the item behaviour --------------------------------------------------------------

Vector2 DiffSizeContentItem::GetItemSize(std::int32_t index, const std::vector<ListItemData>& list) {
  return list.at(static_cast<std::size_t>(index)).itemSize;
}

void DiffSizeContentItem::SetData(const ListItemData& record) {
  const std::string name = std::to_string(record.index);
  if (engine::Text* t = text.get(this)) t->set_text(name);
  gameObject()->SetName(name);
  if (!rectTrans_) rectTrans_ = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  if (engine::RectTransform* rt = rectTrans_.get()) rt->SetSizeDelta(Vector2(rt->sizeDelta().x, record.itemSize.y));
}

// ---- registration --------------------------------------------------------------------

void UIDiffSizeWarpContent::Register() {
  static engine::OncePerWorld once;
  once([] {
    // A value of the wrong kind keeps the field as it is.
    engine::ComponentRegistry::Register<UIDiffSizeWarpContent>("UIDiffSizeWarpContent", [](auto& f, auto& l) {
      // Any number but 1 (Horizontal) lays the list out vertically; one past
      // an int keeps the layout (it is not wrapped round into 1).
      f("layout", engine::CustomLoad(l.layout, [](const nlohmann::json& j, Layout& out) {
          if (!j.is_number_integer() || !engine::field_detail::FitsOrWarn<int>("layout", j)) return false;
          out = j.get<int>() == 1 ? Layout::Horizontal : Layout::Vertical;
          return true;
        }));
      f("spacing", engine::AllNumbers(l.spacing));
      f("needMoveTop", l.needMoveTop);
      f("alignment", engine::InRange(l.alignment, Alignment::Bottom));
      f("itemPrefab", engine::RefPath(l.itemPrefab));
    });
    engine::ComponentRegistry::Register<DiffSizeContentItem>("DiffSizeContentItem",
                                                             [](auto& f, auto& c) { f("text", engine::RefPath(c.text)); });
    ReScrollRect::Register();
  });
}

}  // namespace ui
