// A load request whose bundle is loaded and whose asset is cached is
// answered within the call; once one such request has run, the next
// allocates nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "assets/module_fixture.h"
#include "assets/resource_manager.h"
#include "engine/resources/asset.h"
#include "support/replaced_new.h"

// This executable's allocations are counted on the thread that asks for it.
namespace {
thread_local bool t_counting = false;
thread_local std::uint64_t t_allocs = 0;
}  // namespace

void* TestAllocate(std::size_t n) {
  if (t_counting) ++t_allocs;
  return std::malloc(n ? n : 1);
}

namespace {

using namespace assets;
using assets_test::ModuleFixture;

// The allocations that `run` makes on this thread.
template <class F>
std::uint64_t AllocationsOf(F&& run) {
  t_allocs = 0;
  t_counting = true;
  run();
  t_counting = false;
  return t_allocs;
}

// Names longer than any string's local room, as the game's are (made once,
// as a caller's names are).
const std::string kPanel = "UI_Tutorial_Guide_Panel";
const std::string kTemplate = "Walk_Sound_Timeline_Prefab";
const std::string kAtlas = "UI_Joystick_Atlas_Common";
const std::string kSprite = "Joystick_Arrow_Highlighted";

struct WarmCase {
  const char* what;
  // Makes one request; the answer goes to `got`.
  void (*request)(AssetPtr& got);
};

class WarmLoad : public ModuleFixture, public ::testing::WithParamInterface<WarmCase> {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    Pack({{"ui_tutorial_guide_panel", {}, {{kPanel, "template"}}},
          {"walk_sound_timeline_prefab", {}, {{kTemplate, "template"}}},
          {"ui_joystick_atlas_common", {}, {{kSprite, "sprite"}}}});
  }
};

TEST_P(WarmLoad, TheSecondWarmRequestAllocatesNothing) {
  Init();
  AssetPtr got;
  // Cold: the bundle loads, the asset is read and cached over the next frames.
  GetParam().request(got);
  EXPECT_FALSE(got);
  Settle();
  ASSERT_TRUE(got) << (log_.lines().empty() ? std::string() : log_.lines().back().text);
  // Warm: answered within the call. The first warm request sizes the pools
  // and kept strings; the ones after it find them.
  got.reset();
  GetParam().request(got);
  ASSERT_TRUE(got);
  got.reset();
  const std::uint64_t allocs = AllocationsOf([&] { GetParam().request(got); });
  EXPECT_TRUE(got);
  EXPECT_EQ(allocs, 0u);
  EXPECT_FALSE(AssetBundleModule::GetInst()->IsLoadingAB());
  EXPECT_EQ(ResourceManager::PendingCallbacks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WarmLoad,
    ::testing::Values(
        WarmCase{"Panel",
                 [](AssetPtr& got) {
                   ResourceManager::LoadPrefabAsync(kPanel, [&got](const AssetPtr& a) { got = a; });
                 }},
        WarmCase{"Template",
                 [](AssetPtr& got) {
                   ResourceManager::LoadPrefabAsync(kTemplate, [&got](const AssetPtr& a) { got = a; });
                 }},
        WarmCase{"Sprite",
                 [](AssetPtr& got) {
                   AssetBundleModule::GetInst()->LoadSprite(
                       kAtlas, kSprite, [&got](const AssetPtr& a) { got = a; }, true);
                 }}),
    [](const ::testing::TestParamInfo<WarmCase>& i) { return std::string(i.param.what); });

}  // namespace
