#pragma once
// What the application core asks of the battle layer (core::IBattleLayer): its
// pause, which holds the pooled objects' delayed releases.
#include "core/services.h"

namespace battle {

// The one implementation, registered with core::GetLayers() at start-up.
core::IBattleLayer& CoreLayer();

}  // namespace battle
