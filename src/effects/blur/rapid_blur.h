#pragma once
// The blur shader "VaskGame/Efx/RapidBlurEffect" as a kernel of the headless
// device: blits through a material of this shader run these passes on the
// render targets' pixels (Graphics::SetShaderKernel). "_DownSampleValue" (s)
// widens every pass; addressing is clamped at the edges, and each result is
// rounded to the nearest 8-bit value (every channel, alpha too).
//  - pass 0, the soft down-sample: the mean of the four pixels at (+-o, +-o)
//    around each pixel, o = round(s) (s = 0 copies);
//  - pass 1, vertical, and pass 2, horizontal: the 7-tap binomial kernel
//    1 6 15 20 15 6 1 (/ 64) with its taps step = 1 + round(s) pixels apart.
// A source of another size than the destination is read at the nearest
// pixel of the destination's place in it.
#include "engine/render/material.h"

namespace engine {
class PixelSurface;
}

namespace effects {

class RapidBlur {
 public:
  static constexpr const char* kShaderName = "VaskGame/Efx/RapidBlurEffect";
  static constexpr const char* kDownSampleValue = "_DownSampleValue";

  // Registers the kernel under the shader's name (once per process is enough).
  static void Register();
  static void Pass(const engine::PixelSurface& source, engine::PixelSurface& destination,
                   const engine::Material& material, int pass);
};

}  // namespace effects
