#include "sdk/core_layer.h"

#include <optional>
#include <string>
#include <utility>

#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public core::ISdkLayer {
 public:
  bool LogoutSucceeded() override { return SDKManager::isLogoutSucc; }
  bool AccountSwitchRequested() override { return SDKManager::isSwitchAcc; }
  void ClearAccountSwitch() override { SDKManager::isSwitchAcc = false; }
  // The game loop follows a sign-out. A sign-in the platform told after that
  // sign-out (the account changed on the platform's own view, both told in
  // one frame, or while the game was paused) is the player's account now:
  // it outlives the reset, as the sign-out already dropped the one before.
  // So does a sign-in the login screen waits for (the player switched the
  // account in the platform's view while the screen waited): its answer
  // still reaches the screen.
  void Initialize() override {
    std::optional<std::string> signedInSince = SDKManager::loginSDKCBInfo;
    SDKManager::Instance().InitializeAfterSignOut();
    SDKManager::loginSDKCBInfo = std::move(signedInSince);
  }
  void Init() override { SDKManager::Instance().Init(); }
};
}  // namespace

core::ISdkLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
