// Scripts' requests of one template that share a load, on the booted
// client: the packed bundles and the scripts' resource manager. A request
// whose callback fails (an error raised, a script fault, a bad call of the
// binding) has its error logged, and the requests after it on the same load
// are answered all the same, with the template; their holds go back as
// any other's.
#include <gtest/gtest.h>

#include <string>

#include "assets/asset_bundle_module.h"
#include "engine/core/debug.h"
#include "support/booted_client.h"

namespace {

class LoadCallbackErrors : public test_support::BootedClient {
 protected:
  static const assets::LoadedAB* Merchant() {
    auto* m = assets::AssetBundleModule::GetInst();
    if (!m) return nullptr;
    auto it = m->loadedBundles().find("merchant");
    return it == m->loadedBundles().end() ? nullptr : it->second.get();
  }
  static bool Loading() { return assets::AssetBundleModule::GetInst()->IsLoadingAB(); }
  std::string Text(const char* global) { return Lua()->GetGlobal(global).AsString(); }
};

TEST_F(LoadCallbackErrors, AFailingCallbackLeavesTheOtherRequestsOfItsLoadAnswered) {
  DoString("rm = ClientFramework.LuaHelper.GetResManager()");
  struct Row {
    const char* what;
    const char* fail;     // the first callback's failure
    const char* logged;   // what the error line holds
  } rows[] = {
      {"an error raised", R"(error("the first callback fails"))", "the first callback fails"},
      {"a script fault", "local t = nil; t.x = 1", "attempt to index"},
      {"an error of a table value", "error({})", ""},
      {"a bad call of the binding", "rm:LoadPrefabAsync()", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(Merchant(), nullptr) << "the merchant's bundle is loaded before the row";
    engine::LogCapture log;
    DoString(std::string(R"(calls = ""
      rm:LoadPrefabAsync("Merchant", function(p) calls = calls .. "first;" )") +
             row.fail + R"( end)
      rm:LoadPrefabAsync("Merchant", function(p) calls = calls .. (p ~= nil and "second;" or "second none;") end)
      rm:LoadPrefabAsync("Merchant", function(p) calls = calls .. (p ~= nil and "third;" or "third none;") end))");
    ASSERT_TRUE(Loading()) << "the three requests wait for one load";
    EXPECT_EQ(Text("calls"), "");
    ASSERT_TRUE(Frames([] { return !Loading(); }));
    EXPECT_EQ(Text("calls"), "first;second;third;");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, row.logged)) << "the first callback's error is logged";
    log.Clear();
    DoString(R"(for _ = 1, 3 do rm:ReleaseResource("Merchant") end)");
    const assets::LoadedAB* merchant = Merchant();
    ASSERT_NE(merchant, nullptr);
    EXPECT_EQ(merchant->rootRefCount(), 0);
    EXPECT_TRUE(merchant->dependenciesBy().empty());
    EXPECT_FALSE(log.Contains(engine::LogType::Error, ""));
    auto* m = assets::AssetBundleModule::GetInst();
    EXPECT_TRUE(m->CheckInDelayRemoveList(Merchant()));
    m->RemoveAssetBundle("merchant");
    if (HasFailure()) return;
  }
}

}  // namespace
