#pragma once
// Connects the language service to the script layer: the store-review switch
// of the script helpers and the script state manager registered with the
// facade as "LuaManager"; and gives the script helpers the settled client
// language and the offered language list. Called once by the client's boot.
namespace config {

void InstallScriptServices();

}  // namespace config
