#pragma once
// Drawing outside the cameras' own draws, recorded in the render log
// (engine/render/render_log.h): whole-target copies (Graphics::Blit) and the
// immediate-mode primitives of GL (engine/render/shader.h). Our device runs no
// shaders: a blit copies the source's pixels to the destination, and a
// primitive leaves the target's pixels as they are; what was drawn with
// which material values is in the log.
#include <memory>
#include <string_view>

#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace engine {

class PixelSurface;

class Graphics {
 public:
  // What the passes of a shader do to pixels. The device runs no shaders,
  // so a shader whose blits must change the picture (an image effect's
  // blur) registers a kernel under its name; a blit through a material of
  // that shader then runs the kernel from the source's pixels into the
  // destination's (the screen's for a null destination) in place of the copy.
  using PassKernel = void (*)(const PixelSurface& source, PixelSurface& destination, const Material& material,
                              int pass);
  static void SetShaderKernel(std::string_view shader, PassKernel kernel);
  static bool HasShaderKernel(std::string_view shader);

  // Copies `source` into `destination` (null: the screen).
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination);
  // The same through a material's pass: its "_MainTex" is set to the source first.
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                   Material& material, int pass = -1);
};

}  // namespace engine
