#pragma once
// Drawing outside the cameras' own draws, on the device and in the render
// log (engine/render/render_log.h): whole-target passes (Graphics::Blit) and
// the immediate-mode primitives of GL (engine/render/shader.h). A blit draws
// its source over the whole destination through its material's shader: the
// blur "VaskGame/Efx/RapidBlurEffect" runs its passes, any other shader (and
// a blit without a material) copies. Immediate quads under LoadOrtho copy
// their material's "_MainTex" through their texture coordinates, except
// under pass 0 of the underwater fog "Hidden/UnderWaterFog", which fogs it
// by the depth of the camera whose image effect draws them (see
// gpu_shaders.h); other primitives are recorded and leave the pixels as
// they are.
#include <memory>
#include <string_view>

#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace engine {

class Graphics {
 public:
  // Whether the device has a shader of that name for blits.
  static bool HasShader(std::string_view shader);

  // Copies `source` into `destination` (null: the screen); nothing when they are the same.
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination);
  // The same through a material's pass: its "_MainTex" is set to the source first.
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                   Material& material, int pass = -1);
};

}  // namespace engine
