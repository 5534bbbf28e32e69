#pragma once
// Scripts a suite writes itself, served to the script loader from a map of
// file name to text ("Main.lua"; a name asked for without ".lua" finds it).
// The map is read at each load, so scripts added later are found too.
#include <map>
#include <optional>
#include <string>

#include "script/lua_loader.h"

namespace test_support {

inline void ServeScripts(const std::map<std::string, std::string>& files) {
  script::LuaLoader::SetSource([&files](const std::string& name) -> std::optional<std::string> {
    auto it = files.find(name.ends_with(".lua") ? name : name + ".lua");
    if (it == files.end()) return std::nullopt;
    return it->second;
  });
}

}  // namespace test_support
