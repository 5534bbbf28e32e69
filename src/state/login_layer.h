#pragma once
// What the login flow asks of the state layer (login::IStateLayer): the
// player record afresh at each login, its role id before the role entry, and
// its logout.
#include "login/upper_layers.h"

namespace state {

// The one implementation, registered by InstallState.
login::IStateLayer& LoginLayer();

}  // namespace state
