/*
 * Writes one alpha to either a canvas group or a set of graphics, chosen by what Gather finds on
 * the object. Begin and ApplyFactor both end in set_value, which gathers first and then picks the
 * destination. References are cached between calls, so destroyed graphics are skipped and a lost
 * group is looked up again.
 */
#include "ui/tween/ui_tween_alpha.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace ui {

UiTweenAlpha* UiTweenAlpha::Begin(engine::GameObject* go, float from, float to, float duration, float delay) {
  UiTweenAlpha* t = UiTweener::Begin<UiTweenAlpha>(go, duration);
  // Arm applies the start alpha at once, so the first Gather already happens inside this call.
  if (t) t->Arm(from, to, duration, delay);
  return t;
}

void UiTweenAlpha::Gather() {
  if (gathered_ && gatheredChildren_ == includeChildren) return;
  gathered_ = true;
  gatheredChildren_ = includeChildren;
  graphics_.clear();
  if (engine::CanvasGroup* g = gameObject()->GetComponent<engine::CanvasGroup>()) {
    group_ = engine::Ref<engine::CanvasGroup>(g);
    useCanvasGroup = true;
  }
  const std::vector<engine::Graphic*> found = includeChildren
                                                  ? gameObject()->GetComponentsInChildren<engine::Graphic>(false)
                                                  : gameObject()->GetComponents<engine::Graphic>();
  for (engine::Graphic* g : found) graphics_.emplace_back(g);
}

void UiTweenAlpha::set_value(const float& a) {
  Gather();
  alpha_ = a;
  if (useCanvasGroup) {
    if (!group_) {
      if (engine::CanvasGroup* g = gameObject()->GetComponent<engine::CanvasGroup>()) group_ = engine::Ref(g);
    }
    if (group_) {
      group_->alpha = a;
      // The graphics keep their own alpha while a group takes the fade.
      return;
    }
    // The group went and none took its place: the fade goes on in the
    // graphics, which would otherwise keep showing whatever it left.
    useCanvasGroup = false;
  }
  for (const auto& g : graphics_) {
    if (!g) continue;
    // Only the alpha is replaced, so colour changes made during the fade survive.
    engine::Color c = g->color;
    c.a = a;
    g->color = c;
  }
}

void UiTweenAlpha::ApplyFactor(float factor, bool) { set_value(Blend(from(), to(), factor)); }

}  // namespace ui
