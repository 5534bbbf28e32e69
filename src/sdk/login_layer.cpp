#include "sdk/login_layer.h"

#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public login::ISdkLayer {
 public:
  void SetLogoutNoReply() override { SDKManager::Instance().SetLogoutNoReply(true); }
};
}  // namespace

login::ISdkLayer& LoginLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
