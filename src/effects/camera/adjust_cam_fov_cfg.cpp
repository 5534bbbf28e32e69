#include "effects/camera/adjust_cam_fov_cfg.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/render/camera.h"

namespace effects {

float CameraFovAdapter::CalcFovScale(float designWidth, float designHeight) {
  float screen = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  if (screen < 1.0f) screen = 1.0f / screen;
  const float design = designWidth / designHeight;
  return design > screen ? design / screen : 1.0f;
}

float CameraFovAdapter::WidenedFov(float fov, float scale) {
  const float t = std::tan(fov * 0.5f * 0.017453292f);
  return std::atan(t * scale) * 57.29578f * 2.0f;
}

void CameraFovAdapter::OnCameraChange(engine::Camera* camera) {
  engine::Ref<engine::Camera> alive(camera);
  if (!alive) {
    engine::Debug::LogError("_kCamera == null");
    return;
  }
  auto* cfg = camera->GetComponent<AdjustCamFovCfg>();
  if (!cfg || cfg->adjusted_) return;
  if (!cfg->hasBaseFov_) {
    cfg->baseFov_ = camera->fieldOfView;
    cfg->hasBaseFov_ = true;
  }
  // A design size of no aspect (a side of 0, a negative one, one past a
  // float) or a widening to 180 degrees, where no projection is left,
  // fits no camera: it keeps the field the scene gave it.
  const float design = cfg->DefaultWidth / cfg->DefaultHeight;
  const float fov = WidenedFov(cfg->baseFov_, CalcFovScale(cfg->DefaultWidth, cfg->DefaultHeight));
  if (!(design > 0.0f && std::isfinite(design)) || !(fov < 180.0f)) {
    char size[64];
    std::snprintf(size, sizeof size, "%g x %g", static_cast<double>(cfg->DefaultWidth),
                  static_cast<double>(cfg->DefaultHeight));
    engine::Debug::LogError("[AdjustCamFovCfg] '" + camera->gameObject()->name() + "': a design size of " + size +
                            " fits no camera; its field of view is left as it is");
    return;
  }
  camera->fieldOfView = fov;
  cfg->adjusted_ = true;
}

}  // namespace effects
