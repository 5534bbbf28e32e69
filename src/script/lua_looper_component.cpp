/*
 * Passes each engine frame to a looper that exists only between SetState and Stop; outside that
 * span the frame calls do nothing.
 */
#include "script/lua_looper_component.h"

#include "engine/core/time.h"

namespace script {

void LuaLooperComponent::SetState(lua::State& state) {
  Stop();
  looper_ = std::make_unique<lua::LuaLooper>(state);
}

void LuaLooperComponent::Stop() {
  if (looper_) looper_->Stop();
  looper_.reset();
}

void LuaLooperComponent::Update() {
  if (looper_) looper_->OnUpdate(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooperComponent::LateUpdate() {
  if (looper_) looper_->OnLateUpdate();
}

}  // namespace script
