#pragma once
// The device's quality settings that graphics levels change: the multisample
// count of the screen, the texture size limit (mip levels dropped from every
// texture) and the number of per-pixel lights. Kept as data; draws record none
// of them.
namespace engine {

class QualitySettings {
 public:
  // 0 (off), 2, 4 or 8 samples.
  static int antiAliasing();
  static void set_antiAliasing(int samples);
  // 0 full size, 1 half size, 2 a quarter...
  static int masterTextureLimit();
  static void set_masterTextureLimit(int limit);
  // 4 unless set.
  static int pixelLightCount();
  static void set_pixelLightCount(int count);
};

}  // namespace engine
