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
  }
  t->from = engine::Ref<engine::GameObject>(from);
  t->to = engine::Ref<engine::GameObject>(to);
  t->duration = duration;
  t->delay = delay;
  t->ArmEnd(duration);
  return t;
}

void UiTweenGameObjectTranslate::ApplyFactor(float f, bool) {
  if (!hasStart_) {
    startPosition_ = position();
    hasStart_ = true;
  }
  if (!to) return;
  const engine::Vector3 target = to->transform()->position();
  set_position(startPosition_ + (target - startPosition_) * f);
}

}  // namespace ui
