#pragma once
// Fades the underwater fog (UnderWaterFog) on its camera's object: at or
// below the water surface (the fog's height) the effect is on and the alpha
// of its colour rises towards 1; above it the alpha falls towards 0 and the
// effect goes off at 0.01 or less. The fade is gradual: the progress starts
// at 0 whenever the camera crosses the surface and grows by frame time /
// FadeSpeed up to 1, each frame closing that fraction of the distance to the
// target (twice that above water). Nothing else of the fog changes.
#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class Camera;
}

namespace effects {

class UnderWaterFog;

class FogControl : public engine::Behaviour {
 public:
  float FadeSpeed = 10.0f;

  void OnEnable() override { InitFog(); }
  void Start() override { InitFog(); }
  void Update() override;
  float fadeProgress() const { return fadeProgress_; }

 private:
  void InitFog();
  float fadeProgress_ = 0.0f;
  int side_ = 0;  // 1 under water, -1 above, 0 not yet seen
  engine::Ref<UnderWaterFog> fog_;
  engine::Ref<engine::Camera> camera_;
};

}  // namespace effects
