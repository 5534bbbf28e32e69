#pragma once
// A scene controller whose characters carry quick-chat bubbles: a script
// names a character by its doll name (without "_doll") and shows a word
// bubble over it, for a while or until it is removed. One bubble per
// character, on the scene object of its doll; at most one removal timer
// per character, on the controller's timer list.
//
// A removal timer removes only the bubble it was scheduled for: when the
// bubble was removed and another made in its place before the timer fires,
// the newer bubble stays. A fired timer leaves no entry behind, nor, once
// another bubble or chat timer is made, does a bubble that went with its
// doll or a timer the scene dropped.
#include <map>
#include <memory>
#include <string>

#include "engine/math/math.h"
#include "scenes/social/scene_doll_base.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

class SceneCharCtrl : public SceneDollBase {
 public:
  // The UI offset each bubble gets when it is created.
  engine::Vector3 BubbleUIOffset{0.0f, 2.0f, 0.0f};

  // The word bubble over the character with the text as its title; with a
  // positive duration it goes after that many seconds (a new timed chat
  // restarts the time, an untimed one leaves an earlier timer running).
  // Nothing for a character without a doll.
  void ShowPlayerQuickChat(const std::string& name, const std::string& text, float duration);
  // The character's bubble, made on the doll's object when it has none;
  // none for a character without a doll. A kept bubble that stands on
  // another object than the character's doll (a doll let go of, or one the
  // character had before it was made anew) goes, and a fresh one is made.
  ui::BubbleInfo* GetBubbleInfo(const std::string& name);
  // Releases the bubble's UI at once and destroys the bubble component.
  void RemoveBubbleInfo(const std::string& name);
  // ReleaseAll, then every bubble loses its UI and both tables empty.
  virtual void Clear();

  // Inspection.
  const std::map<std::string, engine::Ref<ui::BubbleInfo>>& BubbleDic() const { return m_BubbleDic; }
  const std::map<std::string, TimerPtr>& BubbleTimerDic() const { return m_BubbleTimerDic; }

 protected:
  // The character's doll (key: name + "_doll"), or none.
  DollControl* FindDoll(const std::string& name) const;
  // Drops the character's removal timer from the timer list.
  void StopBubbleTimer(const std::string& name);

  std::map<std::string, engine::Ref<ui::BubbleInfo>> m_BubbleDic;
  std::map<std::string, TimerPtr> m_BubbleTimerDic;

 private:
  // Drop the entries of characters that have gone: bubbles destroyed with
  // their dolls, removal timers no longer on the timer list.
  void ForgetGoneBubbles();
  void ForgetDroppedBubbleTimers();
  void OnBubbleTimeOut(const std::string& name, const engine::Ref<ui::BubbleInfo>& bubble, const core::Timer* timer);
};

}  // namespace scenes
