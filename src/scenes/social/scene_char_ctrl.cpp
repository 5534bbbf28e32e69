#include "scenes/social/scene_char_ctrl.h"

#include <algorithm>

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace scenes {

using Bubble = ui::BubbleInfo;

SceneDollBase::DollControl* SceneCharCtrl::FindDoll(const std::string& name) const {
  return FindDollByKey(DollKey(name));
}

ui::BubbleInfo* SceneCharCtrl::GetBubbleInfo(const std::string& name) {
  ForgetGoneBubbles();
  DollControl* doll = FindDoll(name);
  if (auto it = m_BubbleDic.find(name); it != m_BubbleDic.end()) {
    Bubble* kept = it->second.get();
    if (kept && doll && kept->gameObject() == doll->gameObject()) return kept;
    // Its component went with the doll's object, or it stands on a doll the
    // character no longer has (let go of, going at the end of the frame,
    // perhaps already made anew): what it would show is lost with that
    // doll. It goes now; the character's doll, if any, gets a fresh one.
    m_BubbleDic.erase(it);
    if (kept) {
      kept->Release3DUI(false);
      engine::Object::Destroy(kept);
    }
  }
  if (!doll) return nullptr;
  Bubble* bubble = doll->gameObject()->AddComponent<Bubble>();
  bubble->UIOffset = BubbleUIOffset;
  bubble->RotateSameCamera = true;
  m_BubbleDic[name] = bubble;
  return bubble;
}

void SceneCharCtrl::ShowPlayerQuickChat(const std::string& name, const std::string& text, float duration) {
  Bubble* bubble = GetBubbleInfo(name);
  if (!bubble) return;
  bubble->EBubbleType = Bubble::BubbbleTypeEnum::BUBBLE_WORD;
  bubble->SetText(text, "");
  if (duration <= 0.0f) return;
  StopBubbleTimer(name);
  // The holder keeps the name and the bubble it was scheduled for.
  auto timer = std::make_shared<const core::Timer*>(nullptr);
  engine::Ref<Bubble> scheduledFor(bubble);
  TimerPtr t = m_TimerMgr.Wait(duration, [this, name, scheduledFor, timer] {
    OnBubbleTimeOut(name, scheduledFor, *timer);
  });
  *timer = t.get();
  ForgetDroppedBubbleTimers();
  m_BubbleTimerDic[name] = t;
}

// Characters come and go for the scene's whole life: what the tables hold
// for one that has gone is dropped here, or they would keep an entry for
// every character that ever had a chat.
void SceneCharCtrl::ForgetGoneBubbles() {
  // A bubble destroyed with its doll's object shows nothing and is no one's.
  std::erase_if(m_BubbleDic, [](const auto& entry) { return !entry.second; });
}

void SceneCharCtrl::ForgetDroppedBubbleTimers() {
  // A removal timer off the list (the scene's timers dropped) never fires:
  // dropping it again would do nothing.
  const core::TimerMgr::TimerList& running = m_TimerMgr.timers();
  std::erase_if(m_BubbleTimerDic, [&running](const auto& entry) {
    return std::find(running.begin(), running.end(), entry.second) == running.end();
  });
}

void SceneCharCtrl::OnBubbleTimeOut(const std::string& name, const engine::Ref<Bubble>& bubble,
                                    const core::Timer* timer) {
  // Only the bubble this timer was set for: a bubble made after that one
  // was removed keeps its own life.
  if (auto it = m_BubbleDic.find(name); it != m_BubbleDic.end() && it->second == bubble) RemoveBubbleInfo(name);
  // The one-shot timer is done: off the timer list and out of the table.
  if (auto it = m_BubbleTimerDic.find(name); it != m_BubbleTimerDic.end() && it->second.get() == timer) {
    m_TimerMgr.Clear(it->second);
    m_BubbleTimerDic.erase(it);
  }
}

void SceneCharCtrl::StopBubbleTimer(const std::string& name) {
  if (auto it = m_BubbleTimerDic.find(name); it != m_BubbleTimerDic.end()) m_TimerMgr.Clear(it->second);
}

void SceneCharCtrl::RemoveBubbleInfo(const std::string& name) {
  auto it = m_BubbleDic.find(name);
  if (it == m_BubbleDic.end()) return;
  engine::Ref<Bubble> bubble = it->second;
  m_BubbleDic.erase(it);
  if (!bubble) return;
  bubble->Release3DUI(false);
  engine::Object::Destroy(bubble.get());
}

void SceneCharCtrl::Clear() {
  ReleaseAll();
  for (auto& [name, bubble] : m_BubbleDic)
    if (bubble) bubble->Release3DUI(false);
  m_BubbleDic.clear();
  for (auto& [name, timer] : m_BubbleTimerDic) m_TimerMgr.Clear(timer);
  m_BubbleTimerDic.clear();
}

}  // namespace scenes
