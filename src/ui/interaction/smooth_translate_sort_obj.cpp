#include "ui/interaction/smooth_translate_sort_obj.h"

#include <glm/glm.hpp>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween_local_position.h"

namespace ui {

void SmoothTranslateSortObj::Start() { m_container = engine::Ref<engine::RectTransform>(gameObject()->rectTransform()); }

void SmoothTranslateSortObj::SmoothTranslateSort(bool immediate) {
  // Before the first frame the container is the widget's own rect all the same.
  if (!m_container) m_container = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  engine::RectTransform* container = m_container.get();
  if (!container) return;
  std::erase_if(slides_, [](const engine::Ref<UiTweenLocalPosition>& t) { return !t || !t->enabled(); });
  if (immediate) {
    for (const engine::Ref<UiTweenLocalPosition>& t : slides_) t->SetEnabled(false);
    slides_.clear();
  }
  int k = 0;
  for (int i = 0; i < container->childCount(); ++i) {
    auto* child = dynamic_cast<engine::RectTransform*>(container->GetChild(i));
    if (!child || !child->gameObject()->activeInHierarchy()) continue;
    const engine::Vector3 slot(static_cast<float>(k) * m_cardWidth + m_cardOffset, 0.0f, 0.0f);
    const engine::Vector3 now = child->localPosition();
    ++k;
    const engine::Vector3 d = now - slot;
    if (glm::dot(d, d) < 9.99999944e-11f) continue;
    if (immediate) {
      child->SetLocalPosition(slot);
      continue;
    }
    if (UiTweenLocalPosition* t = UiTweenLocalPosition::Begin(child->gameObject(), now, slot, kSlideSeconds, 0.0f))
      slides_.emplace_back(t);
  }
}

}  // namespace ui
