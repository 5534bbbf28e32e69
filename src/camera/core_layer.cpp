/*
 * Gives the core one shared layer object, built at the first CoreLayer call, that makes a new
 * CameraModule per request.
 */
#include "camera/core_layer.h"

#include "camera/camera_module.h"

namespace camera {

namespace {
class Layer final : public core::ICameraLayer {
 public:
  std::shared_ptr<core::GameModule> CreateCameraModule() override { return std::make_shared<CameraModule>(); }
};
}  // namespace

core::ICameraLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace camera
