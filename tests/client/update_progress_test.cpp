// The update screen while a patch downloads, on the client's own boot against
// the real file server: the progress bar and the size and speed lines follow
// the bytes that have arrived. The served bundles stop half way, so what has
// arrived is known to the byte; the speed is measured on the frame clock,
// which the test steps, so the speed is known too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "config/string_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "launch/resource_update_module.h"
#include "launch/ui_res_update_panel.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "update_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace client_test;

// Sizes of the "name|size|md5" lines of a list file.
std::map<std::string, std::int32_t> ReadSizes(const fs::path& path) {
  std::map<std::string, std::int32_t> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto a = line.find('|');
    auto b = line.rfind('|');
    if (a == std::string::npos || b == a) continue;
    out[line.substr(0, a)] = std::stoi(line.substr(a + 1, b - a - 1));
  }
  return out;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

class UpdateProgress : public client_test::UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    engine::Clock::Set(&clock);
  }
  void TearDown() override {
    UpdateFixture::TearDown();
    engine::Clock::Set(nullptr);
  }

  void Frame() { engine::Engine::Get().Step(1.0f / 60.0f); }

  static launch::UI_ResUpdate_Panel_Update* Screen() {
    auto* m = launch::ResourceUpdateModule::GetInst();
    return m ? m->UpdatePanel() : nullptr;
  }
  static std::string Describe() { return Screen()->Text_LoadingDescribe->text(); }
  static std::string Speed() { return Screen()->Text_LoadingSpeed->text(); }
  static float Bar() { return Screen()->Slider_ProcessBar->value(); }

  engine::ManualClock clock;
};

TEST_F(UpdateProgress, TheBarAndTheSizeAndSpeedLinesFollowTheBytesThatArrived) {
  Prepare();
  if (HasFatalFailure()) return;
  const auto sizes = ReadSizes(tmp.path() / "demo" / "server" / kAssets / "files.txt");
  std::map<std::string, std::int32_t> half;
  for (const std::string& b : kChanged) {
    ASSERT_TRUE(sizes.count(b)) << b;
    half[b] = sizes.at(b) / 2;
  }
  // The client version bundle is fetched whole first, as the version file,
  // and is the patch's copy of it; the other bundles stop half way.
  const std::string whole = "lua_config_client";
  for (const std::string& b : kChanged)
    if (b != whole) server->StallAfter(kAssets + b, static_cast<std::size_t>(half[b]));
  Boot();

  // Every other bundle of the patch is under way and has got its first half.
  auto progressOf = [](const std::string& b) {
    auto* abm = assets::AssetBundleModule::GetInst();
    return abm ? abm->GetDownLoadFileInfo(b) : 0.0f;
  };
  auto expected = [&](const std::string& b) {
    if (b == whole) return 1.0f;
    return static_cast<float>(static_cast<double>(half[b]) / static_cast<double>(sizes.at(b)));
  };
  auto halvesArrived = [&] {
    for (const std::string& b : kChanged)
      if (b != whole && progressOf(b) != expected(b)) return false;
    return log.Contains(whole + " downloaded");
  };
  // Once the download has begun, frames spend next to no frame time while
  // the halves arrive, so that however slowly the machine brings them, no
  // second of frames passes before the first sample below.
  ASSERT_TRUE(FramesUntil([&] {
    auto* loads = assets::BundleLoadManager::GetInst();
    return halvesArrived() || (loads && loads->lastSampleTime() > 0);
  }));
  for (int i = 0; i < 200000 && !halvesArrived(); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    engine::Engine::Get().Step(1e-6f);
  }
  ASSERT_TRUE(halvesArrived());
  EXPECT_EQ(server->RequestCount(kAssets + whole), 1u);
  auto* m = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(m->UIState(), launch::UIResUpdateStateEnum::ResUpdating);
  EXPECT_TRUE(Screen()->Text_LoadingSpeed->gameObject()->activeSelf());
  std::int32_t total = 0;
  std::int32_t arrived = 0;
  for (const std::string& b : kChanged) {
    total += sizes.at(b);
    arrived += static_cast<std::int32_t>(static_cast<float>(sizes.at(b)) * expected(b));
  }
  EXPECT_EQ(m->NeedDownLoadAllSize(), total);
  // No second of frames has passed: nothing is sampled yet, however much
  // time the wall clock says passed.
  const double began = assets::BundleLoadManager::GetInst()->lastSampleTime();
  clock.Advance(5.0);
  Frame();
  EXPECT_EQ(Bar(), 0.0f);

  // A second of frames later the frame samples: the bytes that arrived since
  // the download began, over the frames' time since then.
  while (engine::Time::unscaledTime() - began < 1.0) Frame();
  const double since = engine::Time::unscaledTime() - began;
  const std::string sizeText = Fixed(arrived / 1048576.0, 2) + "M/" + Fixed(total / 1048576.0, 2) + "M";
  const float speed = static_cast<float>(static_cast<double>(arrived) / since);
  const std::string speedText = speed > 1048576.0f ? Fixed(speed / 1048576.0, 2) + " M/s"
                                : speed > 1024.0f  ? Fixed(speed / 1024.0, 2) + " K/s"
                                                   : Fixed(speed, 0) + " B/s";
  const std::string* pattern = config::StringConst::GetText(202);
  ASSERT_NE(pattern, nullptr);
  std::string line = *pattern;
  line.replace(line.find("{0}"), 3, sizeText);
  EXPECT_EQ(Describe(), line);
  EXPECT_EQ(Speed(), speedText);
  const float fraction = static_cast<float>(arrived) / static_cast<float>(total);
  EXPECT_EQ(assets::BundleLoadManager::LoadedProcess(), fraction);
  // The bar follows the download every frame, whatever another part set.
  Screen()->SetProcessBar(0.01f);
  Frame();
  EXPECT_EQ(Bar(), fraction);

  // Nothing more arrives: the size stays, the speed of the next second is 0.
  for (int i = 0; i < 61; ++i) Frame();
  EXPECT_EQ(Describe(), line);
  EXPECT_EQ(Speed(), "0 B/s");
  EXPECT_EQ(Bar(), fraction);
  EXPECT_FALSE(core::GameManager::initialize);
}

}  // namespace
