/*
 * Sets the depth mode of the camera beside it on start and enable, and clears it on disable.
 */
#include "camera/camera_depth_mode.h"

#include "engine/render/camera.h"

namespace camera {

namespace {
// Without a camera on the object, nothing happens.
void SetMode(const engine::Component& c, int mode) {
  if (auto* cam = c.GetComponent<engine::Camera>()) cam->depthTextureMode = mode;
}
}  // namespace

void CameraDepthMode::Start() { SetMode(*this, engine::DepthTextureMode::Depth); }
void CameraDepthMode::OnEnable() { SetMode(*this, engine::DepthTextureMode::Depth); }
void CameraDepthMode::OnDisable() { SetMode(*this, engine::DepthTextureMode::None); }

}  // namespace camera
