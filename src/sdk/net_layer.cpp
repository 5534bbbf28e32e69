/*
 * Passes what the message handlers report to the SDK manager's singleton, unchanged and at once;
 * the layer holds no state of its own.
 */
#include "sdk/net_layer.h"

#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public net::ISdkLayer {
 public:
  void OnSDKLoginGame(const std::string& userid, const std::string& username, const std::string& usertoken) override {
    SDKManager::Instance().OnSDKLoginGame(userid, username, usertoken);
  }
  void OnRoleCreate(std::uint64_t roleid, const std::string& name, std::uint64_t create_time) override {
    SDKManager::Instance().OnRoleCreate(roleid, name, create_time);
  }
  void OnRoleLogin() override { SDKManager::Instance().OnRoleLogin(); }
  // The manager spells this method OnPlyerLogin, and the script binding exposes that spelling as
  // well.
  void OnPlayerLoginTime(std::uint64_t createtime) override { SDKManager::Instance().OnPlyerLogin(createtime); }
  void SdkLogout() override { SDKManager::Instance().Logout(); }
};
}  // namespace

net::ISdkLayer& NetLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
