#pragma once
// Input modules turn the device's input into UI events for the event system
// on the same object. Our engine dispatches injected pointer input itself
// (engine/input/input.h), so a module only marks which kind of input the event
// system was set up for; it holds no state.
#include "engine/objects/component.h"

namespace engine {

class BaseInputModule : public Behaviour {};

// Mouse, touch and keyboard input of a phone or desktop.
class StandaloneInputModule : public BaseInputModule {};

}  // namespace engine
