#include "ui/tween/ui_tween_color.h"

#include <glm/glm.hpp>

#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"

namespace ui {

UiTweenColor* UiTweenColor::Begin(engine::GameObject* target, const engine::Color& from, const engine::Color& to,
                                  float duration, float delay) {
  if (!engine::Ref<engine::GameObject>(target)) return nullptr;
  auto* tween = target->GetComponent<UiTweenColor>();
  if (!tween) tween = target->AddComponent<UiTweenColor>();
  tween->from = from;
  tween->to = to;
  tween->duration = duration;
  tween->delay = delay;
  tween->Play();
  return tween;
}

engine::Color UiTweenColor::value() const { return glm::mix(from, to, tweenFactor()); }

void UiTweenColor::OnPlay() {
  graphics_.clear();
  if (!gameObject()) return;
  for (engine::Graphic* g : gameObject()->GetComponents<engine::Graphic>()) graphics_.emplace_back(g);
}

void UiTweenColor::Sample(float factor) {
  const engine::Color c = glm::mix(from, to, factor);
  for (const auto& g : graphics_)
    if (g) g->color = c;
}

}  // namespace ui
