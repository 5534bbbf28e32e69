#pragma once
// Battle timelines on the client's own path: timeline templates packed into
// bundles by the bundle packer (the shipped demo among them), spawned from
// the pool module by KyrelBattleEngine::PlayTimeLine, stepped by the core's
// timeline module on the game manager's scaled logic frames of the engine's
// clock, acting on actors spawned by the resource manager's actor loader.
//
// TraceCmd is a command kind of these tests: it writes what the controller
// asks of it into a trace ("<frame> play <name>", "<frame> stop <name>"),
// and throws from Play when its "Throw" field is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"
#include "battle/install.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_base.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "camera/install.h"
#include "characters/install.h"
#include "characters/model_fixture.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "core/pools/timeline_module.h"
#include "engine/core/application.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "script/lua_manager.h"
#include "support/asset_layer.h"
#include "support/packed_templates.h"
#include "support/script_files.h"
#include "support/temp_dir.h"

namespace battle_test {

using battle::CameraAnimMode;
using battle::KyrelActorCtrl;
using battle::KyrelBattleEngine;
using battle::KyrelCmtTimeLineCtrl;
using battle::PlayTimeLineMode;

inline std::vector<std::string>& Trace() {
  static std::vector<std::string> t;
  return t;
}

// The commands prepared by a preload, by name.
inline std::vector<std::string>& Preloads() {
  static std::vector<std::string> p;
  return p;
}

class TraceCmd : public battle::KyrelCmtBase {
 public:
  bool Throw = false;
  // A command whose name starts with "Fx" names a template of its own.
  std::string GetTemplateName() override {
    return gameObject()->name().rfind("Fx", 0) == 0 ? "Effect_" + gameObject()->name() : std::string();
  }
  void PreloadSync() override { Preloads().push_back(gameObject()->name()); }
  void Play() override {
    Note("play");
    KyrelCmtBase::Play();
    if (Throw) throw std::runtime_error("TraceCmd " + gameObject()->name() + " cannot play");
  }
  void Stop(bool immediate) override {
    Note(immediate ? "stop! " : "stop");
    KyrelCmtBase::Stop(immediate);
  }
  void OnPause(bool pause) override {
    Note(pause ? "pause" : "resume");
    KyrelCmtBase::OnPause(pause);
  }
  void Show(bool show) override { Note(show ? "show" : "hide"); }

 private:
  void Note(const std::string& what) {
    const int f = Ctrl() ? Ctrl()->GetCurrentFrame() : -1;
    Trace().push_back(std::to_string(f) + " " + what + " " + gameObject()->name());
  }
};

inline void RegisterTraceCmd() {
  engine::ComponentRegistry::Register<TraceCmd>(
      "TraceCmd",
      [](const TraceCmd& c, nlohmann::json& j) {
        j["Start"] = c.StartTime;
        j["End"] = c.EndTime;
        j["Throw"] = c.Throw;
      },
      [](TraceCmd& c, const nlohmann::json& j) {
        c.StartTime = j.value("Start", c.StartTime);
        c.EndTime = j.value("End", c.EndTime);
        c.Throw = j.value("Throw", c.Throw);
      });
}

// A timeline template of trace commands: name, length, then (name, start, end, throw).
struct Cmd {
  std::string name;
  float start;
  float end;
  bool fail = false;
};
inline nlohmann::json TraceTimeline(const std::string& name, int length, const std::vector<Cmd>& cmds,
                                    nlohmann::json ctrl = nlohmann::json::object()) {
  nlohmann::json children = nlohmann::json::array();
  nlohmann::json list = nlohmann::json::array();
  for (const Cmd& c : cmds) {
    children.push_back({{"name", c.name},
                        {"components", {{{"type", "TraceCmd"}, {"Start", c.start}, {"End", c.end}, {"Throw", c.fail}}}}});
    list.push_back(c.name);
  }
  ctrl["type"] = "KyrelCmtTimeLineCtrl";
  ctrl["Length"] = length;
  ctrl["TimeLines"] = list;
  return {{"name", name}, {"components", {ctrl}}, {"children", children}};
}

// A timeline template of authored commands: each {"name", component json},
// one child object per command, listed in that order.
inline nlohmann::json CommandTimeline(const std::string& name, int length,
                                      const std::vector<std::pair<std::string, nlohmann::json>>& cmds,
                                      nlohmann::json ctrl = nlohmann::json::object()) {
  nlohmann::json children = nlohmann::json::array();
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [cmdName, component] : cmds) {
    children.push_back({{"name", cmdName}, {"components", {component}}});
    list.push_back(cmdName);
  }
  ctrl["type"] = "KyrelCmtTimeLineCtrl";
  ctrl["Length"] = length;
  ctrl["TimeLines"] = list;
  return {{"name", name}, {"components", {ctrl}}, {"children", children}};
}

