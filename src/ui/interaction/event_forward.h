#pragma once
// Forwards a click on its own object to another object's click handlers:
// nothing without a target or while the scripts' click throttle is open;
// when the target handled the click, the success action runs (a control
// that cannot be used just now, not interactable or held by a canvas
// group, or a button or toggle going at the frame's end, handles none).
// Neither the
// target nor the action is cleared here. A click that comes back to a
// forwarder while it is handing that click on (a target that is its own
// object, or forwarders pointing at each other) goes no further, so that
// no click bounces between them for ever, and counts as handled by none of
// them: a forwarder whose target is a forwarder handles a click as far as
// that one's target does. Main thread only.
#include <functional>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/input/pointer.h"

namespace ui {

class EventForward final : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  engine::Ref<engine::GameObject> Target;
  std::function<void()> SuccessAction;

  void OnPointerClick(engine::PointerEventData& e) override;
 private:
  bool forwarding_ = false;
  // Whether the last click this forwarder got was taken by what it handed
  // it to (read by a forwarder that handed it the click).
  bool tookLast_ = false;
};

}  // namespace ui
