#include "effects/camera/adjust_cam_fov_cfg.h"

#include <cmath>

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
  camera->fieldOfView = WidenedFov(cfg->baseFov_, CalcFovScale(cfg->DefaultWidth, cfg->DefaultHeight));
  cfg->adjusted_ = true;
}

}  // namespace effects
