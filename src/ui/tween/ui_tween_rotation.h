#pragma once
// Turns the local rotation of `target` (or of its own UI rectangle while
// `target` is none) between two sets of Euler angles; the angles stop at
// the ends where an easing overshoots.
#include <algorithm>

#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenRotation : public UiTween<engine::Vector3> {
 public:
  static constexpr const char* kTypeName = "UiTweenRotation";
  engine::Ref<engine::Transform> target;

  static UiTweenRotation* Begin(engine::GameObject* go, const engine::Vector3& from, const engine::Vector3& to,
                                float duration = 1.0f, float delay = 0.0f) {
    UiTweenRotation* t = UiTweener::Begin<UiTweenRotation>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }

 protected:
  void ApplyFactor(float f, bool) override {
    const float c = std::clamp(f, 0.0f, 1.0f);
    const engine::Vector3 angles = Blend(from(), to(), c);
    set_value(angles);
    engine::Transform* t = target ? target.get() : dynamic_cast<engine::RectTransform*>(transform());
    if (t) t->SetLocalRotation(engine::Euler(angles));
  }
};

}  // namespace ui
