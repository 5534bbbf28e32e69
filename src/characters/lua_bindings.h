#pragma once
// The model layer's script names: AnimType and AnimationCtrl, DollTypeEnum
// and DollControl. Vectors and rotations travel as the script bridge's
// Vector3 and Quaternion values.
namespace lua {
class State;
}

namespace characters {

void BindCharacters(lua::State& state);

}  // namespace characters
