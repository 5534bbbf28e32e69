/*
 * Keeps one process-wide graphics device type that static accessors read and write, starting at
 * OpenGLES3 and put back there by a registered reset.
 */
#include "engine/system_info.h"

#include "engine/resets.h"

namespace engine {
namespace {
GraphicsDeviceType& Device() {
  // Initialised on the first call, so a caller during static initialisation still reads OpenGLES3.
  static GraphicsDeviceType d = GraphicsDeviceType::OpenGLES3;
  return d;
}
}  // namespace

GraphicsDeviceType SystemInfo::graphicsDeviceType() { return Device(); }
void SystemInfo::SetGraphicsDeviceType(GraphicsDeviceType type) { Device() = type; }
void SystemInfo::ResetForTests() { Device() = GraphicsDeviceType::OpenGLES3; }

namespace {
// The device settings.
[[maybe_unused]] const ResetRegistration kReset{"engine::SystemInfo", reset_rank::kEngine,
                                                [] { SystemInfo::ResetForTests(); }};
}  // namespace

}  // namespace engine
