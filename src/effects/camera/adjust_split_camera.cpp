#include "effects/camera/adjust_split_camera.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"

namespace effects {

namespace {

// A size as the scene or template gave it, for the error line.
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

}  // namespace

void AdjustSplitCamera::Awake() {
  if (isAdjust_) return;
  auto* camera = GetComponent<engine::Camera>();
  if (!camera) return;
  const float a = DefaultWidth / DefaultHeight;
  float c = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  if (c < 1.0f) c = 1.0f / c;
  // A design size of no aspect (a side of 0, a negative one, one past a
  // float) would put the viewport where no number is, or out of the screen,
  // and a widening to 180 degrees leaves no projection: the camera keeps
  // what the scene gave it.
  const float fov = a > c ? std::atan(a * std::tan(camera->fieldOfView * 0.5f * 0.017453292f) / c) * 57.29578f * 2.0f
                          : camera->fieldOfView;
  if (!(a > 0.0f && std::isfinite(a)) || !(fov < 180.0f)) {
    engine::Debug::LogError("[AdjustSplitCamera] '" + gameObject()->name() + "': a design size of " +
                            Number(DefaultWidth) + " x " + Number(DefaultHeight) +
                            " fits no camera; the camera is left as it is");
    return;
  }
  if (a > c) {
    camera->fieldOfView = fov;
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
