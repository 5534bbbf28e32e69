#pragma once
// The effects layer's script names: DeviceTool with DeviceLevel and
// AntiAliasingLevel, ZQProfiler, BlurShotManager and EffectPlayer.
#include "lua/state.h"

namespace effects {

void BindEffects(lua::State& s);
// What probes read (the blur shot's size and picture), bound only when a probe asks.
void BindEffectsProbes(lua::State& s);

}  // namespace effects
