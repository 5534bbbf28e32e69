#pragma once
// A container that shows copies of one template a few at a time, one
// request after another: at most MaxCount copies at once, each hiding
// itself after RemainSeconds; while all places are taken, requests wait
// and replace the oldest copy once it has been shown for MinSeconds.
// Places that free up while requests wait (MaxCount raised) are filled at
// the next request or frame. Hidden copies are kept for reuse, never
// destroyed; a template that holds the queue itself makes no copy (the
// requests wait, as without one). Waiting requests are capped at
// MaxWaitCount (the newest beyond it are dropped) and CancelWaiting forgets
// them. A copy destroyed while it is shown (by a script, or with the
// container's children) gives up its place at once, with no hide reported
// for it. A request that a callback asks for while the queue hides or
// replaces copies (its hide timers, a replacement round) waits for the
// next frame, and so does the hide timer of a copy shown for it: a hide
// that asks for the next copy turns one copy a frame, where it would turn
// them for good in one pass. Times are scaled game time. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace ui {

class UIReplaceDisplayItem : public engine::Behaviour {
 public:
  std::int32_t MaxCount = 0;
  float RemainSeconds = 0.0f;
  float MinSeconds = 0.0f;
  std::int32_t MaxWaitCount = 64;
  // The template the copies are made of (a template reference).
  engine::UiRef<engine::Transform> Prefab;
  std::function<void(engine::GameObject*)> OnShowNext;
  std::function<void(engine::GameObject*)> OnHide;

  engine::GameObject* prefab() const;
  void set_prefab(engine::GameObject* go);

  // Asks for one more copy.
  void AddOne();
  // Hides the shown copy of that object and lets a waiting request take its place.
  void ForceHide(engine::GameObject* item);
  // Forgets every waiting request; the copies on display stay.
  void CancelWaiting() {
    m_WaitCount = 0;
    m_NextFrameWaitCount = 0;
  }

  std::int32_t waitCount() const { return m_WaitCount + m_NextFrameWaitCount; }
  // The copies on display, oldest first.
  std::vector<engine::GameObject*> shown() const;
  std::size_t freeCount() const { return m_FreeQueue.size(); }

  void Awake() override;
  void Update() override;

 private:
  struct ItemRecord {
    engine::Ref<engine::GameObject> ItemGo;
    float StartTime = 0.0f;
    std::shared_ptr<core::Timer> Timer;
  };
  void TryShowNext();
  // Whether the template is the queue's own object or one above it; said
  // once for each such template.
  bool HoldsQueue(engine::Transform* tpl);
  // Shows waiting requests while places are free.
  void FillFreePlaces();
  ItemRecord TakeItem();
  // Lets the shown copies that someone else destroyed go, with their timers.
  void DropDestroyedShown();
  void ReplaceExpired();
  void HideAt(std::size_t i);

  std::vector<ItemRecord> m_ShowList;
  std::deque<ItemRecord> m_FreeQueue;
  std::int32_t m_WaitCount = 0;
  // Requests asked while copies were being hidden or replaced, served from
  // the next frame on.
  std::int32_t m_NextFrameWaitCount = 0;
  int m_Hiding = 0;  // hide timers or a replacement round under way
  std::int64_t m_RefusedPrefabId = 0;  // the template that holds the queue, said
  core::TimerMgr m_TimerMgr;
  core::Timer::EventHandlerPara m_HideHandler;
};

}  // namespace ui
