#include "ui/interaction/ui_replace_display_item.h"

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {

engine::GameObject* UIReplaceDisplayItem::prefab() const {
  engine::Transform* t = Prefab.get(this);
  return t ? t->gameObject() : nullptr;
}

void UIReplaceDisplayItem::set_prefab(engine::GameObject* go) { Prefab.set(go ? go->transform() : nullptr); }

std::vector<engine::GameObject*> UIReplaceDisplayItem::shown() const {
  std::vector<engine::GameObject*> out;
  for (const ItemRecord& r : m_ShowList) out.push_back(r.ItemGo.get());
  return out;
}

void UIReplaceDisplayItem::Awake() {
  const engine::Ref<UIReplaceDisplayItem> self(this);
  m_HideHandler = [self](const engine::Ref<engine::Object>& para) {
    if (self) self->ForceHide(dynamic_cast<engine::GameObject*>(para.get()));
  };
}

namespace {
struct Hiding {
  int& depth;
  explicit Hiding(int& d) : depth(d) { ++depth; }
  ~Hiding() { --depth; }
  Hiding(const Hiding&) = delete;
  Hiding& operator=(const Hiding&) = delete;
};
}  // namespace

void UIReplaceDisplayItem::AddOne() {
  // the queue is full: this request is dropped
  if (MaxWaitCount > 0 && waitCount() >= MaxWaitCount) return;
  // Asked from a callback of a hide: served at the next frame, so that a
  // hide asking for the next copy does not hide that copy again in the same
  // pass, and that copy's request the next, for good.
  if (m_Hiding > 0) {
    ++m_NextFrameWaitCount;
    return;
  }
  ++m_WaitCount;
  DropDestroyedShown();
  if (static_cast<std::int32_t>(m_ShowList.size()) < MaxCount) FillFreePlaces();
  else ReplaceExpired();
}

void UIReplaceDisplayItem::FillFreePlaces() {
  while (m_WaitCount > 0 && static_cast<std::int32_t>(m_ShowList.size()) < MaxCount) {
    const std::int32_t waiting = m_WaitCount;
    TryShowNext();
    if (m_WaitCount == waiting) return;  // no copy could be made
  }
}

void UIReplaceDisplayItem::TryShowNext() {
  if (m_WaitCount < 1 || static_cast<std::int32_t>(m_ShowList.size()) >= MaxCount) return;
  // A hidden copy that a script destroyed since (in OnHide, or with the
  // container's children) is no copy to show, nor one destroyed in this
  // frame: it goes at the end of the frame, and its place would stand empty.
  std::erase_if(m_FreeQueue, [](const ItemRecord& r) { return !r.ItemGo || r.ItemGo->destroyQueued(); });
  // Without a template no copy can be made: the request keeps waiting.
  if (m_FreeQueue.empty() && !prefab()) return;
  // Nor from a template that holds the queue (its own object, or one above
  // it): a copy would take every copy made so far along, doubling the
  // objects at each request.
  if (m_FreeQueue.empty() && HoldsQueue(Prefab.get(this))) return;
  ItemRecord r = TakeItem();
  --m_WaitCount;
  engine::GameObject* go = r.ItemGo.get();
  if (OnShowNext) {
    const auto fn = OnShowNext;
    fn(go);
  }
  // The record may have been hidden by the callback; find it again.
  for (ItemRecord& shown : m_ShowList)
    if (shown.ItemGo.get() == go && go) {
      shown.Timer = m_TimerMgr.Wait(RemainSeconds, engine::Ref<engine::Object>(go), m_HideHandler);
      break;
    }
}

bool UIReplaceDisplayItem::HoldsQueue(engine::Transform* tpl) {
  if (!tpl || !transform()->IsChildOf(tpl)) return false;
  if (m_RefusedPrefabId != tpl->GetInstanceID()) {
    m_RefusedPrefabId = tpl->GetInstanceID();
    engine::Debug::LogError("[UIReplaceDisplayItem] '" + gameObject()->name() + "' is given the template '" +
                            tpl->gameObject()->name() + "', which holds the queue: no copy is made of it");
  }
  return true;
}

UIReplaceDisplayItem::ItemRecord UIReplaceDisplayItem::TakeItem() {
  ItemRecord r;
  if (m_FreeQueue.empty()) {
    engine::GameObject* copy = engine::Object::Instantiate(prefab());
    copy->transform()->SetParent(transform(), true);
    copy->transform()->SetLocalScale(engine::Vector3(1.0f));
    copy->transform()->SetLocalRotation(engine::kIdentity);
    r.ItemGo = engine::Ref<engine::GameObject>(copy);
  } else {
    r = m_FreeQueue.front();
    m_FreeQueue.pop_front();
  }
  r.StartTime = engine::Time::time();
  if (engine::GameObject* go = r.ItemGo.get()) {
    go->transform()->SetAsLastSibling();
    go->SetActive(true);
  }
  m_ShowList.push_back(r);
  return r;
}

void UIReplaceDisplayItem::ReplaceExpired() {
  const Hiding hiding(m_Hiding);
  while (m_WaitCount > 0 && !m_ShowList.empty()) {
    if (engine::Time::time() - m_ShowList.front().StartTime < MinSeconds) return;
    const std::size_t before = m_ShowList.size();
    HideAt(0);
    TryShowNext();
    if (m_ShowList.size() < before) return;  // nothing could take the place
  }
}

void UIReplaceDisplayItem::ForceHide(engine::GameObject* item) {
  if (!item) return;
  for (std::size_t i = 0; i < m_ShowList.size(); ++i) {
    if (m_ShowList[i].ItemGo.get() != item) continue;
    HideAt(i);
    TryShowNext();
    return;
  }
}

void UIReplaceDisplayItem::HideAt(std::size_t i) {
  if (i >= m_ShowList.size()) return;
  ItemRecord r = m_ShowList[i];
  m_ShowList.erase(m_ShowList.begin() + static_cast<std::ptrdiff_t>(i));
  if (engine::GameObject* go = r.ItemGo.get()) go->SetActive(false);
  if (r.Timer) {
    r.Timer->Stop();
    r.Timer.reset();
  }
  // A copy destroyed by someone else is not kept for reuse.
  if (r.ItemGo) m_FreeQueue.push_back(r);
  if (OnHide) {
    const auto fn = OnHide;
    fn(r.ItemGo.get());
  }
}

void UIReplaceDisplayItem::DropDestroyedShown() {
  // Its hide timer would find no object to hide, and the place would stay
  // taken by nothing until a replacement, which would hand OnHide nothing.
  // A copy destroyed in this frame goes at its end: its place is free now.
  std::erase_if(m_ShowList, [](ItemRecord& r) {
    if (r.ItemGo && !r.ItemGo->destroyQueued()) return false;
    if (r.Timer) r.Timer->Stop();
    return true;
  });
}

void UIReplaceDisplayItem::Update() {
  DropDestroyedShown();
  {
    const Hiding hiding(m_Hiding);
    m_TimerMgr.OnUpdate(engine::Time::deltaTime());
  }
  // The requests that the hides before asked for.
  m_WaitCount += m_NextFrameWaitCount;
  m_NextFrameWaitCount = 0;
  // Places that a raised MaxCount opened are taken by the waiting requests.
  FillFreePlaces();
  ReplaceExpired();
}

}  // namespace ui
