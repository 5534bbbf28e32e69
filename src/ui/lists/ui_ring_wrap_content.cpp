#include "ui/lists/ui_ring_wrap_content.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/transform.h"
#include "lua/stack.h"
#include "ui/lists/list_settings.h"

namespace ui {

using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr std::int32_t kNoSlot = INT_MIN;
}  // namespace

// ---- geometry ------------------------------------------------------------------------

float UIRingWrapContent::Held(float asked, float most, float fallback, const char* what,
                              engine::HeldSetting& held) const {
  return HeldListSetting(held, asked, most, fallback, "UIRingWrapContent", gameObject()->name(), what);
}

bool UIRingWrapContent::GetItemPosition(std::int32_t slot, Vector3& position) const {
  position = Vector3(0.0f);
  if (m_ViewItemNum < 1) return false;
  float t = static_cast<float>(slot) * ItemOffsetAngle() + static_cast<float>(slot) * OneItemAngle();
  float s = StartOffsetAngle();
  if (m_RingDirection == RingDirection::contraclockwise) {
    t = -t;
    s = -s;
  }
  const float r = (s + (t + StartAngle())) * 0.017453292f;
  const float radius = Radius();
  position = Vector3(radius * std::cos(r), radius * std::sin(r), 0.0f);
  return true;
}

std::int32_t UIRingWrapContent::GetFirstIndex() const {
  const float step = Step();
  // A ring whose items take no angle, or an angle of no number (a script's
  // 0/0), has no window to move.
  if (step == 0.0f || !std::isfinite(step) || !std::isfinite(m_CurrentAngle)) return 0;
  if (m_ShowType == RingShowType::Loop) {
    // Turned past its first item the ring shows the last ones again.
    const float turned = m_RingDirection == RingDirection::clockwise ? -m_CurrentAngle : m_CurrentAngle;
    const float f = std::floor(turned / step);
    return static_cast<std::int32_t>(std::clamp(f, -1e9f, 1e9f));
  }
  const float f = std::fabs(m_CurrentAngle) / std::fabs(step);
  return static_cast<std::int32_t>(std::min(f, 1e9f));
}

// ---- the window ----------------------------------------------------------------------

void UIRingWrapContent::RefreshItems(std::int32_t first) {
  const auto n = static_cast<std::int32_t>(m_ItemDataList.size());
  if (n < 1) return;
  // Which window slot each record shows in: the slot's own index, or in
  // Loop mode the slot's index wrapped into the records.
  slotOf_.assign(static_cast<std::size_t>(n), kNoSlot);
  const std::int64_t from = static_cast<std::int64_t>(first) - 1;
  // Past n + 1 slots every record has its slot (in Loop mode its first one):
  // a window a script set to 2^31 - 1 slots is walked no further.
  // No more items in view than the ring shows at once.
  std::int32_t view = m_ViewItemNum;
  if (view > kMaxWindowObjects) {
    if (n > kMaxWindowObjects && windowCutSaid_ != view) {
      windowCutSaid_ = view;
      engine::Debug::LogError("[UIRingWrapContent] " + gameObject()->name() + ": a window of " + std::to_string(view) +
                              " items asked, more than the " + std::to_string(kMaxWindowObjects) +
                              " a ring shows at once; it shows " + std::to_string(kMaxWindowObjects));
    }
    view = kMaxWindowObjects;
  }
  const std::int64_t to = std::min(static_cast<std::int64_t>(first) + view - 1, from + n);
  for (std::int64_t slot = from; slot <= to; ++slot) {
    std::int64_t i = slot;
    if (m_ShowType == RingShowType::Loop) i = ((slot % n) + n) % n;
    if (i < 0 || i >= n) continue;
    std::int32_t& s = slotOf_[static_cast<std::size_t>(i)];
    if (s == kNoSlot) s = static_cast<std::int32_t>(slot);
  }
  // Leaving objects go to the spares before entering items take them.
  for (std::int32_t i = 0; i < n; ++i)
    if (slotOf_[static_cast<std::size_t>(i)] == kNoSlot) HideItem(m_ItemDataList[static_cast<std::size_t>(i)]);
  // A fill callback that changed the records has shown what it needs itself.
  const std::uint64_t epoch = itemsEpoch_;
  for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(m_ItemDataList.size()); ++i) {
    const std::int32_t slot = slotOf_[static_cast<std::size_t>(i)];
    if (slot == kNoSlot) continue;
    ShowItem(static_cast<std::size_t>(i), slot);
    if (itemsEpoch_ != epoch) break;
  }
}

