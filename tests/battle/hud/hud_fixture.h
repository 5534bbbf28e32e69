#pragma once
// The battle's head-up pieces on the client's own path: a clean world, the
// game manager with its modules, the battle layer installed as the client
// wires it, frames stepped with chosen durations, and a script state started
// through the script state manager with every binder the layers installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "battle/install.h"
#include "camera/install.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "support/script_files.h"
#include "support/temp_dir.h"

namespace battle_test {

class HudFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    engine::GameObject::Create("GameManager");
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    battle::InstallBattle();
    Frames(1);
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log: %s\n", l.text.c_str());
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  core::PoolModule& Pools() { return *dynamic_cast<core::PoolModule*>(gm_->FindGameModule("PoolModule")); }

  lua::State& Scripts() {
    camera::InstallCameras();  // the bridge's Vector3 and Quaternion
    lua::State* s = test_support::StartScripts(files_);
    EXPECT_NE(s, nullptr);
    return *s;
  }
  bool Run(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  double Number(const std::string& global) { return script::LuaManager::Find()->state()->GetGlobal(global).AsNumber(); }

  test_support::TempDir dir_;
  std::map<std::string, std::string> files_;
  core::GameManager* gm_ = nullptr;
  engine::LogCapture log_;
};

}  // namespace battle_test
