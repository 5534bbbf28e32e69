#pragma once
// The overhead texts of a PlayerMoveController's character, held by that
// controller: the name bubble and the head-word bubble (added to the
// character's object on first use, raised to the doll's head), the
// head word's time-out on the controller's timers, and their showing and
// release with the character.
#include <string>

#include "core/timers/timer.h"
#include "engine/objects/object.h"

namespace ui {
class BubbleInfo;
}

namespace scenes {

class PlayerMoveController;

class PlayerOverheadText {
 public:
  explicit PlayerOverheadText(PlayerMoveController& owner) : owner_(owner) {}
  PlayerOverheadText(const PlayerOverheadText&) = delete;
  PlayerOverheadText& operator=(const PlayerOverheadText&) = delete;

  ui::BubbleInfo* PlayerName() const;
  ui::BubbleInfo* HeadWord() const;
  void SetPlayerName(const std::string& name, bool atHeadMark, float viewLength, float viewBound);
  // A positive duration removes the head word that long after (a new word
  // starts the time again).
  void SetPlayerHeadWord(const std::string& text, float duration, bool rotateWithCamera, bool lowered,
                         float viewLength, float viewBound);
  // Shows or hides both bubbles' UI.
  void SetShown(bool show);
  // Releases both bubbles' UI (1 s later when delayed) and forgets them.
  void Release(bool delayed);

 private:
  float HeadHeight() const;
  void OnHeadWordTimeOut();

  PlayerMoveController& owner_;
  engine::Ref<ui::BubbleInfo> playerName_;
  engine::Ref<ui::BubbleInfo> headWord_;
  core::TimerMgr::TimerPtr headWordTimer_;
};

}  // namespace scenes
