#pragma once
// Holds the scene's ambient light colour at AmbientColor while enabled
// (imposed every frame), and with ResetWhenDisable gives back the colour it
// found. The colour it found is the scene's own: enabled again while its own
// colour still stands, it keeps the colour it first found.
#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace effects {

class EnvLightingUpdater : public engine::Behaviour {
 public:
  engine::Color AmbientColor{0.0f};
  bool ResetWhenDisable = false;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  const engine::Color& savedAmbientColor() const { return saved_; }

 private:
  engine::Color saved_{0.0f};
  bool imposed_ = false;  // the scene shows AmbientColor because of this component
};

}  // namespace effects
