#pragma once
// Lays a row of card children out by their child order: the k-th visible
// card child has the slot (k × m_cardWidth + m_cardOffset, 0, 0) in the
// container's local units; a misplaced card is put there at once, or slides
// there in 0.1 s with its local-position tween (the tween family's, whose
// ease and time base it keeps). An immediate layout stops the slides that
// an earlier call started, so no old slide drags a card away from its new
// slot. Main thread only.
#include <vector>

#include "engine/objects/component.h"

namespace ui {

class UiTweenLocalPosition;

class SmoothTranslateSortObj : public engine::Behaviour {
 public:
  float m_cardOffset = -640.0f;
  float m_cardWidth = 148.0f;
  static constexpr float kSlideSeconds = 0.1f;

  void SmoothTranslateSort(bool immediate);

  void Start() override;

 private:
  engine::Ref<engine::RectTransform> m_container;
  // The slides this row began (a card's tween may serve others too).
  std::vector<engine::Ref<UiTweenLocalPosition>> slides_;
};

}  // namespace ui
