#pragma once
// Device adaptation: the memory class of the device, its facts (model,
// graphics device, resolutions) and the graphic levels. A level sets the
// render resolution (scaled between the design size DevWidth x DevHeight and
// the screen's native size), the global shader level of detail, the
// anti-aliasing class and the texture size; PowerSaveMode sets the frame
// rate. Every member is static (main thread only) and bound to scripts as
// "DeviceTool" under the same names; the operations write their lines to
// the log ("[SetShaerLodLevel]100", "ResolutionScale:(976.0, 450.0)" ...).
#include <optional>
#include <string>

namespace effects {

// The memory class.
enum class DeviceLevel : int { Low = 0, Medium = 1, High = 2 };
enum class AntiAliasingLevel : int { Low = 0, Medium = 1, High = 2 };

struct Resolution {
  int width = 0;
  int height = 0;
  int refreshRate = 0;
};

class DeviceTool {
 public:
  static inline int DevWidth = 800;
  static inline int DevHeight = 450;

  static std::string DeviceModel();
  static std::string GPUName();
  static std::string iOSGeneration() { return "Unknown"; }
  // The screen's resolution now.
  static Resolution RelResolution();
  static int RealWidth() { return RelResolution().width; }
  static int RealHeight() { return RelResolution().height; }
  // The native resolution: the screen's at the first read, kept for the
  // process's life.
  static Resolution RawResolution();
  // Whether the Android API level is 19 or below (no Android runtime: no).
  static bool IsLowAndroidLevel();
  // Low on a low API level or up to 1024 MB, Medium up to 2048 MB, High above;
  // read afresh each time.
  static DeviceLevel MemoryLevel();
  static int eAALevel() { return static_cast<int>(currentAALevel_); }

  // Chooses and applies a render resolution between the design size (0)
  // and the native size (1). A design size that scales to no size (a side
  // below 1 pixel) changes nothing, with an error line.
  static void ResolutionScale(float scale);
  // Sets the kept render resolution again where the screen differs from it.
  static void KeepResolution();
  // 100, 200 or 300 (other values change nothing).
  static void SetShaerLodLevel(int lod);
  // 1 and 2: no multisampling; 3: two samples (other values change nothing).
  static void SetAntiAliasing(int level);
  static void EnableAntiAliasing(bool enable);
  // 2 or above: half-size textures; else full size.
  static void SetTextureQuality(int quality);
  // 30 frames a second when on, else 60.
  static void PowerSaveMode(bool on);
  // Level 1 (best), 2 or 3 (lightest).
  static void ApplyGraphicLevel(int level);

  static int KeptWidth() { return keptWidth_; }
  static int KeptHeight() { return keptHeight_; }
  // Records a kept size without scaling (tests).
  static void SetKeptResolution(int width, int height);
  // Back to a fresh process (the design size, no native size, nothing kept).
  static void ResetForTests();

 private:
  static inline std::optional<Resolution> rawResolutionCache_;
  static inline int keptWidth_ = 0;
  static inline int keptHeight_ = 0;
  static inline AntiAliasingLevel currentAALevel_ = AntiAliasingLevel::Low;
};

// The level's name as scripts and the log spell it.
const char* DeviceLevelName(DeviceLevel level);

}  // namespace effects
