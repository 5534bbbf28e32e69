#pragma once
// What the client's update tests share: the demo's package packed as shipped
// (1.0.0.1) and as a newer patch (1.0.0.2) by tools/demo_patch.sh, the patch
// served by the real file server on a port the OS picks, the client booted
// in-process with every layer wired on the data folder the tool wrote for
// the run (it trusts the run's signing key), and the whole process reset
// around each test so that every boot starts from nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "devtools/fileserver.h"
#include "devtools/gameserver/game_server.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "support/shipped_session_key.h"

namespace client_test {

inline const std::string kPatchTool = std::string(ZQ_SOURCE_DIR) + "/tools/demo_patch.sh";
inline const std::string kBuild = ZQ_BINARY_DIR;
inline const std::string kAssets = "demo/assets/Android/";
// The bundles the demo patch changes (three tables and the script bundle).
inline const std::vector<std::string> kChanged = {"lua_base", "lua_config_client", "lua_config_normal",
                                                  "lua_config_ui"};

inline void ResetUpdateProcess() {
  if (auto* lm = script::LuaManager::Find()) lm->Close();
  client::ResetForTests();
  net::Net::DestroyInstance();
  engine::Engine::Reset();
  core::AppFacade::ResetForTests();
  core::GameManager::ResetStaticsForTests();
  script::PanelManager::ResetForTests();
  assets::AssetBundleModule::Destroy();
  assets::AssetBundleModule::ResetHooks();
  assets::BundleLoadManager::DestroyInst();
  assets::BundleLoadManager::ResetHooks();
  assets::ResourceManager::DestroyInst();
  engine::PlayerPrefs::Close();
  engine::Application::ResetForTests();
  engine::ResetWorld();
}

class UpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetUpdateProcess(); }
  void TearDown() override {
    server.reset();
    ResetUpdateProcess();
  }

  // Packs the shipped package and the patch (with that many bytes of filler),
  // then serves the patch. `env` ("NAME=value ...") goes before the packing
  // tool's command, for example the addresses of the server list.
  void Prepare(long fillerBytes = 0, const std::string& env = {}) {
    const std::string cmd = env + " '" + kPatchTool + "' '" + kBuild + "' '" + tmp.str("demo") + "' " +
                            std::to_string(fillerBytes) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    server = std::make_unique<devtools::FileServer>(tmp.path() / "demo" / "server");
    ASSERT_GT(server->Start(), 0);
  }

  // The client's boot over a package (the shipped one unless another folder
  // below the test's folder is named), pointed at the file server.
  void Boot(const std::string& bundles = "demo/shipped", bool play = false) {
    client::BootSettings st;
    st.play = play;
    st.acceptPatch = acceptPatch;
    st.dataDir = DemoData();
    st.persistentDir = tmp.str("p");
    st.bundleDir = tmp.str(bundles);
    st.fileServerUrl = server->BaseUrl();
    st.capturesDir = capturesDir;
    st.publisherUrl = publisherUrl;
    st.publisherCertificate = publisherCertificate;
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
    client::WireLayers();
    client::StartGame();
  }

  // The data folder the packing tool wrote for this run.
  std::string DemoData() const { return tmp.str("demo/data"); }

  // Frames of 1/60 s; a transfer in flight gets a moment of real time.
  // Without a limit of frames the wait is for what `done` names, up to a
  // minute of real time: how many frames the downloads, the writes and the
  // pictures' worker take depends on how busy the machine is.
  static constexpr int kUntilDone = -1;
  bool FramesUntil(const std::function<bool()>& done, int limit = kUntilDone) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int i = 0; (limit == kUntilDone ? std::chrono::steady_clock::now() < until : i < limit) && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      engine::Engine::Get().Step(1.0f / 60.0f);
    }
    return done();
  }

  TempDir tmp;
  std::string capturesDir;  // where the played demo's captures go (none when empty)
  // The publisher server the boot names (none when empty: the demo's publisher stage is passed over).
  std::string publisherUrl, publisherCertificate;
  std::unique_ptr<devtools::FileServer> server;
  engine::LogCapture log;
  // The boot's --accept-patch.
  bool acceptPatch = false;
};

// The demo played from its package against a local game server: the
// package's server list names the server's two ports.
class DemoPlayFixture : public UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    ASSERT_TRUE(game.Start());
  }
  void TearDown() override {
    game.Stop();
    UpdateFixture::TearDown();
  }
  // Packs and serves the demo, boots with the player scripts and runs until
  // they quit the client (false when the frames ran out first).
  bool PlayToTheEnd() {
    Prepare(0, "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                   " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()));
    Boot("demo/shipped", /*play=*/true);
    return FramesUntil([] { return engine::Application::quitRequested(); }, 20000);
  }
  // The shipped session key, as the booted client speaks.
  static devtools::GameServerOptions ShippedKeyServer() {
    devtools::GameServerOptions o;
    o.sessionKey = test_support::ShippedSessionKey();
    return o;
  }
  devtools::GameServer game{ShippedKeyServer()};
};

}  // namespace client_test
