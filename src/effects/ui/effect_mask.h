#pragma once
// Particle effects under a UI element clipped by the nearest enclosing UI
// rect mask. Once per enabling, when the element has a parent, the UI root
// ("UICanvas" with its canvas, "UICanvas/UICamera") exists and the nearest
// animated ancestor has played its state through: every particle material
// below gets the stencil test "_StencilComp" 4 / "_Stencil" 2 under a mask
// (8 / 0 without), every maskable graphic below is clipped to the mask's
// rectangle, the mask's object gets an image with "Material/UI_PSMask", and
// in ICON mode each particle object is scaled by the element's width / 130
// (undone when disabled). A width of 0 or less is refused: the component waits.
// After that the graphics' clipping follows the mask: where it stands now,
// none once it is disabled or removed. Moved to another parent, or out from
// under its mask, the element is masked again where it now is (its scales
// given back first), as a fresh enabling would.
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
}

namespace effects {

enum class MaskMode : int { ICON = 0, OTHER = 1 };

class EffectMask : public engine::Behaviour {
 public:
  static constexpr float kReferenceWidth = 130.0f;
  MaskMode maskMode = MaskMode::ICON;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  bool applied() const { return applied_; }
  float iconScale() const { return iconScale_; }

 private:
  void Apply();
  static engine::Rect ClipOf(engine::GameObject* maskHolder);
  void ClipGraphics();
  void FollowMask();
  bool MovedAway() const;
  void Unapply();
  void RestoreScales();
  bool applied_ = false;
  float iconScale_ = 1.0f;
  std::vector<engine::Ref<engine::GameObject>> scaledObjects_;
  engine::Ref<engine::GameObject> maskHolder_;  // the mask's object at the application
  engine::Ref<engine::GameObject> parent_;      // the element's parent at the application
  bool clipping_ = false;
  engine::Rect clip_;
};

}  // namespace effects
