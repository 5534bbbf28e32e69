// The demo's town, home and guild hall as the client gets them: packed from data/ by the
// packing tool and switched to by the scene scheduler, each with the
// navigation mesh baked from its ground, the named objects and roots the
// town's controller looks up, and the character models with their clips.
#include <algorithm>
#include <filesystem>

#include "assets/bundle.h"
#include "engine/animation/animation.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "scenes/social/game_guild_scene_control.h"
#include "scenes/social/game_home_scene_control.h"
#include "scenes/social/home_guild_install.h"
#include "scheduler_fixture.h"

namespace scenes_test {
namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;

class TownDataTest : public SchedulerFixture {
 protected:
  void Enter(int id, const std::string& scene) {
    Declare(id, {scene});
    ASSERT_TRUE(Goto(id, scene));
    ASSERT_TRUE(StepUntil([this] { return Idle(); }));
    ASSERT_EQ(ActiveScene(), scene);
  }
  static Vector3 At(const std::string& path) {
    engine::GameObject* g = S::Find(path);
    return g ? g->transform()->position() : Vector3(1e6f);
  }
  static bool OnMesh(const Vector3& p, float reach = 0.5f) {
    NavMeshHit hit;
    return NavMesh::SamplePosition(p, hit, reach);
  }
};

TEST_F(TownDataTest, TheTownCarriesItsBakedGroundTheNamedObjectsAndTheCharacterRoots) {
  Enter(1, "Scenes_Town");
  ASSERT_TRUE(NavMesh::hasMesh());
  // The named objects, in their group folders under the scene-object root.
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"PF_root", {"PF_Born", "PF_Start", "PF_Home", "PF_Arena", "PF_RankList", "PF_BossDoor", "PF_Island", "PF_Statue",
                   "PF_EndlessCity", "PF_AirShip", "PF_SpecialAmuse", "PF_Institute", "PF_Businessman", "PF_AwakeWay"}},
      {"AF_root", {"AF_Arena", "AF_RankList", "AF_BossDoor", "AF_Island", "AF_EndlessCity", "AF_AirShip"}},
      {"Npc_root", {"Npc_1", "Npc_2", "Npc_3", "Npc_4", "Npc_5"}},
      {"Other_root", {"Other_Door", "Other_Born0", "Other_BornPet", "Other_StatueAnchor"}},
  };
  for (const auto& [folder, names] : groups)
    for (const auto& n : names) {
      SCOPED_TRACE(n);
      ASSERT_NE(S::Find("TownScene/SceneObjs/" + folder + "/" + n), nullptr);
      // Every place the town walks characters to stands on the ground.
      if (folder != "Other_root" || n != "Other_Door") {
        EXPECT_TRUE(OnMesh(At("TownScene/SceneObjs/" + folder + "/" + n)));
      }
    }
  EXPECT_NE(S::Find("TownScene/SceneObjs/Other_root/Other_Door/Town_Door/Door_Obstacle"), nullptr);
  EXPECT_NE(S::Find("TownScene/OwnHeroRoot"), nullptr);
  EXPECT_NE(S::Find("TownScene/OtherHeroRoot"), nullptr);
  EXPECT_NE(S::Find("Square/Fountain/Water"), nullptr);  // the town as it was stays

  // A walk from the birth place to the home goes round the fountain and the houses.
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(At("TownScene/SceneObjs/PF_root/PF_Born"), At("TownScene/SceneObjs/PF_root/PF_Home"), path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // Houses, stalls, trees and the fountain are cut out of the ground.
  for (const char* solid : {"Houses_North/House_00", "Houses_South/House_11", "Market/Stall_03", "Trees/Tree_05",
                            "Square/Fountain"})
    EXPECT_FALSE(OnMesh(At(solid), 0.3f)) << solid;
  Vector3 p;
  ASSERT_TRUE(NavMesh::RandomPoint(p));
  EXPECT_TRUE(OnMesh(p, 0.1f));
  // Taps land on the ground's collider.
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::Physics::Raycast(Vector3(5, 10, -10), Vector3(0, -1, 0), hit, 50.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "navigation"));
}

