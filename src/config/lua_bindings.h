#pragma once
// Makes the script-visible classes of the configuration layer known to a
// script state: Client, DebugConfig, TypedPrefs, DailyFlag, LanguageService
// and the TextType enumeration.
namespace lua {
class State;
}

namespace config {

void BindConfig(lua::State& state);

}  // namespace config
