#pragma once
// What the device reports about its hardware: settings with defaults (the
// client runs as the Android build on an OpenGL ES 3 device), set by a test.
#include <string>

#include "engine/render/camera.h"

namespace engine {

enum class GraphicsDeviceType { Null = 4, OpenGLES2 = 8, OpenGLES3 = 11, Metal = 16, OpenGLCore = 17, Vulkan = 21 };

class SystemInfo {
 public:
  static GraphicsDeviceType graphicsDeviceType();
  static void SetGraphicsDeviceType(GraphicsDeviceType type);
  // What the device can draw: image effects, render textures, and each
  // render-texture format (all of them by default).
  static bool supportsImageEffects();
  static bool supportsRenderTextures();
  static bool SupportsRenderTextureFormat(RenderTextureFormat format);
  static void SetSupportsImageEffects(bool on);
  static void SetSupportsRenderTextures(bool on);
  static void SetSupportsRenderTextureFormat(RenderTextureFormat format, bool on);
  // The device: its model, its graphics device's name and its memory in
  // megabytes. The defaults are this machine's (the memory the system
  // reports, the model the firmware names, "Unknown" where it names none);
  // the client's device profile sets them.
  static std::string deviceModel();
  static std::string graphicsDeviceName();
  static int systemMemorySize();
  static void SetDeviceModel(std::string model);
  static void SetGraphicsDeviceName(std::string name);
  static void SetSystemMemorySize(int megabytes);
  static void ResetForTests();
};

}  // namespace engine
