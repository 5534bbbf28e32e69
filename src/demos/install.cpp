#include "demos/install.h"

#include "demos/bg_trigger.h"
#include "demos/body.h"
#include "demos/clock.h"
#include "demos/lua_bindings.h"
#include "demos/spawner.h"
#include "demos/start_force.h"
#include "demos/harnesses/test_battle.h"
#include "demos/harnesses/test_game.h"
#include "demos/harnesses/test_script.h"
#include "demos/harnesses/test_script2.h"
#include "demos/water.h"
#include "demos/world.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"

namespace demos {

namespace {

void RegisterKinds() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<TestScript>("TestScript", [](auto& f, auto& t) { f("max", t.max); });
  ComponentRegistry::Register<TestScript2>("TestScript2");
  ComponentRegistry::Register<TestBattle>("TestBattle", [](auto& f, auto& t) {
    f("ShowGroup1", t.ShowGroup1);
    f("ShowDeck1", t.ShowDeck1);
    f("ShowGroup2", t.ShowGroup2);
    f("ShowDeck2", t.ShowDeck2);
    f("SelfTamerID", t.SelfTamerID);
    f("SelfDeckList", t.SelfDeckList);
    f("SelfDeckLevelList", t.SelfDeckLevelList);
    f("SelfZorvikId1", t.SelfZorvikId1);
    f("SelfZorvikLv1", t.SelfZorvikLv1);
    f("SelfZorvikId2", t.SelfZorvikId2);
    f("SelfZorvikLv2", t.SelfZorvikLv2);
    f("SelfZorvikId3", t.SelfZorvikId3);
    f("SelfZorvikLv3", t.SelfZorvikLv3);
    f("SelfZorvikId4", t.SelfZorvikId4);
    f("SelfZorvikLv4", t.SelfZorvikLv4);
    f("EnemyTamerID", t.EnemyTamerID);
    f("EnemyZorvikId1", t.EnemyZorvikId1);
    f("EnemyZorvikLv1", t.EnemyZorvikLv1);
    f("EnemyZorvikId2", t.EnemyZorvikId2);
    f("EnemyZorvikLv2", t.EnemyZorvikLv2);
    f("EnemyZorvikId3", t.EnemyZorvikId3);
    f("EnemyZorvikLv3", t.EnemyZorvikLv3);
    f("EnemyZorvikId4", t.EnemyZorvikId4);
    f("EnemyZorvikLv4", t.EnemyZorvikLv4);
    f("NormalSkill", t.NormalSkill);
    f("SuperSkill", t.SuperSkill);
    f("MoreHP", t.MoreHP);
    f("Config_Type", t.Config_Type);
    f("language_Type", t.language_Type);
    f("ShowUI", t.ShowUI);
    f("ShowHP", t.ShowHP);
  });
  ComponentRegistry::Register<TestGame>("TestGame", [](auto& f, auto& t) {
    f("Config_Type", t.Config_Type);
    f("language_Type", t.language_Type);
  });
  ComponentRegistry::Register<Spawner>("Spawner", [](auto& f, auto& s) {
    f("spawnRate", s.spawnRate);
    f("forceMultiplier", s.forceMultiplier);
    f("maxCopies", s.maxCopies);
  });
  ComponentRegistry::Register<StartForce>("StartForce", [](auto& f, auto& s) { f("force", s.force); });
  ComponentRegistry::Register<Body>("Body");
  ComponentRegistry::Register<BgTrigger>("BgTrigger");
  ComponentRegistry::Register<Water>("Water", [](auto& f, auto& w) {
    f("waveFrequency", w.waveFrequency);
    f("waveHeight", w.waveHeight);
    f("waveLength", w.waveLength);
    f("edgeBlend", w.edgeBlend);
  });
  ComponentRegistry::Register<Clock>("Clock");
  ComponentRegistry::Register<World>("World");
}

}  // namespace

void InstallDemos() {
  static const bool once = [] {
    RegisterKinds();
    script::LuaManager::AddBinder(&BindDemos);
    return true;
  }();
  (void)once;
}

}  // namespace demos
