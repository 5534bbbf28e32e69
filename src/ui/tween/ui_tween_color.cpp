#include "ui/tween/ui_tween_color.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/objects/gameobject.h"
#include "engine/ui/graphics.h"

namespace ui {

UiTweenColor* UiTweenColor::Begin(engine::GameObject* go, const engine::Color& from, const engine::Color& to,
                                  float duration, float delay) {
  UiTweenColor* t = UiTweener::Begin<UiTweenColor>(go, duration);
  if (t) t->Arm(from, to, duration, delay);
  return t;
}

void UiTweenColor::Gather() {
  if (gathered_) return;
  gathered_ = true;
  if (!target) target = engine::Ref<engine::GameObject>(gameObject());
  if (includeChildren) {
    for (engine::Graphic* g : target->GetComponentsInChildren<engine::Graphic>(false)) graphics_.emplace_back(g);
    return;
  }
  // The object's own graphics pass through a kept list (main thread only).
  static std::vector<engine::Graphic*> found;
  found.clear();
  target->GetComponents(found);
  for (engine::Graphic* g : found) graphics_.emplace_back(g);
  found.clear();
}

void UiTweenColor::set_value(const engine::Color& c) {
  Gather();
  for (const auto& g : graphics_)
    if (g) g->color = c;
  color_ = c;
}

void UiTweenColor::ApplyFactor(float factor, bool) {
  set_value(glm::mix(from(), to(), std::clamp(factor, 0.0f, 1.0f)));
}

}  // namespace ui
