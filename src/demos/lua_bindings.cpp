#include "demos/lua_bindings.h"

#include <vector>

#include "demos/bg_trigger.h"
#include "demos/body.h"
#include "demos/clock.h"
#include "demos/spawner.h"
#include "demos/start_force.h"
#include "demos/harnesses/test_battle.h"
#include "demos/harnesses/test_game.h"
#include "demos/harnesses/test_script.h"
#include "demos/harnesses/test_script2.h"
#include "demos/water.h"
#include "demos/world.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace demos {

namespace {

using engine::GameObject;
using engine::Vector3;

template <class T>
std::vector<T*> Live(const std::vector<engine::Ref<T>>& refs) {
  std::vector<T*> out;
  for (const auto& r : refs)
    if (r) out.push_back(r.get());
  return out;
}

template <class T>
std::vector<engine::Ref<T>> Refs(const std::vector<T*>& objects) {
  return {objects.begin(), objects.end()};
}

// Sites and vertices travel as {x, y} pairs.
std::vector<std::vector<float>> Points(const voronoi::NodeList& sites) {
  std::vector<std::vector<float>> out;
  for (const auto& s : sites) out.push_back({s->x(), s->y()});
  return out;
}
std::vector<std::vector<double>> Vertices(const voronoi::VoronoiGenerator* g) {
  std::vector<std::vector<double>> out;
  if (g)
    for (const voronoi::CircleEvent* v : g->GetAllCircleEvents()) out.push_back({v->X(), v->Y()});
  return out;
}

}  // namespace

