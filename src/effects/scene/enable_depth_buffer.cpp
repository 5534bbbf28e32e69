/*
 * Adds the depth flag at start; without a camera on the object, nothing happens.
 */
#include "effects/scene/enable_depth_buffer.h"

#include "engine/render/camera.h"

namespace effects {

void EnableDepthBuffer::Start() {
  if (!enable) return;
  if (auto* cam = GetComponent<engine::Camera>()) cam->depthTextureMode |= engine::DepthTextureMode::Depth;
}

}  // namespace effects
