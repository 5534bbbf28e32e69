#pragma once
// What the device reports about its hardware: settings with defaults (the
// client runs as the Android build on an OpenGL ES 3 device), set by a test.
namespace engine {

enum class GraphicsDeviceType { Null = 4, OpenGLES2 = 8, OpenGLES3 = 11, Metal = 16, OpenGLCore = 17, Vulkan = 21 };

class SystemInfo {
 public:
  static GraphicsDeviceType graphicsDeviceType();
  static void SetGraphicsDeviceType(GraphicsDeviceType type);
  static void ResetForTests();
};

}  // namespace engine
