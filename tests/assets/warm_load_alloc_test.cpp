// A load request whose bundle is loaded and whose asset is cached is
// answered within the call; once one such request has run, the next
// allocates nothing. A damaged bundle costs no memory past what its packed
// bytes can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <tuple>
#include <new>
#include <string>

#include "assets/bundle_packer.h"
#include "assets/module_fixture.h"
#include "assets/resource_manager.h"
#include "engine/resources/asset.h"
#include "support/replaced_new.h"

// This executable's allocations are counted on the thread that asks for it.
namespace {
thread_local bool t_counting = false;
thread_local std::uint64_t t_allocs = 0;
thread_local std::size_t t_largest = 0;
}  // namespace

void* TestAllocate(std::size_t n) {
  if (t_counting) {
    ++t_allocs;
    t_largest = std::max(t_largest, n);
  }
  return std::malloc(n ? n : 1);
}

namespace {

using namespace assets;
using assets_test::ModuleFixture;
using assets_test::TempDir;

// The allocations that `run` makes on this thread.
template <class F>
std::uint64_t AllocationsOf(F&& run) {
  t_allocs = 0;
  t_counting = true;
  run();
  t_counting = false;
  return t_allocs;
}

// The largest single allocation that `run` makes on this thread.
template <class F>
std::size_t LargestAllocationOf(F&& run) {
  t_largest = 0;
  AllocationsOf(std::forward<F>(run));
  return t_largest;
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

class DamagedBundle : public ModuleFixture {};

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

// A bundle the packer made whose archive declares one entry far larger than
// its packed bytes could ever inflate to (the size in its local header and
// in its directory agree, as a damaged or hostile archive's may): the index,
// read when the bundle is opened, and an asset, read when it is asked for.
// Either read is refused as damaged, and neither allocates room for the
// claim, which here is near a thousand times the whole archive.
TEST_F(DamagedBundle, AnEntryClaimingMoreThanItsPackedBytesHoldCostsNothingForTheClaim) {
  for (const char* entry : {"index.json", "Notes.txt.bytes"}) {
    SCOPED_TRACE(entry);
    TempDir src, out;
    std::string filler(256 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : filler) c = static_cast<char>(random());
    src.Write("res/ui_notes/Filler.bytes", filler);  // packs to its own size
    src.Write("res/ui_notes/Notes.txt.bytes", std::string(4096, 'n'));
    PackOptions o;
    o.outDir = out.str();
    o.bundleRoots = {src.str("res")};
    const PackResult packed = PackBundles(o);
    ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
    std::string zip;
    {
      std::ifstream in(out.str("Android/ui_notes"), std::ios::binary);
      zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::uint32_t claim = static_cast<std::uint32_t>(zip.size() * 1000);
    // The uncompressed size of the entry: 22 bytes into its local header
    // ("PK\3\4", name at 30) and 24 into its directory record ("PK\1\2", name at 46).
    int patched = 0;
    for (const auto& [magic, nameAt, sizeAt] : {std::tuple<std::string, std::size_t, std::size_t>{"PK\3\4", 30, 22},
                                                 {"PK\1\2", 46, 24}}) {
      for (std::size_t at = zip.find(magic); at != std::string::npos; at = zip.find(magic, at + 1)) {
        if (zip.compare(at + nameAt, std::string(entry).size(), entry) != 0) continue;
        for (int k = 0; k < 4; ++k) zip[at + sizeAt + k] = static_cast<char>(claim >> (8 * k));
        ++patched;
      }
    }
    ASSERT_EQ(patched, 2);
    std::filesystem::create_directories(dir_.str("data/Android"));
    std::filesystem::copy_file(out.str("Android/Android"), dir_.str("data/Android/Android"),
                               std::filesystem::copy_options::overwrite_existing);
    {
      std::ofstream f(dir_.str("data/Android/ui_notes"), std::ios::binary | std::ios::trunc);
      f << zip;
    }
    log_.Clear();
    auto& m = Init();
    AssetPtr got;
    bool called = false;
    const std::size_t largest = LargestAllocationOf([&] {
      m.LoadBundleAssetAsync("ui_notes", "Notes.txt.bytes", LoadedABType::UNLOAD_BY_DEPENDENCES,
                             AssetLoadCallBack([&](const AssetPtr& a) {
                               got = a;
                               called = true;
                             }),
                             "", "", true);
      Settle();
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(got);
    EXPECT_LT(largest, zip.size() * 4) << "a claim of " << claim << " bytes in an archive of " << zip.size();
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, entry == std::string("index.json")
                                                          ? "[AssetBundleLoad]bundle index missing or broken:"
                                                          : "[AssetBundleLoad]damaged asset Notes.txt.bytes"));
  }
}

}  // namespace
