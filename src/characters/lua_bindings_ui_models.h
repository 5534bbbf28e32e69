#pragma once
// The script names of the models shown inside the UI and their helpers:
// ShowUIModel, ShowCharacterModel, ZorvikRotateController, MaterialHolder
// and MaterialTool.
namespace lua {
class State;
}

namespace characters {

void BindUIModels(lua::State& state);

}  // namespace characters