void BindDemos(lua::State& s) {
  s.BindClass<TestScript>("TestScript")
      .Base<engine::Behaviour>()
      .Property("max", &TestScript::max)
      .Method("GetSites", [](TestScript& t) { return Points(t.sites()); })
      .Method("GetVertices", [](TestScript& t) { return Vertices(t.generator()); })
      .Method("GetCubes", [](TestScript& t) { return Live(t.cubes()); });
  s.BindClass<TestScript2>("TestScript2")
      .Base<engine::Behaviour>()
      .Property("movingObjects", [](TestScript2& t) { return Live(t.movingObjects); },
                [](TestScript2& t, std::vector<GameObject*> objects) { t.movingObjects = Refs(objects); })
      .Method("GetSites", [](TestScript2& t) { return Points(t.sites()); })
      .Method("GetVertices", [](TestScript2& t) { return Vertices(t.generator()); });

  s.BindClass<TestBattle>("TestBattle")
      .Base<engine::Behaviour>()
      .Property("ShowGroup1", &TestBattle::ShowGroup1)
      .Property("ShowDeck1", &TestBattle::ShowDeck1)
      .Property("ShowGroup2", &TestBattle::ShowGroup2)
      .Property("ShowDeck2", &TestBattle::ShowDeck2)
      .Property("SelfTamerID", &TestBattle::SelfTamerID)
      .Property("SelfDeckList", [](TestBattle& t) { return t.SelfDeckList; },
                [](TestBattle& t, std::vector<int> v) { t.SelfDeckList = std::move(v); })
      .Property("SelfDeckLevelList", [](TestBattle& t) { return t.SelfDeckLevelList; },
                [](TestBattle& t, std::vector<int> v) { t.SelfDeckLevelList = std::move(v); })
      .Property("SelfZorvikId1", &TestBattle::SelfZorvikId1)
      .Property("SelfZorvikLv1", &TestBattle::SelfZorvikLv1)
      .Property("SelfZorvikId2", &TestBattle::SelfZorvikId2)
      .Property("SelfZorvikLv2", &TestBattle::SelfZorvikLv2)
      .Property("SelfZorvikId3", &TestBattle::SelfZorvikId3)
      .Property("SelfZorvikLv3", &TestBattle::SelfZorvikLv3)
      .Property("SelfZorvikId4", &TestBattle::SelfZorvikId4)
      .Property("SelfZorvikLv4", &TestBattle::SelfZorvikLv4)
      .Property("EnemyTamerID", &TestBattle::EnemyTamerID)
      .Property("EnemyZorvikId1", &TestBattle::EnemyZorvikId1)
      .Property("EnemyZorvikLv1", &TestBattle::EnemyZorvikLv1)
      .Property("EnemyZorvikId2", &TestBattle::EnemyZorvikId2)
      .Property("EnemyZorvikLv2", &TestBattle::EnemyZorvikLv2)
      .Property("EnemyZorvikId3", &TestBattle::EnemyZorvikId3)
      .Property("EnemyZorvikLv3", &TestBattle::EnemyZorvikLv3)
      .Property("EnemyZorvikId4", &TestBattle::EnemyZorvikId4)
      .Property("EnemyZorvikLv4", &TestBattle::EnemyZorvikLv4)
      .Property("NormalSkill", &TestBattle::NormalSkill)
      .Property("SuperSkill", &TestBattle::SuperSkill)
      .Property("MoreHP", &TestBattle::MoreHP)
      .Property("Config_Type", &TestBattle::Config_Type)
      .Property("language_Type", &TestBattle::language_Type)
      .Property("ShowUI", &TestBattle::ShowUI)
      .Property("ShowHP", &TestBattle::ShowHP)
      .Property("Canvas", [](TestBattle& t) { return t.Canvas.get(); },
                [](TestBattle& t, GameObject* g) { t.Canvas = g; })
      .Property("HPS", [](TestBattle& t) { return Live(t.HPS); },
                [](TestBattle& t, std::vector<scenes::HpBarFollow3DGameObject*> bars) { t.HPS = Refs(bars); })
      .Property("HPPanel", [](TestBattle& t) { return t.HPPanel.get(); },
                [](TestBattle& t, GameObject* g) { t.HPPanel = g; });
  s.BindClass<TestGame>("TestGame")
      .Base<engine::Behaviour>()
      .Property("Config_Type", &TestGame::Config_Type)
      .Property("language_Type", &TestGame::language_Type);

  s.BindClass<Spawner>("Spawner")
      .Base<engine::Behaviour>()
      .Property("obj", [](Spawner& sp) { return sp.obj.get(); }, [](Spawner& sp, GameObject* g) { sp.obj = g; })
      .Property("spawnRate", &Spawner::spawnRate)
      .Property("forceMultiplier", &Spawner::forceMultiplier)
      .Property("maxCopies", &Spawner::maxCopies)
      .Method("GetCopies", [](Spawner& sp) { return Live(sp.copies()); });
  s.BindClass<StartForce>("StartForce")
      .Base<engine::Behaviour>()
      .Property("force", [](StartForce& f) { return f.force; }, [](StartForce& f, const Vector3& v) { f.force = v; });
  s.BindClass<Body>("Body")
      .Base<engine::Behaviour>()
      .Property("rb", [](Body& b) { return b.rb(); })
      .StaticProperty("count", [] { return static_cast<int>(Body::Bodies().size()); });
  s.BindClass<BgTrigger>("BgTrigger")
      .Base<engine::Behaviour>()
      .Property("movedPlane", [](BgTrigger& b) { return b.movedPlane(); });
  s.BindClass<Water>("Water")
      .Base<engine::Behaviour>()
      .Property("waveFrequency", &Water::waveFrequency)
      .Property("waveHeight", &Water::waveHeight)
      .Property("waveLength", &Water::waveLength)
      .Property("edgeBlend", &Water::edgeBlend)
      .Method("GetHeights", [](Water& w) {
        std::vector<float> out;
        for (const Vector3& v : w.meshVertices()) out.push_back(v.y);
        return out;
      });
  s.BindClass<Clock>("Clock").Base<engine::Behaviour>().Static("Format", [](float t) {
    std::string out;
    Clock::Format(t, out);
    return out;
  });
  s.BindClass<World>("World").Base<engine::Behaviour>().Method("ChangeTime", &World::ChangeTime);
}

}  // namespace demos
