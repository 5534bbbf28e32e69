/*
 * Hands engine frame events to the looper it owns, if any.
 */
#include "lua/looper_behaviour.h"

#include "engine/core/time.h"

namespace lua {

// The new looper is built before the old one is destroyed.
void LuaLooperBehaviour::SetState(State& state) { looper_ = std::make_unique<LuaLooper>(state); }

void LuaLooperBehaviour::Stop() { looper_.reset(); }

void LuaLooperBehaviour::Update() {
  if (looper_) looper_->OnUpdate(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooperBehaviour::LateUpdate() {
  if (looper_) looper_->OnLateUpdate();
}

}  // namespace lua
