#pragma once
// A doll shown inside the UI takes the layout of the element it stands
// under: it gets a UI rectangle (when it has none yet) and, when the parent
// has one, the parent's anchors, offsets, pivot and size, placed at the
// given anchored 3D position. Under a parent without a rectangle it keeps
// its new, unset rectangle and its place.
#include "engine/math/math.h"

namespace engine {
class GameObject;
}

namespace characters {

void FitDollToParentRect(engine::GameObject* doll, const engine::Vector3& anchoredPosition);

}  // namespace characters
