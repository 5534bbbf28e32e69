/*
 * Lays the row out once per call of SmoothTranslateSort: it drops finished slides, checks both
 * settings through Usable, then walks the children and moves each misplaced card or starts a tween
 * for it. The running tweens stay in slides_ between calls, which is how a later call can stop
 * them. Nothing here watches the children, so the call has to be repeated after they change.
 */
#include "ui/interaction/smooth_translate_sort_obj.h"

#include <cstdio>
#include <string>

#include <glm/glm.hpp>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween_local_position.h"

namespace ui {

void SmoothTranslateSortObj::Start() { m_container = engine::Ref<engine::RectTransform>(gameObject()->rectTransform()); }

float SmoothTranslateSortObj::Usable(float asked, float fallback, const char* what, const char* before,
                                     const char* after, engine::HeldSetting& held) const {
  return held.Usable(asked, kMostUnits, fallback, [&] {
    char text[192];
    std::snprintf(text, sizeof text, "' asks for a %s of %g, out of %g to %g: it %s %g%s", what,
                  static_cast<double>(asked), static_cast<double>(-kMostUnits), static_cast<double>(kMostUnits),
                  before, static_cast<double>(fallback), after);
    // The name is joined outside the fixed buffer, so a long one is not cut off.
    return "[SmoothTranslateSortObj] '" + gameObject()->name() + text;
  });
}

void SmoothTranslateSortObj::StopSlideOf(engine::RectTransform& card, const engine::Vector3& slot) {
  // A slide already heading for this slot is left running.
  for (const engine::Ref<UiTweenLocalPosition>& t : slides_)
    if (t && t->enabled() && t->gameObject() == card.gameObject() && t->to() != slot) t->SetEnabled(false);
}

void SmoothTranslateSortObj::SmoothTranslateSort(bool immediate) {
  // Before the first frame the container is the widget's own rect all the same.
  if (!m_container) m_container = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  engine::RectTransform* container = m_container.get();
  if (!container) return;
  // This must come first: the loop below uses the remaining slides without a null check.
  std::erase_if(slides_, [](const engine::Ref<UiTweenLocalPosition>& t) { return !t || !t->enabled(); });
  if (immediate) {
    for (const engine::Ref<UiTweenLocalPosition>& t : slides_) t->SetEnabled(false);
    slides_.clear();
  }
  const float offset = Usable(m_cardOffset, kDefaultCardOffset, "first slot", "starts its row at", "", offsetHeld_);
  const float width = Usable(m_cardWidth, kDefaultCardWidth, "card width", "lays its cards out", " apart", widthHeld_);
  int k = 0;
  for (int i = 0; i < container->childCount(); ++i) {
    auto* child = dynamic_cast<engine::RectTransform*>(container->GetChild(i));
    if (!child || !child->gameObject()->activeInHierarchy()) continue;
    const engine::Vector3 slot(static_cast<float>(k) * width + offset, 0.0f, 0.0f);
    const engine::Vector3 now = child->localPosition();
    // Counted before the distance test, so a card already in place still uses up its slot, while a
    // hidden one does not. With the defaults, a hidden second child puts the third at 148 - 640 =
    // -492.
    ++k;
    const engine::Vector3 d = now - slot;
    if (glm::dot(d, d) < 9.99999944e-11f) {
      // Back in its slot before the slide an earlier call began for it
      // moved it (hidden and shown again in one frame): that slide would
      // take it to a slot that is another card's now.
      StopSlideOf(*child, slot);
      continue;
    }
    if (immediate) {
      child->SetLocalPosition(slot);
      continue;
    }
    if (UiTweenLocalPosition* t = UiTweenLocalPosition::Begin(child->gameObject(), now, slot, kSlideSeconds, 0.0f))
      slides_.emplace_back(t);
  }
}

}  // namespace ui
