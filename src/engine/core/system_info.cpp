/*
 * Keeps one record of device traits for the whole process behind static getters and setters.
 * Queries read single fields and setters overwrite them, while a reset swaps in a freshly built
 * record. The model and memory defaults are probed from the running machine whenever a record is
 * built, so a reset probes again and drops every value set before it.
 */
#include "engine/core/system_info.h"

#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/resets.h"

namespace engine {
namespace {
// What the firmware calls this machine, else "Unknown".
std::string MachineModel() {
  std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
  std::string name;
  if (in && std::getline(in, name) && !name.empty()) return name;
  return "Unknown";
}
// The physical memory the system reports, in megabytes.
int MachineMemoryMB() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; 0 then stands for an unknown size.
  if (pages <= 0 || size <= 0) return 0;
  // Widened before multiplying, since the byte count may not fit a 32-bit long: 2097152 pages of
  // 4096 bytes give 8192.
  return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}
struct Device {
  GraphicsDeviceType type = GraphicsDeviceType::OpenGLES3;
  bool imageEffects = true;
  bool renderTextures = true;
  // Kept as the missing set, so zero means that each format is supported.
  std::uint32_t missingFormats = 0;  // bit per RenderTextureFormat code the device lacks
  std::string model = MachineModel();
  std::string gpu = "Software rasterizer (headless)";
  int memoryMB = MachineMemoryMB();
};
// Built on the first call, so the firmware file is read then.
Device& D() {
  static Device d;
  return d;
}
// Code 3 gives bit 8. A code outside 0 to 31 gives no bit, so its format reads as supported and
// marking it missing changes nothing.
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
std::string SystemInfo::deviceModel() { return D().model; }
std::string SystemInfo::graphicsDeviceName() { return D().gpu; }
int SystemInfo::systemMemorySize() { return D().memoryMB; }
void SystemInfo::SetDeviceModel(std::string model) { D().model = std::move(model); }
void SystemInfo::SetGraphicsDeviceName(std::string name) { D().gpu = std::move(name); }
void SystemInfo::SetSystemMemorySize(int megabytes) { D().memoryMB = megabytes; }
void SystemInfo::ResetForTests() { D() = Device{}; }

namespace {
// The device settings.
[[maybe_unused]] const ResetRegistration kReset{"engine::SystemInfo", reset_rank::kEngine,
                                                [] { SystemInfo::ResetForTests(); }};
}  // namespace

}  // namespace engine
