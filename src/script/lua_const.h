#pragma once
// Path settings of the script runtime, fixed when first used. Only
// luaResDir is read at run time (in the loader's report of a script it
// cannot find); the others serve editor and debugger support.
#include <string>

namespace script {

struct LuaConst {
  std::string luaDir1;      // <data path>/ClientFramework/Script
  std::string luaDir2;      // <data path>/ClientFramework/Presentation
  std::string toluaDir;     // the binding layer's own scripts below the framework root
  std::string osDir;        // "Android"
  std::string luaResDir;    // "{0}/{1}/Lua" of the persistent data path and osDir
  std::string zbsDir;       // luaResDir + "/mobdebug/"
  bool openLuaSocket = true;
  bool openLuaDebugger = false;

  static const LuaConst& Get();
};

}  // namespace script
