#pragma once
// The two notifications between the publisher SDK's connector and its
// sign-in control: the player entered the game, and a completed sign-out
// calls for a second sign-in. Handlers run in the order they were added;
// raising one without handlers does nothing.
#include "engine/ui/event.h"

namespace sdk {

using EnterGameDele = engine::Event<>;
using SecondLoginDele = engine::Event<>;

}  // namespace sdk
