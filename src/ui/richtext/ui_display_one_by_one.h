#pragma once
// Shows items made from one template one at a time in one place: each
// ShowOne takes a copy from the pool, places it at the component, hands it
// to OnShowItem and sends the item shown before back to the pool. Shows
// are at least MiniInterval seconds apart (requests wait and are carried
// out one per interval, each item shown for the full interval); an item
// goes back by itself after AutoRecycleTime seconds (0 or less: never).
// A recycle timer returns only the item of its own show, never a copy the
// pool has since handed out again; objects the pool did not make are not
// taken in. The pool is built from Prefab when the component is created,
// or, for a display a script makes, when the script first sets Prefab; a
// later Prefab has no effect. Scaled game time. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/pools/game_object_pool.h"
#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace ui {

class UIDisplayOneByOne : public engine::Behaviour {
 public:
  engine::UiRef<engine::Transform> Prefab;
  float MiniInterval = 0.0f;
  float AutoRecycleTime = -1.0f;
  std::function<void(engine::GameObject*)> OnShowItem;

  // Sets the template; the first one set builds the pool.
  void SetPrefab(engine::GameObject* prefab);
  void ShowOne();
  // Sends the item back to the pool; false for none, an item already back,
  // or an object the pool did not make.
  bool Recycle(engine::GameObject* item);
  engine::GameObject* currentItem() const { return currentItem_.get(); }
  std::int32_t pendingShows() const { return pendingShows_; }
  core::GameObjectPool* pool() const { return pool_.get(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowNext();
  void Schedule(float delay);
  void BuildPool();

  std::unique_ptr<core::GameObjectPool> pool_;
  std::int32_t pendingShows_ = 0;
  float lastShowTime_ = 0.0f;
  bool shownOnce_ = false;
  bool scheduled_ = false;
  engine::Ref<engine::GameObject> currentItem_;
  std::uint64_t showSerial_ = 0;  // counts shows, so a timer knows its own
  std::shared_ptr<core::Timer> recycleTimer_;
  core::TimerMgr timerMgr_;
};

}  // namespace ui
