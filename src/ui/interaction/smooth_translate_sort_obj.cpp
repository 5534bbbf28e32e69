#include "ui/interaction/smooth_translate_sort_obj.h"

#include <glm/glm.hpp>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {

void SmoothTranslateSortObj::Start() { m_container = engine::Ref<engine::RectTransform>(gameObject()->rectTransform()); }

void SmoothTranslateSortObj::OnDestroy() {
  for (const TweenPtr& t : slides_)
    if (t) t->Kill();
  slides_.clear();
}

void SmoothTranslateSortObj::SmoothTranslateSort(bool immediate) {
  // Before the first frame the container is the widget's own rect all the same.
  if (!m_container) m_container = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  engine::RectTransform* container = m_container.get();
  if (!container) return;
  std::erase_if(slides_, [](const TweenPtr& t) { return !t || !t->IsActive(); });
  if (immediate) {
    for (const TweenPtr& t : slides_) t->Kill();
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
    const engine::Ref<engine::Transform> ref(child);
    slides_.push_back(Tweens::DOVector(
        [ref] { return ref ? ref->localPosition() : engine::Vector3(0.0f); },
        [ref](const engine::Vector3& p) {
          if (engine::Transform* t = ref.get()) t->SetLocalPosition(p);
        },
        slot, kSlideSeconds));
  }
}

}  // namespace ui
