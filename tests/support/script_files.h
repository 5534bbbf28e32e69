#pragma once
// Scripts a suite writes itself, served to the script loader from a map of
// file name to text ("Main.lua"; a name asked for without ".lua" finds it).
// The map is read at each load, so scripts added later are found too.
#include <map>
#include <optional>
#include <string>

#include "core/facade.h"
#include "engine/objects/gameobject.h"
#include "lua/state.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"

namespace test_support {

inline void ServeScripts(const std::map<std::string, std::string>& files) {
  script::LuaLoader::SetSource([&files](const std::string& name) -> std::optional<std::string> {
    auto it = files.find(name.ends_with(".lua") ? name : name + ".lua");
    if (it == files.end()) return std::nullopt;
    return it->second;
  });
}

// Serves the files (with an empty Main) and starts the script state through
// the script state manager on the "GameManager" object (made when missing),
// with every binder the layers installed; null when the start failed.
inline lua::State* StartScripts(std::map<std::string, std::string>& files) {
  files["Main.lua"] = "function Main() end\n";
  ServeScripts(files);
  if (!engine::GameObject::Find("GameManager")) engine::GameObject::Create("GameManager");
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  return lm->InitStart() ? lm->state() : nullptr;
}

}  // namespace test_support
