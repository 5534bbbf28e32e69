/*
 * Adapts the script layer's interface to the SDK by forwarding each call to a manager singleton, a
 * static switch or the native Android code. It holds no state of its own, so results and ordering
 * rest with those targets.
 */
#include "sdk/script_layer.h"

#include "core/facade.h"
#include "core/names.h"
#include "sdk/sdk_manager.h"
#include "sdk/services/android_native_code.h"
#include "sdk/services/vask_share_manager.h"

namespace sdk {

namespace {
class Layer final : public script::ISdkLayer {
 public:
  engine::Object* AddVaskShareManager() override {
    return core::AppFacade::Instance().AddManager<VaskShareManager>(core::ManagerName::VaskShareManager);
  }
  // Read at each call, so a later change of the switch is seen.
  bool SupportThirdPay() override { return SDKManager::SupportThirdPay; }
  bool SupportWebActivity() override { return SDKManager::SupportWebActivity; }
  void Pay(const std::string& item, const lua::LuaFunction& fn) override { SDKManager::Instance().Pay(item, fn); }
  void LogEvents(const std::string& name, const std::string& data) override {
    // Events go to VaskSDKMgr, unlike payments, which go through SDKManager.
    VaskSDKMgr::Inst().LogEvents(name, data);
  }
  void CompleteTutorial() override { SDKManager::Instance().OnTutorialComplete(); }
  void ChangeLanguage(const std::string& language) override { SDKManager::Instance().OnChangeLanguage(language); }
  std::int32_t VersionCode() override { return AndroidNativeCode::GetVersionCode(); }
};
}  // namespace

// Built on the first call and shared by all callers, who must not delete it.
script::ISdkLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace sdk
