#pragma once
// The process's one OpenGL ES 3 context, made through EGL's surfaceless
// platform (Mesa: llvmpipe without a GPU, the GPU's driver where there is
// one); it draws into framebuffer objects only, never a window. The client
// starts it at boot; otherwise the first read of pixels does. Where EGL
// cannot start, one log line says why and every later pixel read fails with
// that reason, while the frames, the render log and the UI meshes go on.
#include <string>

namespace engine {

class GpuContext {
 public:
  // Makes the context once (later calls return at once); true when it stands.
  static bool Start();
  // Whether the context stands (false before Start and after a failure).
  static bool available();
  // Whether Start has been tried.
  static bool tried();
  // Why the context could not start ("" while it stands or was never tried).
  static const std::string& failure();
  // The driver's name ("llvmpipe (...)") once the context stands.
  static const std::string& renderer();
  // A failure from here on, as if EGL had not started (tests of the path
  // without a context); false puts the real context back.
  static void SimulateFailureForTests(bool on);
};

}  // namespace engine