TEST_F(TownDataTest, TheMeshInUseIsTheActiveScenes) {
  scenes::InstallHomeAndGuild();
  Enter(1, "Scenes_Town");
  ASSERT_TRUE(OnMesh(At("TownScene/SceneObjs/PF_root/PF_Businessman")));
  Enter(2, "Scenes_Home");
  ASSERT_TRUE(NavMesh::hasMesh());
  EXPECT_FALSE(OnMesh(Vector3(24, 0, -3)));  // the town's ground is gone
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(At("SpawnPoints/Spawn_Player"), At("SpawnPoints/Spawn_Door"), path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_FALSE(OnMesh(At("Home/Furniture/Bed") + Vector3(0, 0.5f, 0), 0.3f));
  // The home's controller stands in the scene with its roots below it.
  scenes::GameHomeSceneControl* home = scenes::GameHomeSceneControl::GetInst();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->m_OwnHeroRoot.get(home), S::Find("HomeScene/OwnHeroRoot")->transform());
  EXPECT_EQ(home->m_SceneObjsRoot.get(home), S::Find("HomeScene/SceneObjs")->transform());
  // Back in the town (kept loaded, made active again): the town's mesh is back.
  ASSERT_TRUE(Goto(1, "back"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  ASSERT_EQ(ActiveScene(), "Scenes_Town");
  EXPECT_TRUE(OnMesh(Vector3(24, 0, -3)));
  EXPECT_FALSE(OnMesh(At("Houses_North/House_00"), 0.3f));
}

// The guild hall: its floor baked walkable between the spots its members
// wander to, the long table and the pillars kept off the mesh, and the
// controller with the members' root below it.
TEST_F(TownDataTest, TheGuildHallCarriesItsBakedFloorAndTheMembersRoot) {
  scenes::InstallHomeAndGuild();
  Enter(5, "Scenes_Guild");
  ASSERT_TRUE(NavMesh::hasMesh());
  const char* spots[] = {"Guild_Spot_01", "Guild_Spot_02", "Guild_Spot_03", "Guild_Spot_04"};
  for (const char* from : spots) {
    for (const char* to : spots) {
      SCOPED_TRACE(std::string(from) + " -> " + to);
      const std::string root = "GuildScene/SceneObjs/";
      ASSERT_TRUE(OnMesh(At(root + from)));
      NavMeshPath path;
      ASSERT_TRUE(NavMesh::CalculatePath(At(root + from), At(root + to), path));
      EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    }
  }
  // The floor at the feet of the table and of a pillar is carved away.
  for (const char* obstacle : {"Hall/Long_Table", "Hall/Pillar_Left", "Hall/Pillar_Right"}) {
    SCOPED_TRACE(obstacle);
    EXPECT_FALSE(OnMesh(At(obstacle) * Vector3(1, 0, 1), 0.3f));
  }
  EXPECT_TRUE(OnMesh(Vector3(0, 0, -2), 0.3f));  // the middle of the hall
  scenes::GameGuildSceneControl* guild = scenes::GameGuildSceneControl::GetInst();
  ASSERT_TRUE(guild);
  EXPECT_EQ(guild->m_OtherHeroRoot.get(guild), S::Find("GuildScene/OtherHeroRoot")->transform());
}

// The character models the demo's scenes show: one bundle each, named after
// the model, with the idle and walk clips named "Ani_" + model + suffix and
// a ground shadow child, on the character layer.
TEST(DemoModelsTest, EveryModelHasItsIdleAndWalkClipsAndAShadowChild) {
  test_support::TempDir out;
  assets::PackOptions o;
  o.outDir = out.str();
  o.bundleRoots = {std::string(ZQ_SOURCE_DIR) + "/data/bundles"};
  const assets::PackResult r = assets::PackBundles(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_EQ(r.bakedScenes,
            (std::vector<std::string>{"Scenes_Adventure", "Scenes_Guild", "Scenes_Home", "Scenes_Town"}));
  for (const std::string model : {"Hero", "Traveler", "Merchant"}) {
    SCOPED_TRACE(model);
    std::string bundle = model;
    std::transform(bundle.begin(), bundle.end(), bundle.begin(), [](unsigned char c) { return std::tolower(c); });
    auto b = assets::Bundle::LoadFromFile(out.str("Android/" + bundle));
    ASSERT_TRUE(b);
    auto tpl = std::dynamic_pointer_cast<engine::TemplateAsset>(b->LoadAsset(model, "template"));
    ASSERT_TRUE(tpl);
    engine::ResetWorld();
    engine::GameObject* go = engine::Object::Instantiate(tpl->get());
    ASSERT_TRUE(go);
    EXPECT_EQ(go->layer(), engine::LayerMask::NameToLayer("Character"));
    auto* anim = go->GetComponent<engine::Animation>();
    ASSERT_TRUE(anim);
    EXPECT_TRUE((*anim)["Ani_" + model + "_Idle_01"]);
    EXPECT_TRUE((*anim)["Ani_" + model + "_Run_01"]);
    EXPECT_NE(go->transform()->Find("Shadow"), nullptr);
    engine::ResetWorld();
  }
}

}  // namespace
}  // namespace scenes_test
