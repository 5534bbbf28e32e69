#include "effects/camera/adjust_split_camera.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/render/camera.h"

namespace effects {

void AdjustSplitCamera::Awake() {
  if (isAdjust_) return;
  auto* camera = GetComponent<engine::Camera>();
  if (!camera) return;
  const float a = DefaultWidth / DefaultHeight;
  float c = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  if (c < 1.0f) c = 1.0f / c;
  if (a > c) {
    camera->fieldOfView =
        std::atan(a * std::tan(camera->fieldOfView * 0.5f * 0.017453292f) / c) * 57.29578f * 2.0f;
  } else {
    engine::Vector4 r = camera->rect;
    const float x = r.x;
    r.z = a * r.z / c;
    r.x = a * x / c + (1.0f - a / c) * 0.5f;
    camera->rect = r;
  }
  isAdjust_ = true;
}

}  // namespace effects
