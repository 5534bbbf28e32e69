#pragma once
// A temporary folder for the client's persistent data, and a fixture that
// boots the client on the shipped data and the bundles this build packed,
// every layer wired.
#include <gtest/gtest.h>

#include <string>

#include "assets/bundle_packer.h"
#include "client/wiring.h"
#include "core/game_manager.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "script/lua_manager.h"
#include "support/temp_dir.h"

namespace client_test {

class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("zq_client_") {}
};

// The scripts in `persist`'s "lua" packed into its "packed" with the shipped
// data: the demo's bundles as the build packs them, its generated sounds with
// them (a press on the demo's button plays the click), and the shipped config.
inline void PackScriptsWithShippedData(const TempDir& persist) {
  const std::string data = std::string(ZQ_SOURCE_DIR) + "/data";
  assets::PackOptions o;
  o.outDir = persist.str("packed");
  o.scriptRoots = {persist.str("lua")};
  o.bundleRoots = {data + "/bundles", std::string(ZQ_BINARY_DIR) + "/demo_sounds"};
  o.configRoots = {{data + "/config", ""}};
  assets::PackResult packed = assets::PackBundles(o);
  ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
}

class BootedClient : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override { ResetProcess(); }

  static void ResetProcess() {
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }
  // Boots without the resource update, on the bundles in `bundleDir` (by
  // default the ones this build packed), and runs the first second of frames.
  void Boot(const std::string& bundleDir = std::string(ZQ_BINARY_DIR) + "/data") {
    client::BootSettings st;
    st.dataDir = std::string(ZQ_SOURCE_DIR) + "/data";
    st.persistentDir = persist.str("p");
    st.bundleDir = bundleDir;
    st.resourceUpdate = false;
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
    client::WireLayers();
    client::StartGame();
    ASSERT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);
    ASSERT_TRUE(core::GameManager::initialize);
  }

  TempDir persist;
};

}  // namespace client_test
