#pragma once
// The per-frame looper on the script manager's object: forwards the engine's
// Update and LateUpdate to the script state.
#include <memory>

#include "engine/objects/component.h"
#include "lua/looper.h"

namespace script {

class LuaLooperComponent : public engine::Behaviour {
 public:
  // Gives the looper its state; a previous looper stops.
  void SetState(lua::State& state);
  void Stop();
  bool running() const { return looper_ && looper_->IsRunning(); }

  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override { Stop(); }

 private:
  std::unique_ptr<lua::LuaLooper> looper_;
};

}  // namespace script
