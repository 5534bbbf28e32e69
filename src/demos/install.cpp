/*
 * Registers the demos' component kinds by name and hands their script binder to the script
 * manager. Most kinds come with a function that lists their settings as pairs of a name and a
 * field, and the kinds without settings give just a name. InstallDemos runs both steps behind a
 * single guard.
 */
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
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "script/lua_manager.h"

namespace demos {

namespace {

void RegisterKinds() {
  using engine::ComponentRegistry;
  // Both parameters are generic, so this one list of fields can serve different visitors, such as
  // a loader and a saver.
  ComponentRegistry::Register<TestScript>("TestScript", [](auto& f, auto& t) { f("max", t.max); });
  // References to scene objects are wrapped in SceneRef or SceneRefList, while plain values are
  // passed as they are.
  ComponentRegistry::Register<TestScript2>(
      "TestScript2", [](auto& f, auto& t) { f("movingObjects", engine::SceneRefList(t.movingObjects)); });
  ComponentRegistry::Register<TestBattle>("TestBattle", [](auto& f, auto& t) {
    // Settings gives member pointers, and t.*member turns each into this object's field:
    // &TestBattle::MoreHP becomes t.MoreHP. The three scene references are not in Settings, so
    // they follow by hand.
    TestBattle::Settings([&](const char* name, auto member) { f(name, t.*member); });
    f("Canvas", engine::SceneRef(t.Canvas));
    f("HPS", engine::SceneRefList(t.HPS));
    f("HPPanel", engine::SceneRef(t.HPPanel));
  });
  ComponentRegistry::Register<TestGame>("TestGame", [](auto& f, auto& t) {
    f("Config_Type", t.Config_Type);
    f("language_Type", t.language_Type);
  });
  ComponentRegistry::Register<Spawner>("Spawner", [](auto& f, auto& s) {
    f("spawnRate", s.spawnRate);
    f("forceMultiplier", s.forceMultiplier);
    f("maxCopies", s.maxCopies);
    f("obj", engine::SceneRef(s.obj));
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
  // Static, so that all calls share the one guard.
  static engine::OncePerWorld once;
  once([] {
    RegisterKinds();
    // Only the function's address is passed here, and BindDemos is not called at this point.
    script::LuaManager::AddBinder(&BindDemos);
  });
}

}  // namespace demos
