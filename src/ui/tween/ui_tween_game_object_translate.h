#pragma once
// Moves its object in world space from where the start object stood when
// the tween was begun to where the target object is now (read again at every
// sample, so a moving target is followed; one destroyed mid-flight is flown
// on to where it last stood). Played without a Begin, or
// begun without a start object, it starts where the object itself stands.
#include "engine/math/math.h"
#include "engine/objects/gameobject.h"
#include "ui/tween/ui_tween.h"
#include "ui/tween/ui_tween_game_object.h"

namespace ui {

class UiTweenGameObjectTranslate : public UiTween<engine::Ref<engine::GameObject>> {
 public:
  static constexpr const char* kTypeName = "UiTweenGameObjectTranslate";
  static UiTweenGameObjectTranslate* Begin(engine::GameObject* go, engine::GameObject* from,
                                           engine::GameObject* to, float duration = 1.0f, float delay = 0.0f);
  engine::Vector3 position() const { return transform()->position(); }
  void set_position(const engine::Vector3& v) { transform()->SetPosition(v); }
  const engine::Vector3& startPosition() const { return startPosition_; }

 protected:
  void ApplyFactor(float f, bool isFinished) override;

 private:
  engine::Vector3 startPosition_{0.0f};
  bool hasStart_ = false;
  // Where the target object stood at the last sample that saw it.
  engine::Vector3 lastTarget_{0.0f};
  bool hasTarget_ = false;
};

// The same tween as UiTweenGameObject (ui_tween_game_object.h), reached by
// scripts under a name of its own.
class UiTweenGameObjectTranslatePosToScreen : public UiTweenScreenAimed {
 public:
  static constexpr const char* kTypeName = "UiTweenGameObjectTranslatePosToScreen";
  static UiTweenGameObjectTranslatePosToScreen* Begin(engine::GameObject* go, engine::GameObject* from,
                                                      engine::GameObject* to, float duration = 1.0f,
                                                      float delay = 0.0f) {
    return BeginAimed<UiTweenGameObjectTranslatePosToScreen>(go, from, to, duration, delay);
  }
};

}  // namespace ui
