#pragma once
// What the message handlers ask of the UI (net::IUiLayer): the hint boxes of
// refused role requests and the end of the network wait.
#include "net/upper_layers.h"

namespace ui {

// The one implementation, registered by the client's wiring.
net::IUiLayer& NetLayer();

}  // namespace ui
