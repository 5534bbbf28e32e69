#pragma once
// A clean engine, facade and script manager for each test, with the scripts
// served from memory (as the script bundles would serve them).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/facade.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "script/delay_lua_fun.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"

namespace script_test {

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    files_["Main.lua"] = "function Main() MAIN_RAN = (MAIN_RAN or 0) + 1 end";
    script::LuaLoader::SetSource([this](const std::string& name) -> std::optional<std::string> {
      std::string key = name;
      auto it = files_.find(key);
      if (it == files_.end() && key.size() > 4 && key.ends_with(".lua")) it = files_.find(key.substr(0, key.size() - 4));
      if (it == files_.end()) it = files_.find(key + ".lua");
      if (it == files_.end()) return std::nullopt;
      return it->second;
    });
    host_ = engine::GameObject::Create("GameManager");
    manager_ = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    managerRef_ = engine::Ref<script::LuaManager>(manager_);
  }
  void TearDown() override {
    if (managerRef_) managerRef_->Close();  // a scene load may have taken it
    engine::ResetWorld();
  }

  // Starts the state; the test fails when the start did not complete.
  void Start() {
    manager_->InitStart();
    ASSERT_TRUE(manager_->startOk());
  }
  lua::State& S() { return *manager_->state(); }
  bool Run(const std::string& code) { return S().DoString(code, "test"); }
  double Num(const std::string& global) { return S().GetGlobal(global).AsNumber(); }
  std::string Str(const std::string& global) { return S().GetGlobal(global).AsString(); }
  void Step(float dt) { engine::Engine::Get().Step(dt); }

  std::map<std::string, std::string> files_;
  engine::GameObject* host_ = nullptr;
  script::LuaManager* manager_ = nullptr;
  engine::Ref<script::LuaManager> managerRef_;
};

}  // namespace script_test
