/*
 * Describes each demo class to the script state as a chain of calls that names its base and then
 * its properties and methods. Plain fields are bound by member pointer, while references to
 * objects pass through getters and setters that convert between engine::Ref and raw pointers. The
 * helpers do this for whole lists and turn diagram data into nested lists of numbers. They return
 * new vectors, so changing a list that a script has read does not change the component.
 */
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

// Leaves out empty references, so the result can be shorter than the source and its indices can
// differ: {A, empty, B} becomes {A, B}.
template <class T>
std::vector<T*> Live(const std::vector<engine::Ref<T>>& refs) {
  std::vector<T*> out;
  for (const auto& r : refs)
    if (r) out.push_back(r.get());
  return out;
}

// Makes one reference per pointer, in order, and unlike Live it drops nothing.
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
// A null generator, as before Start has built the diagram, gives an empty list.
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
  // Sites and splines are made in Start from the list as it is then. A list assigned later only
  // changes which object follows the existing spline at each index.
  s.BindClass<TestScript2>("TestScript2")
      .Base<engine::Behaviour>()
      .Property("movingObjects", [](TestScript2& t) { return Live(t.movingObjects); },
                [](TestScript2& t, std::vector<GameObject*> objects) { t.movingObjects = Refs(objects); })
      .Method("GetSites", [](TestScript2& t) { return Points(t.sites()); })
      .Method("GetVertices", [](TestScript2& t) { return Vertices(t.generator()); });

  // Kept in a variable because Settings adds its properties one callback at a time, between the
  // two parts of the chain.
  auto battle = s.BindClass<TestBattle>("TestBattle");
  battle.Base<engine::Behaviour>();
  // The member pointer's type differs between settings (bool, int, string, vector), so the lambda
  // is generic. A setting added to Settings reaches the scripts from here with no further change.
  TestBattle::Settings([&battle](const char* name, auto member) { battle.Property(name, member); });
  battle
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

  // GetCopies leaves out copies that are already gone, even though the spawner itself clears them
  // from its list only at its next spawn.
  s.BindClass<Spawner>("Spawner")
      .Base<engine::Behaviour>()
      .Property("obj", [](Spawner& sp) { return sp.obj.get(); }, [](Spawner& sp, GameObject* g) { sp.obj = g; })
      .Property("spawnRate", &Spawner::spawnRate)
      .Property("forceMultiplier", &Spawner::forceMultiplier)
      .Property("maxCopies", &Spawner::maxCopies)
      .Method("GetCopies", [](Spawner& sp) { return Live(sp.copies()); });
  // The getter returns a copy of the vector, so a script changes the force by assigning a whole
  // vector, not by altering one component of what it read.
  s.BindClass<StartForce>("StartForce")
      .Base<engine::Behaviour>()
      .Property("force", [](StartForce& f) { return f.force; }, [](StartForce& f, const Vector3& v) { f.force = v; });
  // rb has no setter and is empty until Start has looked the rigid body up. count belongs to the
  // class and counts the bodies in the list, so those turned away at the limit are not in it.
  s.BindClass<Body>("Body")
      .Base<engine::Behaviour>()
      .Property("rb", [](Body& b) { return b.rb(); })
      .StaticProperty("count", [] { return static_cast<int>(Body::Bodies().size()); });
  // Read-only, and empty until the player's first entry has moved a plane.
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
        // Copies just the y of each vertex in mesh order, so height i belongs to vertex i.
        std::vector<float> out;
        for (const Vector3& v : w.meshVertices()) out.push_back(v.y);
        return out;
      });
  // Clock::Format writes to an out parameter, so the lambda turns that into a return value. Being
  // static, it needs no Clock object: a time of 3 gives "3.00" where the decimal mark is a point.
  s.BindClass<Clock>("Clock").Base<engine::Behaviour>().Static("Format", [](float t) {
    std::string out;
    Clock::Format(t, out);
    return out;
  });
  s.BindClass<World>("World").Base<engine::Behaviour>().Method("ChangeTime", &World::ChangeTime);
}

}  // namespace demos
