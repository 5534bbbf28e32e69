/*
 * Walks EGL's set-up steps in order at the first Start and keeps the outcome in one static state,
 * which the accessors read. MakeContext answers with a reason, empty for success, and Start turns
 * that into `up` or a single warning. A failed attempt is final: later calls answer from the
 * stored state and try nothing again.
 */
#include "engine/render/gpu_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <string>

#include "engine/core/debug.h"

namespace engine {
namespace {

struct ContextState {
  bool tried = false;
  bool up = false;
  bool simulatedFailure = false;
  // Empty means success only once `tried` is set; before that it is empty too.
  std::string failure;
  std::string renderer;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

ContextState& S() {
  static ContextState s;
  return s;
}

// eglGetError reports on the thread's latest EGL call and resets the error, so this has to run
// before any other EGL call follows the failed one.
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::string all(list), want(name);
  // Whole names only: for "EGL_foo" in "EGL_foo_bar EGL_foo", the hit at 0 fails on the '_' after
  // it, the search resumes at 7, and the hit at 12 passes.
  for (std::size_t at = 0; (at = all.find(want, at)) != std::string::npos; at += want.size()) {
    const bool startOk = at == 0 || all[at - 1] == ' ';
    const bool endOk = at + want.size() == all.size() || all[at + want.size()] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

// Why the context cannot be made, or "" once it is current.
std::string MakeContext(ContextState& s) {
  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    return "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
  s.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (s.display == EGL_NO_DISPLAY) return EglError("eglGetPlatformDisplay");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(s.display, &major, &minor)) {
    s.display = EGL_NO_DISPLAY;
    return EglError("eglInitialize");
  }
  const char* ext = eglQueryString(s.display, EGL_EXTENSIONS);
  if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) return "EGL lacks EGL_KHR_surfaceless_context";
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return EglError("eglBindAPI");
  // EGL_SURFACE_TYPE defaults to the window bit; 0 lifts that demand, so configurations that
  // cannot draw to a window qualify too.
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  const bool noConfig = HasExtension(ext, "EGL_KHR_no_config_context");
  if (!eglChooseConfig(s.display, wanted, &config, 1, &count) || count < 1) {
    if (!noConfig) return "EGL offers no OpenGL ES 3 configuration";
    // Null is EGL_NO_CONFIG_KHR, which eglCreateContext takes only where that extension is
    // present.
    config = nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, attributes);
  if (s.context == EGL_NO_CONTEXT) return EglError("eglCreateContext (OpenGL ES 3.0)");
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) return EglError("eglMakeCurrent");
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  s.renderer = r ? r : "";
  return {};
}

}  // namespace

bool GpuContext::Start() {
  ContextState& s = S();
  if (s.tried) return available();
  s.tried = true;
  s.failure = MakeContext(s);
  s.up = s.failure.empty();
  if (!s.up) {
    Debug::LogWarning("[Render] no OpenGL ES context: " + s.failure +
                      "; captures, read-backs and shots fail, the client runs on");
    return false;
  }
  return available();
}

bool GpuContext::available() { return S().up && !S().simulatedFailure; }
bool GpuContext::tried() { return S().tried; }

const std::string& GpuContext::failure() {
  static const std::string kSimulated = "EGL cannot start (simulated)";
  return S().simulatedFailure ? kSimulated : S().failure;
}

const std::string& GpuContext::renderer() { return S().renderer; }

// Only the flag moves: a context already made stays current, and a first Start with the flag on
// still makes one but returns false.
void GpuContext::SimulateFailureForTests(bool on) { S().simulatedFailure = on; }

}  // namespace engine
