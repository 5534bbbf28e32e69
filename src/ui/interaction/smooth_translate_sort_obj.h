#pragma once
// Lays a row of card children out by their child order: the k-th visible
// card child has the slot (k × m_cardWidth + m_cardOffset, 0, 0) in the
// container's local units; a misplaced card is put there at once, or slides
// there in 0.1 s with its local-position tween (the tween family's, whose
// ease and time base it keeps). An immediate layout stops the slides that
// an earlier call started, so no old slide drags a card away from its new
// slot; so does any call for a card it finds in its slot (hidden and shown
// again in one frame) whose slide heads elsewhere. A width or first slot of no number, or past kMostUnits either way
// (a template's 1e39 reads as an infinity; 3e38 takes the third slot past a
// float's range), would send the cards where no number is: the row is laid
// out with the default instead, with an error line naming the row once for
// each value refused. Main thread only.
#include <vector>

#include "engine/core/held_setting.h"
#include "engine/objects/component.h"

namespace ui {

class UiTweenLocalPosition;

class SmoothTranslateSortObj : public engine::Behaviour {
 public:
  static constexpr float kDefaultCardOffset = -640.0f;
  static constexpr float kDefaultCardWidth = 148.0f;
  // A million units, far past any screen's row.
  static constexpr float kMostUnits = 1.0e6f;
  float m_cardOffset = kDefaultCardOffset;
  float m_cardWidth = kDefaultCardWidth;
  static constexpr float kSlideSeconds = 0.1f;

  void SmoothTranslateSort(bool immediate);

  void Start() override;

 private:
  engine::Ref<engine::RectTransform> m_container;
  // The slides this row began (a card's tween may serve others too).
  std::vector<engine::Ref<UiTweenLocalPosition>> slides_;
  // A setting as the row uses it: the value, or its default when it is out
  // of reach (said once for each value refused).
  float Usable(float asked, float fallback, const char* what, const char* before, const char* after,
               engine::HeldSetting& held) const;
  // Stops a slide this row began for the card towards another place than
  // its slot.
  void StopSlideOf(engine::RectTransform& card, const engine::Vector3& slot);
  engine::HeldSetting offsetHeld_;
  engine::HeldSetting widthHeld_;
};

}  // namespace ui
