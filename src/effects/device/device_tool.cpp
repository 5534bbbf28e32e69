#include "effects/device/device_tool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "engine/core/android_runtime.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/system_info.h"
#include "engine/core/time.h"
#include "engine/math/math.h"
#include "engine/render/quality_settings.h"
#include "engine/render/shader.h"

namespace effects {

namespace {

// A float as the shortest text that reads back as the same value ("0.5", "1").
std::string General(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// "(976.0, 450.0)": a two-component vector with one decimal each.
std::string VectorText(float x, float y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(x), static_cast<double>(y));
  return buf;
}

[[maybe_unused]] const engine::ResetRegistration kReset{"effects::DeviceTool", engine::reset_rank::kWorld,
                                                        [] { DeviceTool::ResetForTests(); }};

}  // namespace

const char* DeviceLevelName(DeviceLevel level) {
  switch (level) {
    case DeviceLevel::Low:
      return "Low";
    case DeviceLevel::Medium:
      return "Medium";
    case DeviceLevel::High:
      return "High";
  }
  return "Low";
}

std::string DeviceTool::DeviceModel() { return engine::SystemInfo::deviceModel(); }
std::string DeviceTool::GPUName() { return engine::SystemInfo::graphicsDeviceName(); }

Resolution DeviceTool::RelResolution() {
  return {engine::Screen::width(), engine::Screen::height(), engine::Screen::refreshRate()};
}

Resolution DeviceTool::RawResolution() {
  if (!rawResolutionCache_) {
    rawResolutionCache_ = RelResolution();
    engine::Debug::Log("RawResolution:" + VectorText(static_cast<float>(rawResolutionCache_->width),
                                                     static_cast<float>(rawResolutionCache_->height)));
  }
  return *rawResolutionCache_;
}

bool DeviceTool::IsLowAndroidLevel() {
  const std::optional<int> sdk =
      engine::AndroidJNI::GetStaticIntField("android/os/Build$VERSION", "SDK_INT", "I");
  engine::Debug::Log("[DeviceTool]android version:" + std::to_string(sdk.value_or(0)));
  // Every level up to 19 is as old as 19; without a runtime there is no level to hold against the device.
  return sdk && *sdk <= 19;
}

DeviceLevel DeviceTool::MemoryLevel() {
  const bool lowAndroid = IsLowAndroidLevel();
  const int m = engine::SystemInfo::systemMemorySize();
  DeviceLevel level = DeviceLevel::High;
  if (lowAndroid || m <= 1024) level = DeviceLevel::Low;
  else if (m <= 2048) level = DeviceLevel::Medium;
  engine::Debug::Log(std::string("[DeviceTool]DeviceLevel:") + DeviceLevelName(level) + ", memory:" +
                     std::to_string(m));
  return level;
}

void DeviceTool::ResolutionScale(float scale) {
  engine::Debug::Log("ResolutionScale:" + General(scale));
  // Any number is held to the two ends below; no number is between them.
  if (std::isnan(scale)) throw std::invalid_argument("DeviceTool.ResolutionScale: a scale of no number");
  const Resolution raw = RawResolution();
  if (scale >= 1.0f) {
    keptWidth_ = raw.width;
    keptHeight_ = raw.height;
  } else {
    const float rw = static_cast<float>(raw.width), rh = static_cast<float>(raw.height);
    const float rawAspect = rw / rh;
    const float designAspect = static_cast<float>(DevWidth) / static_cast<float>(DevHeight);
    float lx = static_cast<float>(DevWidth), ly = static_cast<float>(DevHeight);
    if (designAspect < rawAspect) lx = rawAspect * static_cast<float>(DevHeight);
    else if (designAspect > rawAspect) ly = static_cast<float>(DevWidth) / rawAspect;
    const float t = std::clamp(scale, 0.0f, 1.0f);
    const float px = lx + (rw - lx) * t, py = ly + (rh - ly) * t;
    // A screen no larger than the fitted design size is never scaled.
    if (px >= rw || py >= rh) return;
    // A design a script set with a side of 0 or below may scale to less
    // than a pixel, or to a side no int holds: the size chosen before stays.
    if (!(px >= 1.0f && py >= 1.0f)) {
      engine::Debug::LogError("[DeviceTool] a design size of " + std::to_string(DevWidth) + " x " +
                              std::to_string(DevHeight) + " scales to no size at " + General(scale) +
                              ": the render resolution is left as it is");
      return;
    }
    keptWidth_ = static_cast<int>(std::ceil(px));
    keptHeight_ = static_cast<int>(std::ceil(py));
  }
  KeepResolution();
}

void DeviceTool::KeepResolution() {
  if (keptWidth_ < 1 || keptHeight_ < 1) return;
  const Resolution now = RelResolution();
  // Only a screen that shows the kept size on both sides is left alone.
  if (now.width == keptWidth_ && now.height == keptHeight_) return;
  engine::Debug::Log("ResolutionScale:" +
                     VectorText(static_cast<float>(keptWidth_), static_cast<float>(keptHeight_)));
  engine::Screen::SetResolution(keptWidth_, keptHeight_);
}

void DeviceTool::SetShaerLodLevel(int lod) {
  if (lod == 100 || lod == 200 || lod == 300) engine::Shader::set_globalMaximumLOD(lod);
  engine::Debug::Log("[SetShaerLodLevel]" + std::to_string(engine::Shader::globalMaximumLOD()));
}

void DeviceTool::SetAntiAliasing(int level) {
  switch (level) {
    case 1:
      currentAALevel_ = AntiAliasingLevel::Low;
      engine::QualitySettings::set_antiAliasing(0);
      break;
    case 2:
      currentAALevel_ = AntiAliasingLevel::Medium;
      engine::QualitySettings::set_antiAliasing(0);
      break;
    case 3:
      currentAALevel_ = AntiAliasingLevel::High;
      engine::QualitySettings::set_antiAliasing(2);
      break;
    default:
      break;
  }
  engine::Debug::Log("[SetAntiAliasing]" + std::to_string(engine::QualitySettings::antiAliasing()));
}

void DeviceTool::EnableAntiAliasing(bool enable) {
  if (currentAALevel_ == AntiAliasingLevel::High) engine::QualitySettings::set_antiAliasing(enable ? 2 : 0);
  engine::Debug::Log("[EnableAntiAliasing]" + std::to_string(engine::QualitySettings::antiAliasing()));
}

void DeviceTool::SetTextureQuality(int quality) {
  engine::QualitySettings::set_masterTextureLimit(quality >= 2 ? 1 : 0);
  engine::Debug::Log("[SetTextureQuality]" + std::to_string(engine::QualitySettings::masterTextureLimit()));
}

void DeviceTool::PowerSaveMode(bool on) {
  engine::Time::SetTargetFrameRate(on ? 30 : 60);
  engine::Debug::Log("[PowerSaveMode]" + std::to_string(engine::Time::targetFrameRate()));
}

void DeviceTool::ApplyGraphicLevel(int level) {
  // The level comes from the stored settings: any 32-bit number. The steps'
  // values are worked out wide and held to the 32-bit range, so that a level
  // far outside 1 to 3 gets what the formulas give instead of a wrapped value.
  const std::int64_t l = level;
  auto held = [](std::int64_t v) { return engine::SaturatedInt(v); };
  ResolutionScale(static_cast<float>(3 - l) * 0.5f);
  SetShaerLodLevel(held((4 - l) * 100));
  SetAntiAliasing(held(4 - l));
  if (MemoryLevel() != DeviceLevel::Low) SetTextureQuality(held(l - 1));
  else SetTextureQuality(2);
}

void DeviceTool::SetKeptResolution(int width, int height) {
  keptWidth_ = width;
  keptHeight_ = height;
}

void DeviceTool::ResetForTests() {
  DevWidth = 800;
  DevHeight = 450;
  rawResolutionCache_.reset();
  keptWidth_ = keptHeight_ = 0;
  currentAALevel_ = AntiAliasingLevel::Low;
}

}  // namespace effects
