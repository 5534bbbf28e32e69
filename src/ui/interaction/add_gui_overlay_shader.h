#pragma once
// Gives every text, image and raw image below its object (inactive ones
// included) the one shared overlay material "Material/MatOverlay" from the
// built-in resources, so that a bubble's UI draws over the scene. The
// material is loaded once for all, by the first instance made. Graphics
// made under the object after its first frame keep their own material.
#include <memory>

#include "engine/objects/component.h"

namespace engine {
class Material;
}

namespace ui {

class AddGUIOverlayShader : public engine::Behaviour {
 public:
  static constexpr const char* kMaterialPath = "Material/MatOverlay";

  // The shared material (null until loaded, or when it is missing).
  static std::shared_ptr<engine::Material> OverlayMaterial();
  static void ResetForTests();

  void Awake() override;
  void Start() override;
};

}  // namespace ui
