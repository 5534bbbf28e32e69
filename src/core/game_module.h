#pragma once
// Base of the game modules that the game manager ticks. A module is a plain
// object, not a scene component: it gets time only from the manager.
#include <cstdint>

namespace core {

class GameModule {
 public:
  virtual ~GameModule() = default;
  // Once per step of the scaled clock, with that step's number.
  virtual void OnScaledFixedUpdate(std::uint64_t /*frame*/) {}
  // Once per step of the unscaled clock, with that step's number.
  virtual void OnUnscaledFixedUpdate(std::uint64_t /*frame*/) {}
  // Once per frame, after both clocks.
  virtual void OnUpdate() {}
  // Once, when the manager starts.
  virtual void OnStart() {}
  // Once per frame, after all per-frame updates of the scene.
  virtual void OnLateUpdate() {}
  // Once, when the application quits.
  virtual void Close() {}
};

}  // namespace core
