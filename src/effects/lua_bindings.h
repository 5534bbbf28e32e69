#pragma once
// The effects layer's script names: DeviceTool with DeviceLevel and
// AntiAliasingLevel, ZQProfiler, BlurShotManager and EffectPlayer.
#include "lua/state.h"

namespace effects {

void BindEffects(lua::State& s);

}  // namespace effects
