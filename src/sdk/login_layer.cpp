/*
 * Hands the login flow's requests on to SDKManager: actions go to its singleton, while the flags
 * are read and written straight on its static members. No copy is kept here, so a value changed by
 * a script shows at the next call.
 */
#include "sdk/login_layer.h"

#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public login::ISdkLayer {
 public:
  void LogoutDoNotNeedRep() override { SDKManager::Instance().LogoutDoNotNeedRep(); }
  void Logout() override { SDKManager::Instance().Logout(); }
  void ExitGame(std::function<void()> exitGame) override { SDKManager::Instance().ExitGame(exitGame); }

  void Login(std::function<void()> onSuccess, engine::Object* owner) override {
    SDKManager::Instance().Login(std::move(onSuccess), owner);
  }
  void SetLoginFailedListener(std::function<void()> onFailed, engine::Object* owner) override {
    SDKManager::Instance().SetLoginFailedListener(std::move(onFailed), owner);
  }
  // Returns a copy, so the caller's text stays intact when a later reset changes the manager's
  // value.
  std::optional<std::string> LoginSDKCBInfo() override { return SDKManager::loginSDKCBInfo; }
  bool HasCallSDKLogin() override { return SDKManager::hasCallSDKLogin; }
  void SetHasCallSDKLogin(bool on) override { SDKManager::hasCallSDKLogin = on; }
  bool HasCallInitialize() override { return SDKManager::hasCallInitialize; }
  void SetHasCallInitialize(bool on) override { SDKManager::hasCallInitialize = on; }
  bool HasReceiveRelogin() override { return SDKManager::hasReceiveRelogin; }
  bool IsShouldRelogin() override { return SDKManager::isShouldRelogin; }

  bool SupportThirdPay() override { return SDKManager::SupportThirdPay; }
  void SetSupportThirdPay(bool on) override { SDKManager::SupportThirdPay = on; }
  std::string GetPlatformData(std::string_view key) override { return SDKManager::platformConfig.GetData(key); }
  std::int32_t ChannelId() override { return SDKManager::ChannelId(); }
};
}  // namespace

// Built on the first call and kept until the program ends, so callers may store the reference.
login::ISdkLayer& LoginLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
