#pragma once
// The per-frame looper as an engine behaviour: put it on the script manager's
// object and give it the state; the engine's Update and LateUpdate reach the
// scripts' Update(Time.deltaTime, Time.unscaledDeltaTime) and LateUpdate().
// Fixed steps have no engine event: whoever runs them calls
// looper()->OnFixedUpdate(dt).
#include <memory>

#include "engine/objects/component.h"
#include "lua/looper.h"

namespace lua {

class LuaLooperBehaviour : public engine::Behaviour {
 public:
  // Starts forwarding to `state`; a looper given an earlier state stops.
  void SetState(State& state);
  // Stops forwarding (also when the behaviour is destroyed).
  void Stop();
  LuaLooper* looper() const { return looper_.get(); }

  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override { Stop(); }

 private:
  std::unique_ptr<LuaLooper> looper_;
};

}  // namespace lua
