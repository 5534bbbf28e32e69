#include "sdk/publisher/install_publisher.h"

#include <filesystem>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"
#include "sdk/account/bind_email.h"
#include "sdk/account/guest_control.h"
#include "sdk/account/lauange_change.h"
#include "sdk/account/register.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/lua_bindings.h"
#include "sdk/publisher/publisher_settings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/store/example.h"
#include "sdk/store/pay_panel_layout.h"
#include "sdk/store/purchase_control.h"

namespace sdk {

bool ApplyPublisherSettings(const std::string& dataDir, const std::string& apiBaseUrl,
                            const std::string& certificateFile, std::string* error) {
  PublisherSettings s;
  const std::filesystem::path file = std::filesystem::path(dataDir) / "Resources" / "PublisherConfig.json";
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !PublisherSettings::LoadFile(file, s, error)) return false;
  if (!apiBaseUrl.empty()) s.apiBaseUrl = apiBaseUrl;
  while (!s.apiBaseUrl.empty() && s.apiBaseUrl.back() == '/') s.apiBaseUrl.pop_back();
  if (!certificateFile.empty()) s.certificateFile = certificateFile;
  PublisherSettings::Current() = s;
  return true;
}

void InstallPublisherSdk() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<QNSDK, engine::ConvertingFields>("QNSDK", [](auto& f, auto& c) {
      f("osVersion", c.osVersion);
      f("appVersion", c.appVersion);
      f("appUrl", c.appUrl);
      f("language", c.language);
    });
    engine::ComponentRegistry::Register<QNSDKConector, engine::ConvertingFields>(
        "QNSDKConector", [](auto& f, auto& c) {
          f("uiCanvas", engine::RefPath(c.uiCanvas));
          f("SignInObj", c.SignInObj);
          f("purchaseObj", c.purchaseObj);
          f("timeCold", c.timeCold);
          f("maxRetryWait", c.maxRetryWait);
        });
    PurchaseControl::Register();
    PayPanelLayout::Register();
    Example::Register();
    SignInControl::RegisterComponent();
    GuestControl::RegisterComponent();
    Register::RegisterComponent();
    BindEmail::RegisterComponent();
    LauangeChange::RegisterComponent();
    script::LuaManager::AddBinder(&BindPublisherSdk);
  });
}

void StartPublisherSdk() { QNSDKConector::EnsureSdkObject(); }

void ResetPublisherSdkForTests() {
  QNSDK::ResetForTests();
  QNSDKConector::ResetForTests();
  SignInControl::ResetForTests();
  StorePayments::ResetForTests();
  StoreOrderJournal::ResetDefaultForTests();
  LauangeChange::lauange = Lauange::English;
  PublisherSettings::Current() = PublisherSettings{};
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::PublisherSdk", engine::reset_rank::kWorld,
                                                        [] { ResetPublisherSdkForTests(); }};
}  // namespace

}  // namespace sdk