// A timeline of the given length (frames) whose commands (component
// entries) stand on children named Cmd0, Cmd1, ... in the controller's list.
inline nlohmann::json TimelineOf(const std::string& name, int length, const std::vector<nlohmann::json>& cmds,
                                 nlohmann::json ctrl = nlohmann::json::object()) {
  std::vector<std::pair<std::string, nlohmann::json>> named;
  for (std::size_t i = 0; i < cmds.size(); ++i) named.emplace_back("Cmd" + std::to_string(i), cmds[i]);
  return CommandTimeline(name, length, named, std::move(ctrl));
}

// A command entry of a kind with its span and authored fields.
inline nlohmann::json CmdOf(const std::string& type, float start, float end,
                            nlohmann::json fields = nlohmann::json::object()) {
  fields["type"] = type;
  fields["Start"] = start;
  fields["End"] = end;
  return fields;
}

class TimelineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    Trace().clear();
    Preloads().clear();
    test_support::UsePackedBundles(dir_);
    characters::InstallCharacters();
    battle::InstallBattle();
    RegisterTraceCmd();
    templates_["Monster_Bear"] = characters_test::ModelJson("Monster_Bear", characters_test::BearClips());
    templates_["Monster_Wolf"] = characters_test::ModelJson(
        "Monster_Wolf", {{"Ani_Wolf_Idle_01", 1.0f}, {"Ani_Wolf_Hurt_01", 0.5f}, {"Ani_Wolf_Death_01", 0.5f}});
    templates_["Skill_Demo_Attack"] = Shipped("skill_demo_attack/Skill_Demo_Attack.prefab.json");
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log: %s\n", l.text.c_str());
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  static nlohmann::json Shipped(const std::string& rel) {
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/bundles/" + rel);
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    EXPECT_TRUE(j.is_object()) << rel;
    return j;
  }

  // Packs every template into its own bundle, then starts the game manager
  // and spawns the two actors (Bear: force 1, Wolf: force 2).
  void Boot() {
    ASSERT_TRUE(test_support::PackTemplates(dir_, templates_));
    assets::AssetBundleModule::Initialize();
    // The managers' host lives across scenes, as the client's start-up keeps it.
    engine::Object::DontDestroyOnLoad(engine::GameObject::Create("GameManager"));
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    Frames(1);
    // The battle preloads its models and timelines before it plays.
    for (const auto& [name, json] : templates_) {
      bool made = false;
      const bool model = name.rfind("Monster_", 0) == 0;
      assets::ResourceManager::LoadPrefabAsyncAndCreatePool(
          name, [&](core::GameObjectPool* p) { made = p != nullptr; },
          model ? assets::PoolRootType::ACTOR : assets::PoolRootType::SKILL, false);
      for (int i = 0; i < 30 && !made; ++i) Frames(1);
      ASSERT_TRUE(made) << name;
    }
    BeforeActors();
    bear_ = Actor("Monster_Bear", 1, 1, "Bear");
    wolf_ = Actor("Monster_Wolf", 1, 2, "Wolf");
  }
  // Managers and layers a fixture wants in place before the actors spawn.
  virtual void BeforeActors() {}
  static KyrelActorCtrl* Actor(const std::string& model, int formation, int force, const std::string& name) {
    core::PoolCtrl* c = assets::ResourceManager::LoadPrefabSyncAndCreateActorCtrl(formation, force, 0, 0, 0, 0, 1,
                                                                                 model, 100);
    auto* a = dynamic_cast<KyrelActorCtrl*>(c);
    EXPECT_NE(a, nullptr) << model;
    if (a) a->gameObject()->SetName(name);
    return a;
  }

  KyrelCmtTimeLineCtrl* Play(const std::string& name, bool withTarget = true,
                             PlayTimeLineMode mode = PlayTimeLineMode::DEFAULT_MODE) {
    return KyrelBattleEngine::PlayTimeLine(name, bear_->gameObject(), withTarget ? wolf_->gameObject() : nullptr,
                                           mode, false, CameraAnimMode::PLAY);
  }

  // Engine frames of 1/60 s: one scaled logic frame each at time scale 1,
  // so the timeline module ticks every second frame.
  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  // The command of a kind at a place of the timeline's list, or none.
  template <class T>
  static T* Command(KyrelCmtTimeLineCtrl* t, std::size_t i) {
    EXPECT_NE(t, nullptr);
    if (!t || i >= t->TimeLines.size()) return nullptr;
    return dynamic_cast<T*>(t->TimeLines[i].get());
  }
  core::PoolModule& Pools() { return *dynamic_cast<core::PoolModule*>(gm_->FindGameModule("PoolModule")); }
  core::TimelineModule& Timelines() {
    return *dynamic_cast<core::TimelineModule*>(gm_->FindGameModule("TimelineModule"));
  }
  core::GameObjectPool* Pool(const std::string& name) { return Pools().GetPool(name); }

  test_support::TempDir dir_;
  std::map<std::string, nlohmann::json> templates_;
  core::GameManager* gm_ = nullptr;
  KyrelActorCtrl* bear_ = nullptr;
  KyrelActorCtrl* wolf_ = nullptr;
  engine::LogCapture log_;
};

}  // namespace battle_test
