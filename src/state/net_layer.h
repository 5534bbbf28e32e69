#pragma once
// What the message handlers ask of the state layer (net::IStateLayer): the
// server clock's syncs, and the player and guild records' syncs.
#include "net/upper_layers.h"

namespace state {

// The one implementation, registered by the client's wiring.
net::IStateLayer& NetLayer();

}  // namespace state
