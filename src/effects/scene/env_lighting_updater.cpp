/*
 * Saves the ambient colour on enabling, overwrites it at each update and can restore it on
 * disabling.
 */
#include "effects/scene/env_lighting_updater.h"

#include "engine/render/light.h"

namespace effects {

void EnvLightingUpdater::OnEnable() {
  const engine::Color now = engine::RenderSettings::ambientLight();
  // Without a reset, imposed_ outlives disabling, so a leftover AmbientColor is not saved as the
  // scene's.
  if (!(imposed_ && now == AmbientColor)) saved_ = now;
  imposed_ = false;
}

void EnvLightingUpdater::Update() {
  engine::RenderSettings::set_ambientLight(AmbientColor);
  imposed_ = true;
}

void EnvLightingUpdater::OnDisable() {
  if (!ResetWhenDisable) return;
  engine::RenderSettings::set_ambientLight(saved_);
  imposed_ = false;
}

}  // namespace effects
