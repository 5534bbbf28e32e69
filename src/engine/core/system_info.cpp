#include "engine/core/system_info.h"

#include <cstdint>

#include "engine/core/resets.h"

namespace engine {
namespace {
struct Device {
  GraphicsDeviceType type = GraphicsDeviceType::OpenGLES3;
  bool imageEffects = true;
  bool renderTextures = true;
  std::uint32_t missingFormats = 0;  // bit per RenderTextureFormat code the device lacks
};
Device& D() {
  static Device d;
  return d;
}
std::uint32_t FormatBit(RenderTextureFormat f) {
  const int code = static_cast<int>(f);
  return code >= 0 && code < 32 ? (1u << code) : 0u;
}
}  // namespace

GraphicsDeviceType SystemInfo::graphicsDeviceType() { return D().type; }
void SystemInfo::SetGraphicsDeviceType(GraphicsDeviceType type) { D().type = type; }
bool SystemInfo::supportsImageEffects() { return D().imageEffects; }
bool SystemInfo::supportsRenderTextures() { return D().renderTextures; }
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
  return (D().missingFormats & FormatBit(format)) == 0;
}
void SystemInfo::SetSupportsImageEffects(bool on) { D().imageEffects = on; }
void SystemInfo::SetSupportsRenderTextures(bool on) { D().renderTextures = on; }
void SystemInfo::SetSupportsRenderTextureFormat(RenderTextureFormat format, bool on) {
  if (on) D().missingFormats &= ~FormatBit(format);
  else D().missingFormats |= FormatBit(format);
}
void SystemInfo::ResetForTests() { D() = Device{}; }

namespace {
// The device settings.
[[maybe_unused]] const ResetRegistration kReset{"engine::SystemInfo", reset_rank::kEngine,
                                                [] { SystemInfo::ResetForTests(); }};
}  // namespace

}  // namespace engine
