// The town's scene work: its named objects, names to values, sounds of
// configured objects, script callbacks replaced and released, the hologram
// material, the ground marker, and the release of the whole scene.
#include "characters/shadow_projector.h"
#include "engine/render/material.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/objects/template.h"
#include "scenes/social/town_fixture.h"
#include "ui/interaction/bubble_info.h"

namespace town_test {
namespace {

using camera::HeadLookCameraConfigObj;

class TownScene : public TownFixture {};

TEST_F(TownScene, NamedObjectsAreFoundInTheirGroupFoldersAndMissingOnesReadFalse) {
  GameTownSceneControl* t = Town();
  Vector3 pos(9.0f);
  EXPECT_TRUE(t->GetSceneObjPos(1, pos));
  EXPECT_TRUE(Near(pos, {0, 0, -5}));
  EXPECT_FALSE(t->GetSceneObjPos(2, pos));  // PF_Start is not in this scene
  EXPECT_EQ(pos, Vector3(0.0f));
  engine::GameObject* obj = nullptr;
  EXPECT_TRUE(t->GetSceneObj(23, obj));
  EXPECT_EQ(obj->name(), "Npc_3");
  EXPECT_FALSE(t->GetSceneObj(22, obj));
  EXPECT_EQ(obj, nullptr);
  ui::BubbleInfo* info = nullptr;
  EXPECT_FALSE(t->GetSceneBubbleInfo(1, info));
  ASSERT_NE(t->HomeDoorObstacle(), nullptr);
  EXPECT_EQ(t->HomeDoorObstacle()->name(), "Door_Obstacle");
  t->SetHomeDoorObstacleState(false);
  EXPECT_FALSE(t->HomeDoorObstacle()->activeSelf());
}

TEST_F(TownScene, NamesTurnIntoValuesOnlyForTheirExactNames) {
  struct Row {
    const char* name;
    bool ok;
    int value;
  };
  for (const Row& r : {Row{"Other_BornPet", true, 28}, Row{"PF_Born", true, 1}, Row{"Npc_5", true, 25},
                       Row{"None", false, 0}, Row{"SceneFuncObj_Num", false, 0}, Row{"pf_born", false, 0},
                       Row{"", false, 0}}) {
    int v = -7;
    EXPECT_EQ(GameTownSceneControl::ChangeGameObjectNameToSceneObjEnum(r.name, v), r.ok) << r.name;
    EXPECT_EQ(v, r.value) << r.name;
  }
}

TEST_F(TownScene, EnablingTwiceListsEachSoundObjectOnce) {
  engine::GameObject* arena = objsRoot_->Find("PF_root/PF_Arena")->gameObject();
  arena->AddComponent<HeadLookCameraConfigObj>()->m_Config->m_AudioID = 12;
  objsRoot_->Find("PF_root/PF_Island")->gameObject()->AddComponent<HeadLookCameraConfigObj>();  // no sound
  GameTownSceneControl* t = Town();
  EXPECT_EQ(t->SoundConfigObjCount(), 1u);
  t->SetEnabled(false);
  t->SetEnabled(true);
  EXPECT_EQ(t->SoundConfigObjCount(), 1u);
  t->Release();
  EXPECT_EQ(t->SoundConfigObjCount(), 0u);
}

TEST_F(TownScene, ReplacedCallbacksAndTablesAreReleasedAndReleaseKeepsTheCurrentOnes) {
  GameTownSceneControl* t = Town();
  lua::State& s = Scripts();
  ASSERT_TRUE(Run("a = {}; b = {}; function f1() end function f2() end"));
  lua::LuaTable first = Global("a").AsTable();
  lua::LuaFunction sync = Global("f1").AsFunction();
  lua::LuaFunction click = Global("f1").AsFunction();
  t->SetClickObjCallbackLuaFunc(first, click, {}, {}, sync, Global("f1").AsFunction());
  // Script references held by the controller: collect the script's own
  // globals and see which references still keep the values alive.
  ASSERT_TRUE(Run("weak = setmetatable({}, {__mode = 'v'}); weak.a = a; a = nil; f1 = nil"));
  first = {};
  sync = {};
  click = {};
  ASSERT_TRUE(Run("collectgarbage(); collectgarbage(); alive1 = weak.a ~= nil"));
  EXPECT_TRUE(Global("alive1").AsBool());  // held by the controller
  t->SetClickObjCallbackLuaFunc(Global("b").AsTable(), Global("f2").AsFunction(), {}, {}, {}, {});
  ASSERT_TRUE(Run("collectgarbage(); collectgarbage(); alive2 = weak.a ~= nil"));
  EXPECT_FALSE(Global("alive2").AsBool());  // the old table went back
  (void)s;
  t->Release();
  EXPECT_TRUE(t->HasScriptCallbacks());  // Release keeps the current callbacks
}

TEST_F(TownScene, ReleaseEmptiesEveryTableAndShowsTheOwnPlayerAndTheBubbles) {
  GameTownSceneControl* t = Town();
  Own(7);
  Other(12, {4, 0, 4});
  t->CreatePet("cat", 100, 12, {4, 0, 4}, false);
  t->CreateNPC("smith", 100, 3, "Smith", 220);
  Settle();
  t->SetCanHideObjShowState(false, false, false);
  EXPECT_FALSE(ui::BubbleInfo::UICanvas3DObjShow());
  t->Release();
  EXPECT_EQ(t->PlayerCount(), 0u);
  EXPECT_EQ(t->PetCount(), 0u);
  EXPECT_EQ(t->NpcCount(), 0u);
  EXPECT_EQ(t->OwnMoveCtrl(), nullptr);
  EXPECT_TRUE(t->CanClick);
  EXPECT_TRUE(ui::BubbleInfo::UICanvas3DObjShow());
  EXPECT_TRUE(audio::AudioManager::CameraModuleMode);
  Frames(3);
  EXPECT_EQ(engine::GameObject::Find("OtherPlayer_12_doll"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("Npc_3_doll"), nullptr);
  // The scene stays usable.
  Own(8);
  EXPECT_NE(t->OwnMoveCtrl(), nullptr);
}

TEST_F(TownScene, HideableRootsFollowTheShowStateUnlessKept) {
  GameTownSceneControl* t = Town();
  engine::GameObject* tree = engine::GameObject::Create("Trees");
  t->m_CabHideSceneRoot = {engine::Ref<engine::GameObject>(tree)};
  t->SetCanHideObjShowState(false, true, false);
  EXPECT_TRUE(tree->activeSelf());
  t->SetCanHideObjShowState(false, false, true);
  EXPECT_FALSE(tree->activeSelf());
  EXPECT_TRUE(t->CanClick);
  t->SetCanHideObjShowState(true, false, true);
  EXPECT_TRUE(tree->activeSelf());
}

TEST_F(TownScene, HologramRemovalTakesTheLastTownMaterialEntryWhateverTheHologramIsCalled) {
  GameTownSceneControl* t = Town();
  t->hologramMat = std::make_shared<engine::Material>("Holo");
  engine::GameObject* model = engine::GameObject::Create("Model");
  engine::GameObject* body = engine::GameObject::Create("Hero_Body_01");
  body->transform()->SetParent(model->transform(), false);
  auto* r = body->AddComponent<engine::MeshRenderer>();
  auto a = std::make_shared<engine::Material>("A");
  auto town = std::make_shared<engine::Material>("MAT_Town_01");
  auto b = std::make_shared<engine::Material>("B");
  r->set_sharedMaterials({a, town, b});
  t->RemoveHologramMaterial(model);
  ASSERT_EQ(r->sharedMaterials().size(), 2u);
  EXPECT_EQ(r->sharedMaterials()[0], a);
  EXPECT_EQ(r->sharedMaterials()[1], b);
  t->AddHologramMaterial(model);
  t->AddHologramMaterial(model);
  EXPECT_EQ(r->sharedMaterials().size(), 4u);
  EXPECT_EQ(r->sharedMaterials()[3]->name(), "Holo");
  t->AddHologramMaterial(nullptr);
}

TEST_F(TownScene, TheGroundMarkerIsReplacedAndGoesBackToItsPool) {
  // The marker's template lives in a bundle of its name, preloaded as the
  // town's scripts do.
  bool loaded = false;
  assets::ResourceManager::LoadPrefabAsync(GameTownSceneControl::kGroundEffectName,
                                           [&](const assets::AssetPtr& a) { loaded = a != nullptr; });
  ASSERT_TRUE(FramesUntil([&] { return loaded; }, 30));
  GameTownSceneControl* t = Town();
  t->CreateGroundEffect({3, 0, 3});
  core::PoolCtrl* first = t->GroundEffect();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Near(first->transform()->position(), {3, 0, 3}));
  engine::GameObject* obj = first->gameObject();
  // The first marker went back to its pool and came out again at the new place.
  t->CreateGroundEffect({4, 0, 4});
  EXPECT_EQ(t->GroundEffect()->gameObject(), obj);
  EXPECT_TRUE(Near(obj->transform()->position(), {4, 0, 4}));
  t->DeleteGroundEffect();
  EXPECT_EQ(t->GroundEffect(), nullptr);
  EXPECT_FALSE(obj->activeSelf());  // back in its pool
  t->DeleteGroundEffect();
}

// The models the scene's projector casts the shadows of, by template name,
// in the order they were registered; "?" marks one whose "Shadow" child was
// not taken over by the projector, "<gone>" one whose object has gone.
std::vector<std::string> Casters(const characters::ShadowProjector& projector) {
  std::vector<std::string> out;
  for (engine::GameObject* model : projector.casterObjects()) {
    if (!model) {
      out.push_back("<gone>");
      continue;
    }
    bool hidden = false;
    for (const auto& s : projector.hiddenShadowChildren())
      hidden = hidden || (s && s->parent() == model->transform() && !s->gameObject()->activeSelf());
    out.push_back(model->name().substr(0, model->name().find('(')) + (hidden ? "" : "?"));
  }
  return out;
}

TEST_F(TownScene, ShadowCastersAreTheOwnPlayerAndTheOwnPetWhenTheyCastShadows) {
  // The scene's projected shadows.
  engine::GameObject* shadows = engine::GameObject::Create(characters::ShadowProjector::kObjectName);
  shadows->AddComponent<engine::Projector>();
  const auto* projector = shadows->AddComponent<characters::ShadowProjector>();
  GameTownSceneControl* t = Town();
  t->CreateOwnPlayer("hero", 100, 7, "Me", {0, 0, 0}, false, true, 180);
  t->CreatePet("cat", 100, 7, {0, 0, 0}, true);
  Other(12, {4, 0, 4});
  t->CreatePet("cat", 100, 12, {4, 0, 4}, true);
  Settle();
  EXPECT_TRUE(Casters(*projector).empty());
  t->ResetModelShadowCaster();
  EXPECT_EQ(Casters(*projector), (std::vector<std::string>{"hero", "cat"}));
  // Without shadows the own player's registration goes and only the pet's
  // comes back; the scene's release removes every one.
  t->CreateOwnPlayer("hero", 100, 7, "Me", {0, 0, 0}, true, false, 180);
  t->ResetModelShadowCaster();
  EXPECT_EQ(Casters(*projector), (std::vector<std::string>{"cat"}));
  t->Release();
  EXPECT_TRUE(Casters(*projector).empty());
  EXPECT_TRUE(projector->hiddenShadowChildren().empty());
}

TEST_F(TownScene, InstanceIsTheLiveControllerAndAbsentOnceDestroyed) {
  GameTownSceneControl* t = Town();
  EXPECT_EQ(GameTownSceneControl::GetInst(), t);
  engine::Object::DestroyImmediate(t->gameObject());
  EXPECT_EQ(GameTownSceneControl::GetInst(), nullptr);
}

}  // namespace
}  // namespace town_test

