#pragma once
// The blur shader "VaskGame/Efx/RapidBlurEffect" of the blurred snapshot: a
// shader of the device (engine/render/graphics.h) that blits through a
// material of this shader run. "_DownSampleValue" (s) widens every pass;
// addressing is clamped at the edges:
//  - pass 0, the soft down-sample: the mean of the four pixels at (+-o, +-o)
//    around each pixel, o = round(s) (s = 0 copies);
//  - pass 1, vertical, and pass 2, horizontal: the 7-tap binomial kernel
//    1 6 15 20 15 6 1 (/ 64) with its taps step = 1 + round(s) pixels apart.
// A source of another size than the destination is read at the nearest
// pixel of the destination's place in it.
namespace effects {

class RapidBlur {
 public:
  static constexpr const char* kShaderName = "VaskGame/Efx/RapidBlurEffect";
  static constexpr const char* kDownSampleValue = "_DownSampleValue";
};

}  // namespace effects
