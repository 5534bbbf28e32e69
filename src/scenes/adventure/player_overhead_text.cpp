/*
 * Creates, updates and removes two text bubbles, both components on the controller's own object.
 * Each setter adds its bubble when none is held, configures it at that moment, and afterwards
 * changes just the text. A head word with a positive duration also starts a countdown on the
 * controller's timers, whose callback destroys that bubble, so the next word builds a new one.
 */
#include "scenes/adventure/player_overhead_text.h"

#include "characters/doll_control.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/player_move_controller.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

using characters::DollControl;
using engine::Vector3;
using Bubble = ui::BubbleInfo;

Bubble* PlayerOverheadText::PlayerName() const { return playerName_.get(); }
Bubble* PlayerOverheadText::HeadWord() const { return headWord_.get(); }

float PlayerOverheadText::HeadHeight() const {
  const DollControl* doll = owner_.m_PlayerDoll.get();
  const float hp = doll ? static_cast<float>(doll->HPOffsetY) : 0.0f;
  // The doll's offset counts in hundredths of a unit and grows with the object's vertical scale:
  // 150 at scale 1.2 gives 1.8.
  return owner_.transform()->localScale().y * hp / 100.0f;
}

void PlayerOverheadText::SetShown(bool show) {
  if (Bubble* b = playerName_.get()) b->Set3DUIShowState(show);
  if (Bubble* b = headWord_.get()) b->Set3DUIShowState(show);
}

void PlayerOverheadText::SetPlayerName(const std::string& name, bool atHeadMark, float viewLength, float viewBound) {
  // The head-mark choice and view limits count only on the call that creates the bubble; other
  // values passed while it lives are ignored.
  if (!playerName_) {
    Bubble* b = owner_.gameObject()->AddComponent<Bubble>();
    playerName_ = b;
    b->SetText("名字", "");
    b->EBubbleType = Bubble::BubbbleTypeEnum::BUBBLE_PLAYERNAME;
    // Without a doll the head height reads 0: the bubble stands at the object.
    b->UIOffset = Vector3(0.0f, HeadHeight(), 0.0f);
    b->RotateSameCamera = true;
    if (atHeadMark) b->SetTransToHeadMarkPos(true);
    b->CheckCameraCanViewLength = viewLength;
    b->CheckCameraCanViewBound = viewBound;
  }
  playerName_->SetText(name, "");
}

void PlayerOverheadText::SetPlayerHeadWord(const std::string& text, float duration, bool rotateWithCamera,
                                           bool lowered, float viewLength, float viewBound) {
  if (!headWord_) {
    Bubble* b = owner_.gameObject()->AddComponent<Bubble>();
    headWord_ = b;
    b->SetText("", "");
    b->EBubbleType = Bubble::BubbbleTypeEnum::BUBBLE_WORD;
    // A lowered word sits one unit under the head height, so 1.8 becomes 0.8; without a doll the
    // component's own offset stays.
    if (owner_.m_PlayerDoll) b->UIOffset = Vector3(0.0f, (lowered ? -1.0f : 0.0f) + HeadHeight(), 0.0f);
    b->RotateSameCamera = rotateWithCamera;
    b->SetTransToHeadMarkPos(true);
    b->CheckCameraCanViewLength = viewLength;
    b->CheckCameraCanViewBound = viewBound;
  }
  headWord_->SetText(text, "");
  if (duration > 0.0f) {
    core::TimerMgr& timers = owner_.m_TimerMgr;
    // The earlier countdown must go first, or it would cut the new word short: 3 s words set at 0
    // s and 2 s end at 5 s, not 3 s.
    if (headWordTimer_) timers.Clear(headWordTimer_);
    headWordTimer_ = timers.Wait(duration, [this] { OnHeadWordTimeOut(); });
  }
}

void PlayerOverheadText::OnHeadWordTimeOut() {
  if (Bubble* b = headWord_.get()) {
    b->Release3DUI(false);
    engine::Object::DestroyImmediate(b);
  }
  headWord_.reset();
  if (headWordTimer_) owner_.m_TimerMgr.Clear(headWordTimer_);
  headWordTimer_.reset();
}

void PlayerOverheadText::Release(bool delayed) {
  // The bubble components go with their UI: the controller's object is
  // reused by the next creation, which adds bubbles of its own.
  if (Bubble* b = headWord_.get()) {
    b->Release3DUI(delayed);
    // Only the UI's release can wait; the component's destruction is requested now in both cases.
    engine::Object::Destroy(b);
  }
  headWord_.reset();
  if (Bubble* b = playerName_.get()) {
    b->Release3DUI(delayed);
    engine::Object::Destroy(b);
  }
  playerName_.reset();
  headWordTimer_.reset();
}

}  // namespace scenes
