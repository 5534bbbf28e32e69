#include "engine/core/time.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"

namespace engine {

float Time::deltaTime() {
  const auto& I = Engine::Get().impl();
  return static_cast<float>(I.inFixedStep ? I.fixedDt : I.dt);
}
float Time::unscaledDeltaTime() { return static_cast<float>(Engine::Get().impl().udt); }
float Time::time() { return static_cast<float>(Engine::Get().impl().time); }
double Time::timeAsDouble() { return Engine::Get().impl().time; }
float Time::unscaledTime() { return static_cast<float>(Engine::Get().impl().utime); }
double Time::unscaledTimeAsDouble() { return Engine::Get().impl().utime; }
double Time::fixedTimeAsDouble() {
  const auto& I = Engine::Get().impl();
  return I.fixedBase + static_cast<double>(I.fixedSteps) * I.fixedDt;
}
float Time::fixedTime() { return static_cast<float>(fixedTimeAsDouble()); }
float Time::fixedDeltaTime() { return static_cast<float>(Engine::Get().impl().fixedDt); }
void Time::SetFixedDeltaTime(float step) {
  if (!(step > 0.0f)) {
    Debug::LogWarning("Fixed step " + std::to_string(step) + " refused");
    return;
  }
  auto& I = Engine::Get().impl();
  I.fixedBase = fixedTimeAsDouble();
  I.fixedSteps = 0;
  I.fixedDt = step;
}
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Get().impl().RealNow()); }
float Time::timeScale() { return Engine::Get().impl().timeScale; }
void Time::SetTimeScale(float scale) { Engine::Get().impl().timeScale = scale >= 0.0f ? scale : 0.0f; }
int Time::frameCount() { return Engine::Get().impl().frameCount; }
int Time::targetFrameRate() { return Engine::Get().impl().targetFps; }
void Time::SetTargetFrameRate(int fps) { Engine::Get().impl().targetFps = fps > 0 ? fps : -1; }

int Screen::sleepTimeout() { return Engine::Get().impl().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { Engine::Get().impl().sleepTimeout = timeout; }
int Screen::width() { return Engine::Get().impl().width; }
int Screen::height() { return Engine::Get().impl().height; }
void Screen::SetResolution(int width, int height) {
  if (width <= 0 || height <= 0) {
    Debug::LogWarning("Screen size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
    return;
  }
  auto& I = Engine::Get().impl();
  I.width = width;
  I.height = height;
}
float Screen::dpi() { return Engine::Get().impl().dpi; }
void Screen::SetDpi(float dpi) {
  if (dpi > 0.0f) Engine::Get().impl().dpi = dpi;
}

}  // namespace engine