void UIRingWrapContent::HideItem(ItemData& record) {
  engine::GameObject* go = record.ItemObj.get();
  record.ItemObj.reset();
  if (!go) return;
  go->SetActive(false);
  spare_.emplace_back(go);
  // Its next object must be bound for it again.
  record.DirtyFlag = true;
}

void UIRingWrapContent::Bind(engine::GameObject* go, std::int32_t index) {
  const engine::Ref<engine::GameObject> keep(go);
  if (onInitializeItem) onInitializeItem(go, index);
  if (keep && onInitializeItemLua.IsAlive()) onInitializeItemLua.Invoke(onInitializeItemLuaSelf, go, index);
}

void UIRingWrapContent::ShowItem(std::size_t idx, std::int32_t slot) {
  ItemData& record = m_ItemDataList[idx];
  const std::int32_t i = record.Index;
  Vector3 position;
  if (!GetItemPosition(slot, position)) return;
  engine::RectTransform* ct = m_Content.get(this);
  if (!record.ItemObj) {
    engine::GameObject* go = nullptr;
    // A spare a script destroyed goes at the end of the frame: the item
    // given it would stand empty from then on, so it is passed over.
    while (!go && !spare_.empty()) {
      go = spare_.back().get();
      spare_.pop_back();
      if (go && go->destroyQueued()) go = nullptr;
    }
    engine::Transform* prefab = m_ItemPrefab.get(this);
    if (!go) {
      if (!prefab) return;
      go = engine::Object::Instantiate(prefab->gameObject());
      if (!go) return;
      ++made_;
      go->transform()->SetParent(ct, true);
    }
    go->SetName((prefab ? prefab->gameObject()->name() : std::string()) + std::to_string(i));
    go->SetActive(true);
    go->transform()->SetLocalScale(engine::vec::one);
    go->transform()->SetLocalPosition(position);
    go->transform()->SetRotation(engine::kIdentity);
    record.ItemObj = engine::Ref<engine::GameObject>(go);
    record.DirtyFlag = false;
    Bind(go, i);
    return;
  }
  engine::GameObject* go = record.ItemObj.get();
  if (record.DirtyFlag) {
    record.DirtyFlag = false;
    const std::uint64_t epoch = itemsEpoch_;
    const engine::Ref<engine::GameObject> kept(go);
    Bind(go, i);
    // `record` may be gone with the old records from here on.
    if (itemsEpoch_ != epoch || !kept || !m_ItemDataList[idx].ItemObj) return;
  }
  go->SetActive(true);
  go->transform()->SetLocalPosition(position);
  go->transform()->SetRotation(engine::kIdentity);
}

// ---- angles --------------------------------------------------------------------------

void UIRingWrapContent::CalculateAngleBounds() {
  const std::int32_t v = m_ViewItemNum;
  if (v < 1) return;
  const auto n = static_cast<float>(m_ItemDataList.size());
  const float s = StartAngle(), a = OneItemAngle(), o = ItemOffsetAngle();
  m_ViewAngleBounds = std::make_unique<AngleBounds>(s, s + static_cast<float>(v) * a + static_cast<float>(v - 1) * o);
  m_ContentAngleBounds = std::make_unique<AngleBounds>(s, s + n * a + (n - 1.0f) * o);
}

void UIRingWrapContent::UpdateAngleBounds() {
  if (!m_Content.get(this) || !m_ContentAngleBounds || !m_ViewAngleBounds) return;
  AngleBounds& content = *m_ContentAngleBounds;
  const AngleBounds& view = *m_ViewAngleBounds;
  const float s = StartAngle();
  // The content's range follows the angle exactly: a range left a little
  // past the start of the view would pin the target there for good.
  if (content.min() != m_CurrentAngle + s) content.set_min(m_CurrentAngle + s);
  if (m_ShowType != RingShowType::Normal || m_IsDragging || m_RingDirection != RingDirection::clockwise) return;
  if (content.min() > view.min()) {
    m_TargetAngle = view.min() - s;
  } else if (content.max() < view.max() - m_EndOffsetAngle) {
    // Where the last item meets the end of the view; a ring shorter than its
    // view meets it only past its start, and rests at its start instead (a
    // target past the start sent it there and back again for ever).
    m_TargetAngle = std::min(view.max() - 2.0f * content.extents() - s - m_EndOffsetAngle, view.min() - s);
  }
}

