#pragma once
// Connects the language service to the script layer: the store-review switch
// of the script helpers and the script state manager registered with the
// facade as "LuaManager". Called once by the client's boot.
namespace config {

void InstallScriptServices();

}  // namespace config
