// A mini client (marked so by its first run) boots against the real file
// server that holds the very version it carries: it still fetches and proves
// the server's file list and compares its bundles, over the patch address the
// launcher set, and goes on to the login scene without fetching a bundle;
// the mark ends with the update.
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
#include "config/client_config.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"
#include "launch/resource_update_module.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "script/util.h"
#include "update_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace client_test;

class MiniClient : public client_test::UpdateFixture {};

TEST_F(MiniClient, AMiniClientOfTheServersVersionProvesTheFileListAndReachesTheLoginScene) {
  Prepare();
  if (HasFatalFailure()) return;
  // The package carries the version the server holds, and its first run
  // marked it a mini client. The cache was built by this very build (its
  // version code is stored), so the start keeps the mark.
  fs::create_directories(tmp.path() / "p");
  engine::PlayerPrefs::Open(tmp.path() / "p" / "prefs.json");
  engine::PlayerPrefs::SetInt(launch::ResourceUpdateModule::kMiniClientKey, 1);
  engine::PlayerPrefs::SetString(launch::ResourceUpdateModule::kVersionCodeKey,
                                 script::Util::GetVersionCodeOrBuildNumber());
  engine::PlayerPrefs::Save();
  engine::PlayerPrefs::Close();

  Boot("demo/server/demo/assets");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([] { return launch::ResourceUpdateModule::GetInst() != nullptr; }));
  EXPECT_TRUE(launch::ResourceUpdateModule::GetInst()->IsMiniClient());
  // The mark is still there when the bundle check compares the bundles.
  ASSERT_TRUE(FramesUntil([this] { return server->RequestCount(kAssets + "files.txt") > 0; }));
  EXPECT_TRUE(launch::ResourceUpdateModule::GetInst()->IsMiniClient());

  ASSERT_TRUE(FramesUntil([this] {
    return log.Contains("[Login] the login screen is up") && core::GameManager::initialize;
  }));
  EXPECT_EQ(config::Client::Version(), "1.0.0.2");
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  // The file list was fetched from the patch address and proved.
  EXPECT_GE(server->RequestCount(kAssets + "files.txt"), 1u);
  {
    auto read = [](const fs::path& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const fs::path saved = tmp.path() / "p" / "zqprj" / "assets" / "Android" / "files.txt";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(read(saved), read(tmp.path() / "demo" / "server" / kAssets / "files.txt"));
  }
  // Nothing differs from the package: no bundle is fetched.
  for (const std::string& b : kChanged) {
    if (b != "lua_config_client") {
      EXPECT_EQ(server->RequestCount(kAssets + b), 0u) << b;
    }
  }
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "[DownloadAndWriteToFile]"));
  // A mini client passes by the launcher's shortcut for the latest version:
  // it fetches the server's client version, once.
  EXPECT_EQ(server->RequestCount(kAssets + "lua_config_client"), 1u);
  // The mark ends with the update.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(launch::ResourceUpdateModule::kMiniClientKey));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

}  // namespace