void UIRingWrapContent::LateUpdate() {
  if (!m_Content.get(this)) return;
  const float dt = engine::Time::unscaledDeltaTime();
  UpdateAngleBounds();
  if (std::fabs(m_AngleSpeed) > 0.1f || std::fabs(m_TargetAngle - m_CurrentAngle) > 0.1f)
    m_CurrentAngle = engine::SmoothDampAngle(m_CurrentAngle, m_TargetAngle, m_AngleSpeed, m_Elasticity, dt);
  else
    m_CurrentAngle = m_TargetAngle;
  UpdateItemPostion();
}

void UIRingWrapContent::UpdateItemPostion() {
  if (m_LastAppliedAngle == m_CurrentAngle) return;
  m_LastAppliedAngle = m_CurrentAngle;
  RefreshItems(GetFirstIndex());
  if (engine::RectTransform* ct = m_Content.get(this))
    ct->SetRotation(engine::AngleAxis(m_CurrentAngle, engine::Vector3(0.0f, 0.0f, 1.0f)));
}

// ---- dragging ------------------------------------------------------------------------

engine::RectTransform* UIRingWrapContent::DragRect() {
  if (!m_DragRect) m_DragRect = engine::Ref<engine::RectTransform>(m_Viewport.get(this));
  if (!m_DragRect) m_DragRect = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  return m_DragRect.get();
}

float UIRingWrapContent::GetPointerAngle(const Vector2& p) const {
  // Signed, so that a drag turns the ring the way it goes on either side of the pivot.
  const Vector2 r = m_ReferenceDir;
  return std::atan2(r.x * p.y - r.y * p.x, r.x * p.x + r.y * p.y);
}

bool UIRingWrapContent::Project(const engine::PointerEventData& e, Vector2& local) {
  engine::RectTransform* rect = DragRect();
  if (!rect) return false;
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, e.position, nullptr, local);
}

bool UIRingWrapContent::IsDragPointer(const engine::PointerEventData& e) const {
  return m_IsDragging && e.pointerId == m_DragPointer;
}

void UIRingWrapContent::OnBeginDrag(engine::PointerEventData& e) {
  if (e.button != engine::InputButton::Left || !IsActive()) return;
  // A second finger's drag leaves the first one's turn alone.
  if (m_IsDragging) return;
  m_DragStartCursor = Vector2(0.0f);
  Project(e, m_DragStartCursor);
  m_IsDragging = true;
  m_DragPointer = e.pointerId;
  m_DragStartAngle = m_CurrentAngle;
}

void UIRingWrapContent::OnDrag(engine::PointerEventData& e) {
  if (e.button != engine::InputButton::Left || !IsActive() || !IsDragPointer(e)) return;
  Vector2 p;
  if (!Project(e, p)) return;
  const float turned = engine::DeltaAngle(GetPointerAngle(m_DragStartCursor) * kRadToDeg, GetPointerAngle(p) * kRadToDeg);
  m_TargetAngle = m_DragStartAngle + turned;
  m_AngleSpeed = engine::DeltaAngle(GetPointerAngle(p) * kRadToDeg, GetPointerAngle(p - e.delta) * kRadToDeg);
  UpdateItemPostion();
}

void UIRingWrapContent::OnEndDrag(engine::PointerEventData& e) {
  if (e.button != engine::InputButton::Left || !IsDragPointer(e)) return;
  m_IsDragging = false;
}

void UIRingWrapContent::OnDisable() {
  m_IsDragging = false;
  m_AngleSpeed = 0.0f;
}

// ---- the records ---------------------------------------------------------------------

void UIRingWrapContent::InitItem(std::int32_t count) {
  if (count > kMaxItems) {
    engine::Debug::LogError("[UIRingWrapContent] " + gameObject()->name() + ": " + std::to_string(count) +
                            " items asked, more than the " + std::to_string(kMaxItems) + " a ring keeps; it keeps " +
                            std::to_string(kMaxItems));
    count = kMaxItems;
  }
  ClearItems();
  m_ItemDataList.resize(static_cast<std::size_t>(std::max(count, 0)));
  ReCreateAll();
}

