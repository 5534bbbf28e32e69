#pragma once
// A pointer component that turns a held press into long-press events: a
// press held for TimeDelay seconds raises OnLongPress (once, or every
// TimeInterval seconds while IsRepeat); a short press that was not dragged
// raises OnPress on release (not on a cancel's release, which clicks
// nothing). OnDown and OnUp frame every press. A trigger going at the
// frame's end (its object, or one above it, destroyed) takes no new press
// from the pointer and raises no press or long press; a press it took
// before ends with its up. A script's own press and release are as ever.
// A trigger
// disabled or hidden mid-press drops the press without an event, as an
// exit does: the finger's up and exit never reach an inactive object.
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/input/pointer.h"

namespace script {

class LongPressEventTrigger : public engine::Behaviour,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IPointerExitHandler {
 public:
  float TimeInterval = 0.1f;
  float TimeDelay = 1.0f;
  bool IsRepeat = false;

  engine::Event<> OnLongPress;
  engine::Event<> OnPress;
  engine::Event<> OnUp;
  engine::Event<> OnDown;

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  // A press and a release as a script's own calls make them, the trigger
  // going or not.
  void PressDown(engine::PointerEventData& e);
  void Release(engine::PointerEventData& e);

  bool pressed() const { return pressed_; }

 private:
  void ResetPress();
  bool pressed_ = false;
  bool fired_ = false;       // a long press was raised during this press
  float lastLongPress_ = 0;  // game time of the last long-press event
  float countdown_ = 0;
};

}  // namespace script
