#pragma once
// Wires the script bridge into the application core. Call once at start-up,
// before AppFacade::StartUp: installs LuaManager under "LuaManager" and
// PanelManager under "PanelManager" for the start-up command, registers the
// bridge with the core (core::IScriptLayer: the panels' clear) and registers
// the bridge's components.
//
// The layers above wire the rest of the bridge themselves (each hook may stay
// empty; see the header named):
//   LuaLoader::SetSource              ResourceManager.LoadLuaFile      lua_loader.h
//   LuaManager::SetSwitchSource       DebugConfig switches             lua_manager.h
//   LuaManager::AddBinder             bindings of the layer's classes  lua_manager.h
//   PanelManager::SetResources        template loads and releases      panel_manager.h
//   PanelManager::SetUiRoot           UIManager.GetInst and UICamera   panel_manager.h
//   LuaBehaviour::SetSoundIdReader    the SoundID component            lua_behaviour.h
//   LuaBehaviour::SetSoundPlayer      AudioManager.Play                lua_behaviour.h
//   GetUpperLayers()                  SDK, server clock, singletons    upper_layers.h
//   Util::SetLocalisedTextSource      the language service's texts     util.h
namespace script {
void InstallScriptBridge();
}
