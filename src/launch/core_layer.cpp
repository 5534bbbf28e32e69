/*
 * Forwards the application core's questions to the launcher: the review mode comes from a static
 * flag, and the two state checks return the routines of LaunchManager, with the callbacks moved on
 * to it.
 */
#include "launch/core_layer.h"

#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"

namespace launch {

namespace {
class Layer final : public core::ILaunchLayer {
 public:
  bool IsIOSSPMode() override { return ResourceUpdateModule::IsIOSSPMode; }
  engine::Routine CheckAppState(std::function<void()> done) override {
    return LaunchManager::Instance().CheckAppState(std::move(done));
  }
  engine::Routine CheckFunctionState(std::string name, std::function<void(bool)> done) override {
    return LaunchManager::Instance().CheckFunctionState(std::move(name), std::move(done));
  }
};
}  // namespace

core::ILaunchLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace launch
