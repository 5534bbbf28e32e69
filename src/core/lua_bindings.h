#pragma once
// The core's classes as the scripts see them. The script-state manager calls
// RegisterCoreBindings while it binds the client's classes (after the
// binding layer's globals, before "Main.lua" runs).
//
//   ClientFramework.AppConst   constants (build switches as the numbers the
//                              scripts were built against: LuaBundleMode 0,
//                              DebugMode 0, LuaByteMode 1), the four settings,
//                              FrameworkRoot
//   Base, Manager, View        equality and text only
//   GameManager                Init, GetGameModule, GetLogicFrame,
//                              GetBattleLogicFrame, SetTimeScale, GetTimeScale,
//                              CheckIAPConn, CheckFunctionState; LoicFrameTime,
//                              ExecuteFrameTime, IsPrivacyOk
//   GameModule                 the six module calls and a constructor
//   GameBase.PoolCtrl          SetReleaseFunc, IsInitialized, Initialize,
//                              Release, ReleaseFunc
//   GameBase.PoolRootType      ACTOR, SKILL, OTHER and IntToEnum
//   ClientFramework.InputManager, ClientFramework.ThreadManager: the classes
struct lua_State;

namespace core {

// Base and GameBase.PoolCtrl are subclasses of engine::Behaviour: scripts
// see the behaviour's members on them once it is bound (before or after).
void RegisterCoreBindings(lua_State* L);

}  // namespace core
