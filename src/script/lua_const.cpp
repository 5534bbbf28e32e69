/*
 * Builds the path set once, on the first Get(), from the engine's data paths and the framework
 * root. Those must be settled by then, since later changes are not picked up.
 */
#include "script/lua_const.h"

#include "core/app_const.h"
#include "engine/core/application.h"

namespace script {

const LuaConst& LuaConst::Get() {
  static const LuaConst c = [] {
    LuaConst k;
    const std::string& data = engine::Application::dataPath();
    k.luaDir1 = data + "/ClientFramework/Script";
    k.luaDir2 = data + "/ClientFramework/Presentation";
    k.toluaDir = core::AppConst::FrameworkRoot() + "/ToLua/Lua";
    k.osDir = "Android";
    k.luaResDir = engine::Application::persistentDataPath() + "/" + k.osDir + "/Lua";
    k.zbsDir = k.luaResDir + "/mobdebug/";
    return k;
  }();
  return c;
}

}  // namespace script
