#pragma once
// Dolls on the client's own path: model templates packed into bundles by the
// bundle packer, loaded through the resource manager's pooled actor loaders
// (the battle layer's actor controller installed, as the client wires it),
// a game manager with its pool module, frames stepped on the engine's clock,
// and the camera layer's render-texture cameras.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "battle/install.h"
#include "battle/kyrel_actor_ctrl.h"
#include "camera/install.h"
#include "characters/doll_control.h"
#include "characters/install.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "model_fixture.h"
#include "script/lua_manager.h"
#include "support/asset_layer.h"
#include "support/packed_templates.h"
#include "support/script_files.h"
#include "support/temp_dir.h"

namespace characters_test {

// A model with a box collider on an inactive child.
inline nlohmann::json ModelWithHitBox(const std::string& name, const Clips& clips) {
  nlohmann::json j = ModelJson(name, clips);
  j["children"].push_back({{"name", "Hit"}, {"active", false}, {"components", {{{"type", "BoxCollider"}}}}});
  return j;
}

class DollFixture : public ::testing::Test {
 protected:
  using DollControl = characters::DollControl;
  using DollTypeEnum = characters::DollTypeEnum;

  void SetUp() override {
    engine::ResetWorld();
    test_support::UsePackedBundles(dir_);
    models_["Monster_Bear"] = ModelWithHitBox("Monster_Bear", BearClips());
    models_["Monster_Wolf"] = ModelJson("Monster_Wolf", {{"Ani_Wolf_Idle_01", 1.0f}, {"Ani_Wolf_Death_01", 0.5f}});
    dir_.Write("data/Resources/Material/UI_NoAlpha.mat.json",
               R"({"shader": "UI/Default", "floats": {"_EnableMask": 0}})");
    Pack();
    assets::AssetBundleModule::Initialize();
    engine::GameObject::Create("GameManager");
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    // The layers as the client wires them.
    characters::InstallCharacters();
    battle::InstallBattle();
    Frames(1);
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log: %s\n", l.text.c_str());
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  void Pack() { ASSERT_TRUE(test_support::PackTemplates(dir_, models_)); }

  static void Frames(int n, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  // Frames until the condition holds (bounded).
  template <class F>
  static bool FramesUntil(F done, int maxFrames = 30) {
    for (int i = 0; i < maxFrames && !done(); ++i) Frames(1);
    return done();
  }

  // The pool of a template made ahead, as the scenes preload their models.
  void Preload(const std::string& name) {
    bool made = false;
    assets::ResourceManager::LoadPrefabAsyncAndCreatePool(name, [&](core::GameObjectPool* p) { made = p != nullptr; });
    EXPECT_TRUE(FramesUntil([&] { return made; }));
  }
  core::PoolModule& Pools() { return *dynamic_cast<core::PoolModule*>(gm_->FindGameModule("PoolModule")); }
  int Uses(const std::string& model) {
    auto& d = assets::ResourceManager::PreloadDict();
    auto it = d.find(model);
    return it == d.end() ? 0 : it->second.count;
  }

  // An asynchronous scene doll, and the number of times its callback ran.
  DollControl* Async(const std::string& model, DollTypeEnum type = DollTypeEnum::Monster, bool ui = false,
                     int scale = 100, engine::Transform* parent = nullptr) {
    return DollControl::CreateDollAsync(model, scale, "Doll_" + model, parent, engine::Vector3(1, 0, 2),
                                        engine::Vector3(0, 90, 0), type, false, ui, false,
                                        [this](DollControl*) { ++loaded_; });
  }

  // A script state started through the script state manager, with every
  // binder the layers installed.
  lua::State& Scripts() {
    camera::InstallCameras();  // the bridge's Vector3 and Quaternion
    lua::State* state = test_support::StartScripts(files_);
    EXPECT_NE(state, nullptr);
    return *state;
  }
  bool Run(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }

  test_support::TempDir dir_;
  std::map<std::string, nlohmann::json> models_;
  std::map<std::string, std::string> files_;
  core::GameManager* gm_ = nullptr;
  int loaded_ = 0;
  engine::LogCapture log_;
};

}  // namespace characters_test
