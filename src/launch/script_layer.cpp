/*
 * Answers the script helpers from live launcher state: each call forwards to LaunchManager or
 * ResourceUpdateModule, and the one static Layer keeps nothing itself.
 */
#include "launch/script_layer.h"

#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"

namespace launch {

namespace {
class Layer final : public script::ILaunchLayer {
 public:
  std::string DebugFileContent() override { return LaunchManager::Instance().DebugFileContent(); }
  bool IsIOSSPMode() override { return ResourceUpdateModule::IsIOSSPMode; }
};
}  // namespace

script::ILaunchLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace launch
