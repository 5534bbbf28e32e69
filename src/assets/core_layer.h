#pragma once
// What the application core asks of the asset layer (core::IAssetLayer): the
// resource manager, the bundle module's loading state and resets, and the
// template loads of the pools.
#include "core/services.h"

namespace assets {

// The one implementation, registered with core::GetLayers() at start-up.
core::IAssetLayer& CoreLayer();

}  // namespace assets
