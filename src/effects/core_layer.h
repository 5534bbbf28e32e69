#pragma once
// What the layers below ask of the effects and device-adaptation layer, each
// through its own small interface: the application core the kept screen
// resolution (core::IEffectsLayer), the login screens the blurred backdrop of
// the server list (login::IEffectsLayer), the camera module a field-of-view
// adapter (camera::IEffectsLayer) and the bundle module whether the device
// has much memory (assets::IDeviceLayer). The client's wiring registers them.
#include "assets/upper_layers.h"
#include "camera/upper_layers.h"
#include "core/services.h"
#include "login/upper_layers.h"

namespace effects {

core::IEffectsLayer& CoreLayer();
login::IEffectsLayer& LoginLayer();
camera::IEffectsLayer& CameraLayer();
assets::IDeviceLayer& AssetsLayer();

}  // namespace effects
