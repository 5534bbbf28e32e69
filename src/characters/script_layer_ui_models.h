#pragma once
// What the script helpers ask of the characters layer
// (script::ICharactersLayer): the shared displays of models inside the UI,
// for LuaHelper.GetShowUIModel and LuaHelper.GetShowCharacterModel.
#include "script/upper_layers.h"

namespace characters {

// The one implementation; InstallUIModels registers it.
script::ICharactersLayer& ScriptLayer();

}  // namespace characters
