// A template request given up while its load is under way, on the booted
// client: the packed bundles, the scripts' resource manager and the dolls of
// the town. The request is closed and counted back before the load ends, as
// the resource manager asks of a requester that stops caring; the bundle's
// hold then goes back with the load, and the requests that follow give the
// bundle back as any other.
#include <gtest/gtest.h>

#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"
#include "engine/core/debug.h"
#include "support/booted_client.h"

namespace {

class ClosedRequests : public test_support::BootedClient {
 protected:
  static const assets::LoadedAB* Merchant() {
    auto* m = assets::AssetBundleModule::GetInst();
    if (!m) return nullptr;
    auto it = m->loadedBundles().find("merchant");
    return it == m->loadedBundles().end() ? nullptr : it->second.get();
  }
  static bool Loading() { return assets::AssetBundleModule::GetInst()->IsLoadingAB(); }
  bool Done(const char* global) { return Lua()->GetGlobal(global).AsBool(); }
};

TEST_F(ClosedRequests, ARequestGivenUpBeforeItsLoadEndedLeavesTheBundleToTheRequestsAfter) {
  ASSERT_TRUE(GoTo("TOWN", "Scenes_Town"));
  DoString("rm = ClientFramework.LuaHelper.GetResManager()");
  struct Row {
    const char* what;
    const char* giveUp;  // asks for the merchant and gives the request up in the same frame
  } rows[] = {
      {"a script's request closed and counted back",
       R"(local id = rm:LoadPrefabAsync("Merchant", function() called = true end)
          rm:CloseCallBack(id) rm:ReleaseResource("Merchant"))"},
      {"a doll released while its model loads",
       R"(local d = DollControl.CreateDollAsync("Merchant", 100, "Walker", nil, Vector3(0, 0, 0), Vector3(0, 0, 0),
            1, false, false, false, function() called = true end)
          d:Release())"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(Merchant(), nullptr) << "the merchant's bundle is loaded before the row";
    engine::LogCapture log;
    DoString(std::string("called = false ") + row.giveUp);
    ASSERT_TRUE(Frames([] { return !Loading(); }));
    EXPECT_FALSE(Done("called"));
    // Two requests made and given back in turn, as the game's screens do.
    for (int i = 0; i < 2; ++i) {
      DoString(R"(got = false rm:LoadPrefabAsync("Merchant", function(p) got = p ~= nil end))");
      ASSERT_TRUE(Frames([this] { return Done("got"); }));
      DoString(R"(rm:ReleaseResource("Merchant"))");
      const assets::LoadedAB* merchant = Merchant();
      ASSERT_NE(merchant, nullptr);
      EXPECT_EQ(merchant->rootRefCount(), 0) << "request " << i + 1;
      EXPECT_TRUE(merchant->dependenciesBy().empty())
          << "request " << i + 1 << ": held by " << merchant->dependenciesBy().front();
    }
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "ReleaseResource"));
    // Held by nobody, the bundle waits for its removal; the next row starts
    // without it.
    auto* m = assets::AssetBundleModule::GetInst();
    EXPECT_TRUE(m->CheckInDelayRemoveList(Merchant()));
    m->RemoveAssetBundle("merchant");
    if (HasFailure()) return;
  }
}

}  // namespace
