#pragma once
// Projectors: a frustum (perspective or orthographic) from the object's
// position along its forward axis that throws its material onto the
// objects inside it, except those on the layers it ignores (the scene
// renderer draws it, scene_renderer.h). Each frame that draws also records
// every enabled projector on an active object (in the order they were
// enabled) in the render log.
#include <memory>
#include <vector>

#include "engine/objects/component.h"
#include "engine/render/material.h"

namespace engine {

class Projector : public Behaviour {
 public:
  float nearClipPlane = 0.1f;
  float farClipPlane = 100.0f;
  float fieldOfView = 60.0f;  // vertical, degrees
  float aspectRatio = 1.0f;
  bool orthographic = false;
  float orthographicSize = 10.0f;  // half-height of an orthographic frustum
  int ignoreLayers = 0;            // the layers that receive nothing
  std::shared_ptr<Material> material;

  // The projectors that throw now, in the order they were enabled.
  static const std::vector<Projector*>& allProjectors();

  // A clone shares the source's material, as renderers share theirs.
  void CopyFrom(const Component& other) override;
  void OnEnable() override;
  void OnDisable() override;
  ~Projector() override;
};

}  // namespace engine
