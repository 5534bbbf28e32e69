#include "effects/scene/fog_control.h"

#include <algorithm>
#include <cmath>

#include "effects/under_water_fog.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"

namespace effects {

void FogControl::InitFog() {
  if (!camera_) camera_ = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
  if (!fog_) fog_ = engine::Ref<UnderWaterFog>(GetComponent<UnderWaterFog>());
  engine::Camera* cam = camera_.get();
  UnderWaterFog* fog = fog_.get();
  if (!cam || !fog) return;
  if (cam->transform()->position().y >= fog->height) fog->fogColor.a = 0.0f;
}

void FogControl::Update() {
  engine::Camera* cam = camera_.get();
  UnderWaterFog* fog = fog_.get();
  if (!cam || !fog) return;
  const bool under = cam->transform()->position().y <= fog->height;
  const int side = under ? 1 : -1;
  if (side != side_) {
    side_ = side;
    fadeProgress_ = 0.0f;
  }
  if (FadeSpeed > 0.0f) fadeProgress_ += engine::Time::deltaTime() / FadeSpeed;
  else fadeProgress_ = 1.0f;
  fadeProgress_ = std::clamp(fadeProgress_, 0.0f, 1.0f);
  float& alpha = fog->fogColor.a;
  // An alpha past a float (a template's, read as an infinity) is full, one
  // of no number none: fading from either would give no number for good.
  if (!std::isfinite(alpha)) alpha = alpha > 0.0f ? 1.0f : 0.0f;
  if (under) {
    if (!fog->enabled()) fog->SetEnabled(true);
    alpha = engine::Lerp(alpha, 1.0f, fadeProgress_);
  } else {
    alpha = engine::Lerp(alpha, 0.0f, 2.0f * fadeProgress_);
    if (alpha <= 0.01f) fog->SetEnabled(false);
  }
}

}  // namespace effects
