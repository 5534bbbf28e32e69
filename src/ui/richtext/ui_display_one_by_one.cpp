#include "ui/richtext/ui_display_one_by_one.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/tween/tween.h"

namespace ui {

void UIDisplayOneByOne::Awake() { BuildPool(); }

void UIDisplayOneByOne::SetPrefab(engine::GameObject* prefab) {
  Prefab.set(prefab ? prefab->transform() : nullptr);
  BuildPool();
}

void UIDisplayOneByOne::BuildPool() {
  engine::Transform* p = Prefab.get(this);
  if (!p || pool_) return;
  // A template that holds this display (its own object or one above it)
  // would be copied with a display of its own, which builds a pool of the
  // same kind of template as it wakes, and so on without end.
  if (transform()->IsChildOf(p)) {
    engine::Debug::LogError("[UIDisplayOneByOne] " + gameObject()->name() + ": its template " + p->gameObject()->name() +
                            " holds the display itself; no item is shown");
    return;
  }
  pool_ = std::make_unique<core::GameObjectPool>(
      "_", p->gameObject(), 2,
      [](engine::GameObject* go) {
        go->transform()->SetLocalScale(engine::Vector3(1.0f));
        go->transform()->SetLocalPosition(engine::Vector3(0.0f));
      },
      false, gameObject(), false);
}

void UIDisplayOneByOne::Update() { timerMgr_.OnUpdate(engine::Time::deltaTime()); }

void UIDisplayOneByOne::OnDestroy() { timerMgr_.Clear(); }

void UIDisplayOneByOne::ShowOne() {
  ++pendingShows_;
  if (!scheduled_) ShowNext();
}

void UIDisplayOneByOne::Schedule(float delay) {
  scheduled_ = true;
  const engine::Ref<UIDisplayOneByOne> self(this);
  Tweens::DelayedCall(
      delay,
      [self] {
        if (!self) return;
        self->scheduled_ = false;
        self->ShowNext();
      },
      false);
}

void UIDisplayOneByOne::ShowNext() {
  if (pendingShows_ < 1 || !pool_) return;
  // Every show waits out the interval since the last one, however many are
  // waiting, so that no item is replaced the moment it appears.
  const float wait = shownOnce_ ? MiniInterval - (engine::Time::time() - lastShowTime_) : 0.0f;
  if (wait > 0.0f) {
    Schedule(wait);
    return;
  }
  if (engine::GameObject* old = currentItem_.get()) {
    Recycle(old);
    if (recycleTimer_) recycleTimer_->Stop();
    recycleTimer_.reset();
  }
  --pendingShows_;
  engine::GameObject* item = pool_->Spawn(engine::Vector3(0.0f), engine::kIdentity);
  if (!item) return;
  currentItem_ = engine::Ref<engine::GameObject>(item);
  const std::uint64_t serial = ++showSerial_;
  if (engine::RectTransform* rt = item->rectTransform()) rt->SetAnchoredPosition3D(engine::Vector3(0.0f));
  lastShowTime_ = engine::Time::time();
  shownOnce_ = true;
  if (OnShowItem) {
    const auto fn = OnShowItem;
    fn(item);
  }
  if (AutoRecycleTime > 0.0f) {
    const engine::Ref<UIDisplayOneByOne> self(this);
    const engine::Ref<engine::GameObject> ref(item);
    recycleTimer_ = timerMgr_.Wait(AutoRecycleTime, [self, ref, serial] {
      // Only the item of this very show, while it is still showing.
      if (self && ref && self->showSerial_ == serial && self->currentItem_.get() == ref.get())
        self->Recycle(ref.get());
    });
  }
  if (pendingShows_ > 0 && !scheduled_) Schedule(MiniInterval);
}

bool UIDisplayOneByOne::Recycle(engine::GameObject* item) {
  if (!engine::Ref<engine::GameObject>(item) || !pool_) return false;
  const auto& all = pool_->GetAllObjects();
  if (std::none_of(all.begin(), all.end(), [item](const auto& r) { return r.get() == item; })) return false;
  const auto idle = pool_->GetUnspawnObjects();
  if (std::any_of(idle.begin(), idle.end(), [item](const auto& r) { return r.get() == item; })) return false;
  if (item == currentItem_.get()) currentItem_.reset();
  return pool_->UnSpawn(item);
}

}  // namespace ui
