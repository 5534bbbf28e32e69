#include "ui/tween/ui_tween_game_object_translate.h"

#include "engine/objects/transform.h"

namespace ui {

UiTweenGameObjectTranslate* UiTweenGameObjectTranslate::Begin(engine::GameObject* go, engine::GameObject* from,
                                                              engine::GameObject* to, float duration,
                                                              float delay) {
  UiTweenGameObjectTranslate* t = UiTweener::Begin<UiTweenGameObjectTranslate>(go, duration);
  if (!t) return nullptr;
  if (from) {
    t->set_position(from->transform()->position());
    t->startPosition_ = from->transform()->position();
    t->hasStart_ = true;
  } else {
    // No start object: the run leaves from where the object stands at its
    // first sample, whether the component is new or kept from a run before.
    t->hasStart_ = false;
  }
  t->hasTarget_ = false;
  t->set_from(engine::Ref<engine::GameObject>(from));
  t->set_to(engine::Ref<engine::GameObject>(to));
  t->set_duration(duration);
  t->set_delay(delay);
  t->ArmEnd(duration);
  return t;
}

void UiTweenGameObjectTranslate::ApplyFactor(float f, bool) {
  if (!hasStart_) {
    startPosition_ = position();
    hasStart_ = true;
  }
  // A target object gone mid-flight (its slot closed with its panel) is
  // flown on to where it last stood, not left half way.
  if (engine::GameObject* to = this->to().get()) {
    lastTarget_ = to->transform()->position();
    hasTarget_ = true;
  }
  if (!hasTarget_) return;
  set_position(startPosition_ + (lastTarget_ - startPosition_) * f);
}

}  // namespace ui