void UIRingWrapContent::ReCreateAll() {
  const std::size_t n = m_ItemDataList.size();
  m_CurrentAngle = 0.0f;
  m_TargetAngle = 0.0f;
  ClearItems();
  m_ItemDataList.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_ItemDataList[i] = ItemData{static_cast<std::int32_t>(i), {}, true};
  CalculateAngleBounds();
  RefreshItems(0);
}

void UIRingWrapContent::AddItem() {
  if (itemCount() >= kMaxItems) {
    engine::Debug::LogError("[UIRingWrapContent] " + gameObject()->name() + ": an item added to " +
                            std::to_string(itemCount()) + ", more than the " + std::to_string(kMaxItems) +
                            " a ring keeps; it is not added");
    return;
  }
  ++itemsEpoch_;
  m_ItemDataList.push_back(ItemData{static_cast<std::int32_t>(m_ItemDataList.size()), {}, true});
  CalculateAngleBounds();
  RefreshItems(GetFirstIndex());
}

void UIRingWrapContent::DelItem(std::int32_t index) {
  if (index < 0 || index >= itemCount()) return;
  RemoveItem(index);
  CalculateAngleBounds();
  RefreshItems(0);
}

void UIRingWrapContent::RemoveItem(std::int32_t index) {
  if (index < 0)
    throw std::out_of_range("UIRingWrapContent.RemoveItem: index " + std::to_string(index) + " is out of range");
  if (index >= itemCount()) return;
  HideItem(m_ItemDataList[static_cast<std::size_t>(index)]);
  ++itemsEpoch_;
  m_ItemDataList.erase(m_ItemDataList.begin() + index);
  for (std::size_t i = static_cast<std::size_t>(index); i < m_ItemDataList.size(); ++i)
    m_ItemDataList[i].DirtyFlag = true;
  ReIndexItems();
}

void UIRingWrapContent::ReIndexItems() {
  for (std::size_t i = 0; i < m_ItemDataList.size(); ++i) m_ItemDataList[i].Index = static_cast<std::int32_t>(i);
}

void UIRingWrapContent::ClearItems() {
  for (ItemData& r : m_ItemDataList) {
    if (engine::GameObject* go = r.ItemObj.get()) engine::Object::Destroy(go);
    r.ItemObj.reset();
  }
  for (auto& spare : spare_)
    if (engine::GameObject* go = spare.get()) engine::Object::Destroy(go);
  spare_.clear();
  ++itemsEpoch_;
  m_ItemDataList.clear();
}

void UIRingWrapContent::UpdateItemData(std::int32_t index, const lua::LuaFunction& callback) {
  if (index < 1)
    throw std::out_of_range("UIRingWrapContent.UpdateItemData: index " + std::to_string(index) +
                            " is out of range (items count from 1)");
  if (index > itemCount()) return;
  const ItemData& r = m_ItemDataList[static_cast<std::size_t>(index - 1)];
  engine::GameObject* go = r.ItemObj.get();
  if (!go) return;
  if (callback.IsAlive()) callback.Invoke(onInitializeItemLuaSelf, go, index - 1);
  else if (onInitializeItemLua.IsAlive()) onInitializeItemLua.Invoke(onInitializeItemLuaSelf, go, index - 1);
}

void UIRingWrapContent::OnDestroy() {
  ClearItems();
  onInitializeItem = nullptr;
  // The script's function and table go with the ring.
  onInitializeItemLua.Release();
  onInitializeItemLuaSelf.Release();
}

void UIRingWrapContent::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UIRingWrapContent>("UIRingWrapContent", [](auto& f, auto& c) {
      f("m_Content", engine::RefPath(c.m_Content));
      f("m_ItemPrefab", engine::RefPath(c.m_ItemPrefab));
      f("m_Radius", c.m_Radius);
      f("m_ItemRadius", c.m_ItemRadius);
      f("m_StartAngle", c.m_StartAngle);
      f("m_StartOffsetAngle", c.m_StartOffsetAngle);
      f("m_EndOffsetAngle", c.m_EndOffsetAngle);
      f("m_OneItemAngle", c.m_OneItemAngle);
      f("m_ItemOffsetAngle", c.m_ItemOffsetAngle);
      f("m_ViewItemNum", c.m_ViewItemNum);
      f("m_Elasticity", c.m_Elasticity);
      f("m_Inertia", c.m_Inertia);
      f("m_Viewport", engine::RefPath(c.m_Viewport));
    });
  });
}

}  // namespace ui
