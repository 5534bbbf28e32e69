#pragma once
// Moves its object (a UI object) from where the `from` object is towards the
// point one unit above the `to` object as the main camera shows it, carried
// into the UI camera's space; both ends are read again at every sample.
// `position` is the object's world position (the generic `value` keeps the
// object reference of the base). UiTweenGameObjectTranslatePosToScreen
// (ui_tween_game_object_translate.h) is the same tween under a second name.
#include "engine/math/math.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

// The shared sample of the screen-aimed tweens: start + (aim - start) * f,
// where the aim is `to` + (0, 1, 0) through the main camera onto the screen
// and back out of the UI camera at the same distance (the screen point
// itself without a UI camera). Without the start object (none, or destroyed
// mid-flight) the start is `here`, where the moved object stands, so that
// the flight goes on and lands on the aim at f = 1. The object stays where
// it is when the `to` object or the main camera is missing; the tweens fly
// on to their last aim when the `to` object goes mid-flight.
bool ScreenAimedPosition(const engine::GameObject* from, const engine::GameObject* to, float f,
                         const engine::Vector3& here, engine::Vector3& out);
// The aim alone: the point above `to` carried into the UI camera's space;
// false without the `to` object or the main camera.
bool ScreenAimOf(const engine::GameObject* to, engine::Vector3& target);

// The start and the sample of the screen-aimed tweens.
class UiTweenScreenAimed : public UiTween<engine::Ref<engine::GameObject>> {
 public:
  engine::Vector3 position() const { return transform()->position(); }
  void set_position(const engine::Vector3& v) { transform()->SetPosition(v); }

 protected:
  // Begin<T> on the object, then the object at `from` at once, the two ends,
  // the duration and the delay kept.
  template <class T>
  static T* BeginAimed(engine::GameObject* go, engine::GameObject* from, engine::GameObject* to, float duration,
                       float delay) {
    T* t = UiTweener::Begin<T>(go, duration);
    if (t) t->Aim(from, to, duration, delay);
    return t;
  }
  void ApplyFactor(float f, bool isFinished) override;

 private:
  void Aim(engine::GameObject* from, engine::GameObject* to, float duration, float delay);
  // Where the run last aimed (kept for a target object destroyed mid-flight).
  engine::Vector3 lastAim_{0.0f};
  bool hasAim_ = false;
};

class UiTweenGameObject : public UiTweenScreenAimed {
 public:
  static constexpr const char* kTypeName = "UiTweenGameObject";
  static UiTweenGameObject* Begin(engine::GameObject* go, engine::GameObject* from, engine::GameObject* to,
                                  float duration = 1.0f, float delay = 0.0f) {
    return BeginAimed<UiTweenGameObject>(go, from, to, duration, delay);
  }
};

}  // namespace ui
