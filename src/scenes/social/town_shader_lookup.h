#pragma once
// LuaHelper.GetGameTownShaderControl: the town's shader control, through
// the script helpers' scene layer (script::IScenesLayer). The other
// controllers are handed on to the layer registered before, if any.
namespace scenes {

void InstallTownShaderLookup();

}  // namespace scenes
