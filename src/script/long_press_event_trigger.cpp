#include "script/long_press_event_trigger.h"

#include "engine/core/time.h"
#include "engine/objects/gameobject.h"

namespace script {

void LongPressEventTrigger::Start() { countdown_ = TimeDelay; }

void LongPressEventTrigger::ResetPress() {
  pressed_ = false;
  fired_ = false;
  lastLongPress_ = 0;
  countdown_ = TimeDelay;
}

void LongPressEventTrigger::Update() {
  if (!pressed_) return;
  // A trigger going at the frame's end (its panel closed under the finger)
  // raises no long press on its way out.
  if (gameObject()->goingAway()) return;
  countdown_ -= engine::Time::deltaTime();
  if (countdown_ > 0) return;
  const float now = engine::Time::time();
  const bool due = IsRepeat ? (!fired_ || now - lastLongPress_ > TimeInterval) : !fired_;
  if (!due) return;
  fired_ = true;
  const engine::Ref<LongPressEventTrigger> self(this);
  OnLongPress.Invoke();
  // A listener may have destroyed the trigger.
  if (self) lastLongPress_ = engine::Time::time();
}

void LongPressEventTrigger::OnPointerDown(engine::PointerEventData& e) {
  // A trigger going at the frame's end (its press closed its panel, say) is
  // still hit by the frame's later taps; it has done its work and takes no
  // new press.
  if (!gameObject()->goingAway()) PressDown(e);
}

void LongPressEventTrigger::OnPointerUp(engine::PointerEventData& e) {
  if (!gameObject()->goingAway()) {
    Release(e);
    return;
  }
  // Going, the trigger raises no press; a press it took before it was going
  // still ends with its up.
  if (!pressed_) return;
  OnUp.Invoke();
  ResetPress();
}

void LongPressEventTrigger::PressDown(engine::PointerEventData&) {
  pressed_ = true;
  fired_ = false;
  lastLongPress_ = 0;
  countdown_ = TimeDelay;
  OnDown.Invoke();
}

void LongPressEventTrigger::Release(engine::PointerEventData& e) {
  // A cancelled press is no press: it clicks nothing either.
  if (pressed_ && !IsRepeat && !fired_ && !e.dragging && !e.canceled) OnPress.Invoke();
  OnUp.Invoke();
  ResetPress();
}

void LongPressEventTrigger::OnPointerExit(engine::PointerEventData&) { ResetPress(); }

// The press ends with the trigger: kept, it would raise a long press once the
// trigger is shown again, held by no finger.
void LongPressEventTrigger::OnDisable() { ResetPress(); }

}  // namespace script
