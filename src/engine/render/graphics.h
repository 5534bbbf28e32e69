#pragma once
// Drawing outside the cameras' own draws, recorded in the render log
// (engine/render/render_log.h): whole-target copies (Graphics::Blit) and the
// immediate-mode primitives of GL (engine/render/shader.h). Our device runs no
// shaders: a blit copies the source's pixels to the destination, and a
// primitive leaves the target's pixels as they are; what was drawn with
// which material values is in the log.
#include <memory>

#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace engine {

class Graphics {
 public:
  // Copies `source` into `destination` (null: the screen).
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination);
  // The same through a material's pass: its "_MainTex" is set to the source first.
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                   Material& material, int pass = -1);
};

}  // namespace engine
