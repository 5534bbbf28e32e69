#include "launch/config_layer.h"

#include "launch/resource_update_module.h"

namespace launch {

namespace {
class Layer final : public config::ILaunchLayer {
 public:
  bool IsIOSSPMode() override { return ResourceUpdateModule::IsIOSSPMode; }
  void SetIOSSPMode() override { ResourceUpdateModule::IsIOSSPMode = true; }
};
}  // namespace

config::ILaunchLayer& ConfigLayer() {
  static Layer layer;
  return layer;
}

}  // namespace launch