namespace town_test {
namespace {

// The scene asset carries the controller with its settings and its roots as
// paths below its object.
TEST_F(TownScene, ATemplateCarriesTheControllerWithItsSettingsAndRoots) {
  nlohmann::json tpl = {
      {"name", "TownFromAsset"},
      {"active", false},
      {"components",
       {{{"type", "GameTownSceneControl"},
         {"PlayerMoveSpeed", 5.5},
         {"IsCanJoyStickUntilAutoGoto", false},
         {"m_OwnHeroRoot", "Heroes/Own"},
         {"m_SceneObjsRoot", "Objs"}}}},
      {"children",
       {{{"name", "Heroes"}, {"children", {{{"name", "Own"}}}}},
        {{"name", "Objs"},
         {"children", {{{"name", "PF_root"}, {"children", {{{"name", "PF_Born"}, {"position", {1, 0, 2}}}}}}}}}}}};
  auto parsed = engine::Template::Parse(tpl.dump());
  ASSERT_TRUE(parsed);
  engine::GameObject* go = engine::Object::Instantiate(*parsed);
  go->SetActive(true);
  auto* t = go->GetComponent<GameTownSceneControl>();
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->PlayerMoveSpeed, 5.5f);
  EXPECT_FALSE(t->IsCanJoyStickUntilAutoGoto);
  Vector3 pos;
  EXPECT_TRUE(t->GetSceneObjPos(1, pos));
  EXPECT_TRUE(Near(pos, {1, 0, 2}));
  t->CreateOwnPlayer("hero", 100, 7, "Me", {0, 0, 0}, false, false, 180);
  EXPECT_EQ(t->OwnMoveCtrl()->transform()->parent()->gameObject()->name(), "Own");
}

}  // namespace
}  // namespace town_test
