#pragma once
// What the message handlers ask of the state layer (net::IStateLayer): the
// player and guild records' syncs, the server's script calls and the server
// clock.
#include "net/upper_layers.h"

namespace state {

// The one implementation, registered by InstallState.
net::IStateLayer& NetLayer();

}  // namespace state
