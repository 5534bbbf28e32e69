// The push service's registration as its channel table gives it, read from
// the configuration bundle the packer makes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "sdk/services/sdk_push_service.h"
#include "support/asset_layer.h"
#include "support/temp_dir.h"

namespace {

using sdk::SDKPushService;

// An application id is a 64-bit number on the native side: one past it is
// refused with the reason, not converted out of range.
TEST(PushChannelTable, AnAppIdPastWhatTheNativeSideHoldsIsRefused) {
  struct Case {
    const char* id;
    const char* said;  // empty: it registers
    long long appId;
  } cases[] = {
      {"2100000001", "", 2100000001LL},
      {"12.9", "", 12},
      {"-9223372036854775808", "", -9223372036854775807LL - 1},
      {"1e20", "push_app_id is out of range", 0},
      {"-1e20", "push_app_id is out of range", 0},
      {"9223372036854775808", "push_app_id is out of range", 0},
      {"nan", "push_app_id is not a number", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    engine::ResetWorld();
    test_support::TempDir dir;
    dir.Write("config/normal/PushChannel.json",
              std::string(R"({"id":[1],"package_name":["com.zq.demo"],"push_app_id":[")") + c.id +
                  R"("],"push_app_key":["k"],"push_channel_id":["c"],"push_channel_key":["ck"]})");
    assets::PackOptions o;
    o.outDir = dir.str("data");
    o.configRoots = {{dir.str("config"), ""}};
    ASSERT_TRUE(assets::PackBundles(o).ok);
    test_support::UsePackedBundles(dir);
    assets::AssetBundleModule::Initialize();
    bool loaded = false;
    assets::AssetBundleModule::GetInst()->LoadBundleAsync(
        "lua_config_normal", "", assets::LoadedABType::RESIDENT,
        assets::AssetBundleLoadCallBack([&](assets::LoadedAB* ab) { loaded = ab != nullptr; }));
    for (int i = 0; i < 10 && !loaded; ++i) engine::Engine::Get().Step(0.1f);
    ASSERT_TRUE(loaded);
    if (*c.said) {
      try {
        SDKPushService::LoadChannelConfig("com.zq.demo");
        ADD_FAILURE() << "registered";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.said);
      }
    } else {
      const auto r = SDKPushService::LoadChannelConfig("com.zq.demo");
      ASSERT_TRUE(r);
      EXPECT_EQ(r->appId, c.appId);
    }
  }
  engine::ResetWorld();
}

}  // namespace
