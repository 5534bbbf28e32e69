#include "sdk/script_layer.h"

#include "core/facade.h"
#include "core/names.h"
#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public script::ISdkLayer {
 public:
  engine::Object* AddVaskShareManager() override {
    return core::AppFacade::Instance().AddManager<VaskShareManager>(core::ManagerName::VaskShareManager);
  }
  bool SupportThirdPay() override { return SDKManager::SupportThirdPay; }
  bool SupportWebActivity() override { return SDKManager::SupportWebActivity; }
  // The SDK manager keeps no pay callback and sends no events: both end here,
  // as they do while no SDK is registered.
  void Pay(const std::string&, const lua::LuaFunction&) override {}
  void LogEvents(const std::string&, const std::string&) override {}
  void CompleteTutorial() override { SDKManager::Instance().OnTutorialComplete(); }
  void ChangeLanguage(const std::string& language) override { SDKManager::Instance().OnChangeLanguage(language); }
};
}  // namespace

script::ISdkLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
