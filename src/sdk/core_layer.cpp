#include "sdk/core_layer.h"

#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public core::ISdkLayer {
 public:
  bool LogoutSucceeded() override { return SDKManager::isLogoutSucc; }
  bool AccountSwitchRequested() override { return SDKManager::isSwitchAcc; }
  void ClearAccountSwitch() override { SDKManager::isSwitchAcc = false; }
  void Initialize() override { SDKManager::Instance().Initialize(); }
  void Init() override { SDKManager::Instance().Init(); }
};
}  // namespace

core::ISdkLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
