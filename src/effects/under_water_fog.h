#pragma once
// The underwater image effect of a camera: after the opaque geometry it
// redraws the frame through the fog shader "Hidden/UnderWaterFog", handing
// it the rays to the far plane's corners, the camera position, the height
// fog's top and density, the distance fog's start and the scene's own fog
// settings. The fog controller of the visual effects switches it on and off
// and fades its colour; every field is read afresh each frame.
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/math/math.h"

namespace effects {

class UnderWaterFog : public engine::ImageEffect {
 public:
  static constexpr const char* kShaderName = "Hidden/UnderWaterFog";

  engine::Color fogColor{1.0f, 1.0f, 1.0f, 1.0f};
  float height = 1.0f;         // world y of the fog's top
  float heightDensity = 2.0f;  // 0.001 to 10 in the scene editor
  float startDistance = 0.0f;  // fog begins this far from the camera
  std::string fogShader;       // looked up by name while empty

  // Prepares the shader and the material; false when the device cannot run
  // the effect (no image effects, render textures or depth textures).
  bool CheckResources();

  // The rays from a camera to its far plane's corners: rows top-left,
  // top-right, bottom-right, bottom-left, each (x, y, z, 0).
  static engine::Matrix4x4 FrustumCorners(const engine::Camera& camera);

  engine::Material* fogMaterial() const { return fogMaterial_.get(); }

  bool atOpaqueStage() const override { return true; }
  void OnEnable() override;
  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                     const std::shared_ptr<engine::RenderTexture>& destination) override;

 private:
  // A full-target quad whose vertices carry in z the row of their corner's ray.
  static void BlitCornerQuad(const std::shared_ptr<engine::RenderTexture>& source,
                             const std::shared_ptr<engine::RenderTexture>& destination, engine::Material& material,
                             int pass);
  std::shared_ptr<engine::Material> fogMaterial_;
};

}  // namespace effects
