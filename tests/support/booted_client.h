#pragma once
// The client booted in-process on the shipped data and the bundles this
// build packed, every layer wired, without the resource update: the
// framework starts, the scripts run, the login scene stands and the waiting
// overlay has its panel. Optionally joined to the development game server
// (in-process, on a port the OS picks) through the client's own session.
// The whole process is reset around each test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/wiring.h"
#include "core/game_manager.h"
#include "devtools/gameserver/game_server.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/routine.h"
#include "engine/objects/scene.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "support/shipped_session_key.h"
#include "support/temp_dir.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace test_support {

inline const std::string kShippedData = std::string(ZQ_SOURCE_DIR) + "/data";
inline const std::string kPackedBundles = std::string(ZQ_BINARY_DIR) + "/data";

class BootedClient : public ::testing::Test {
 protected:
  static void ResetProcess() {
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }
  void SetUp() override {
    ResetProcess();
    client::BootSettings st;
    st.dataDir = kShippedData;
    st.persistentDir = dir.str("p");
    st.bundleDir = BundleDir();
    st.resourceUpdate = false;
    Configure(st);
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
    client::WireLayers();
    client::StartGame();
    ASSERT_TRUE(Frames([] {
      return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login" &&
             ui::UI_Waiting_Panel_Manager::Exists() && ui::UI_Waiting_Panel_Manager::GetInstance().isReady();
    })) << "the client did not reach the login scene with its waiting overlay";
  }
  // The packed bundles the client boots on (a suite may pack a set of its own).
  virtual std::string BundleDir() const { return kPackedBundles; }
  // What a suite gives the boot besides (a command line's options, say).
  virtual void Configure(client::BootSettings& /*settings*/) {}
  void TearDown() override {
    net::Net::Instance().Close();
    if (server) server->Stop();
    server.reset();
    ResetProcess();
  }

  // Steps frames of 1/60 s until pred holds, at most `frames` of them.
  static bool Frames(const std::function<bool()>& pred, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      engine::Engine::Get().Step(1.0f / 60);
    }
    return pred();
  }
  // Steps frames until pred holds, pausing a millisecond of real time between
  // frames: bytes over the loopback take real time (nothing measures it).
  static bool FramesOverLoopback(const std::function<bool()>& pred,
                                 std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine::Engine::Get().Step(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The same while the device draws on its own threads (a read of the
  // screen that does not wait comes back once the device has drawn it); the
  // real-time bound only keeps a broken device from hanging the test.
  static bool FramesWhileTheDeviceDraws(const std::function<bool()>& pred) {
    return FramesOverLoopback(pred, std::chrono::seconds(30));
  }

  lua::State* Lua() {
    auto* lm = script::LuaManager::Find();
    return lm ? lm->state() : nullptr;
  }
  void DoString(const std::string& chunk) {
    auto* lm = script::LuaManager::Find();
    ASSERT_NE(lm, nullptr);
    lm->DoString(chunk);
  }

  // Goes to a scene the way the game does, through the scripts' scene flow
  // (`flowId` names the SceneFlow constant, "TOWN" for instance), and steps
  // until `scene` is the active scene and `ready` holds, at most 1200 frames.
  bool GoTo(const std::string& flowId, const std::string& scene, const std::function<bool()>& ready = {}) {
    DoString("require(\"Base/SceneFlow\") SceneFlow.Goto(SceneFlow." + flowId + ")");
    return Frames([&] { return engine::SceneManager::GetActiveScene().name() == scene && (!ready || ready()); }, 1200);
  }

  // Starts the game server and opens the client's session to it.
  void JoinGameServer(devtools::GameServerOptions options = QuietServer()) {
    server = std::make_unique<devtools::GameServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    engine::RoutineRunner runner("BootedClient");
    const engine::RoutineHandle h = runner.Start(net::Net::Instance().Open("127.0.0.1", server->port()));
    ASSERT_TRUE(FramesOverLoopback([&] { return !h.running(); }));
    ASSERT_TRUE(net::Net::Instance().Connected());
    ASSERT_TRUE(server->WaitForOpenConnections(1));
  }
  static devtools::GameServerOptions QuietServer() {
    devtools::GameServerOptions o;
    o.logPackets = false;
    o.sessionKey = ShippedSessionKey();
    return o;
  }
  // The packets the server received since `from` (an index into its record).
  std::vector<devtools::GameServer::Received> ReceivedSince(std::size_t from) const {
    auto all = server->ReceivedPackets();
    if (from >= all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
  }
  static int NetWaits() { return ui::UI_Waiting_Panel_Manager::GetInstance().netWaitCount(); }

  TempDir dir{"zq_booted_"};
  std::unique_ptr<devtools::GameServer> server;
};

}  // namespace test_support
