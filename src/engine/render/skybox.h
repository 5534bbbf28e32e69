#pragma once
// Camera companions: a skybox component (the material a camera that clears to
// a skybox draws behind everything, in place of the scene's) and the
// lens-flare layer (whether the camera draws lens flares). Data only.
#include <memory>

#include "engine/objects/component.h"
#include "engine/render/material.h"

namespace engine {

class Skybox : public Behaviour {
 public:
  std::shared_ptr<Material> material;
};

class FlareLayer : public Behaviour {};

}  // namespace engine
