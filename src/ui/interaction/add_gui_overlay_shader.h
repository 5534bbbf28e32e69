#pragma once
// Gives every text, image and raw image in its object's hierarchy (inactive
// ones included, those there when the object first runs) the one overlay
// material of "Material/MatOverlay", loaded by the first instance and shared,
// so that a bubble's UI draws over the scene. When the material is missing
// the error "!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!" is
// logged and the graphics keep their own.
#include <memory>

#include "engine/objects/component.h"
#include "engine/render/material.h"

namespace ui {

class AddGUIOverlayShader : public engine::Behaviour {
 public:
  static constexpr const char* kMaterialPath = "Material/MatOverlay";
  void Awake() override;
  void Start() override;
  // The shared material (null until loaded, or when it is missing).
  static const std::shared_ptr<engine::Material>& overlayMat() { return s_overlayMat; }
  static void ResetForTests() { s_overlayMat.reset(); }

 private:
  static inline std::shared_ptr<engine::Material> s_overlayMat;
};

}  // namespace ui
