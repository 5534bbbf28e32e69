// Projected shadows on the booted client: the shipped data and the bundles
// this build packed, every layer wired. A scene object "ShadowProjector"
// (as scene data holds it) stands beside its light; a script makes a doll of
// the shipped Hero and registers its model as a caster; the frame's shadow
// camera draws the model's renderers into the shadow texture; the calls the
// social scenes' controllers make take every caster away and register the
// model again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/doll_control.h"
#include "characters/shadow_projector.h"
#include "characters/upper_layers.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "core/game_manager.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_context.h"
#include "engine/render/mesh.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/social/game_home_scene_control.h"
#include "scenes/social/game_town_scene_control.h"
#include "script/lua_manager.h"

namespace {

using ClientShadows = client_test::BootedClient;

// The renderers the latest frame's draw of the named camera drew, sorted;
// "none" when that camera did not draw.
std::vector<std::string> DrawnBy(const std::string& cameraName, std::string* target = nullptr) {
  int drawIndex = -1;
  const auto draws = engine::RenderLog::draws();
  for (std::size_t i = 0; i < draws.size(); ++i)
    if (draws[i].cameraName == cameraName) drawIndex = static_cast<int>(i);
  if (drawIndex < 0) return {"none"};
  if (target) *target = draws[static_cast<std::size_t>(drawIndex)].targetName;
  std::vector<std::string> drawn;
  for (const auto& r : engine::RenderLog::rendererDraws())
    if (r.draw == drawIndex) drawn.push_back(r.objectName);
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

TEST_F(ClientShadows, AShippedModelCastsThroughTheScriptsAndTheScenesCallsTakeItAway) {
  ASSERT_NO_FATAL_FAILURE(Boot());

  auto tpl = engine::Template::Parse(R"({"name": "Lights", "children": [
    {"name": "Parkour_light_Cha", "rotation": [60, 20, 0]},
    {"name": "ShadowProjector", "components": [
      {"type": "Projector", "orthographic": true, "material": "ShadowProjectorMat", "shader": "Shadow/Projector"},
      {"type": "ShadowProjector", "shadowReplaceShader": "Shadow/Replace", "boundsOffset": 0.2}]}]})");
  ASSERT_TRUE(tpl);
  engine::Object::Instantiate(*tpl);
  engine::Engine::Get().Step(1.0f / 60.0f);

  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    added = nil
    DollControl.CreateDollAsync("Hero", 100, "HeroDoll", nil, Vector3.New(3, 0, 1), Vector3.New(0, 0, 0),
      DollTypeEnum.Player, false, false, false, function(d)
        added = tostring(ShadowProjector.AddShadowCasterList(d.ModelObj, true, true))
      end, false, 0, 0)
  )", "test"));
  for (int i = 0; i < 60 && s->GetGlobal("added").IsNil(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_EQ(s->GetGlobal("added").AsString(), "true");
  auto* doll = engine::GameObject::Find("HeroDoll")->GetComponent<characters::DollControl>();
  ASSERT_NE(doll, nullptr);
  engine::GameObject* model = doll->ModelObj();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->layer(), 11);
  EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());

  engine::Engine::Get().Step(1.0f / 60.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  // The projector is looked up through the scene scheduler's find.
  ASSERT_NE(characters::GetUpperLayers().scenes, nullptr);
  EXPECT_EQ(p->gameObject(), scenes::SceneSchedulerNative::Find("ShadowProjector"));
  ASSERT_TRUE(p->shadowTexture());
  int drawIndex = -1;
  const auto draws = engine::RenderLog::draws();
  for (std::size_t i = 0; i < draws.size(); ++i)
    if (draws[i].cameraName == "ShadowProjector") drawIndex = static_cast<int>(i);
  ASSERT_GE(drawIndex, 0);
  EXPECT_EQ(draws[static_cast<std::size_t>(drawIndex)].targetName, p->shadowTexture()->name());
  std::vector<std::string> drawn;
  for (const auto& r : engine::RenderLog::rendererDraws())
    if (r.draw == drawIndex) drawn.push_back(r.objectName);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::string>{"Body", "Head"}));

  // The scenes' calls reach the same projector.
  characters::ShadowProjector::RemoveAllShadowCasterList();
  EXPECT_EQ(model->layer(), 8);
  EXPECT_TRUE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
  EXPECT_FALSE(p->shadowTexture());
  characters::ShadowProjector::AddShadowCasterList(model, true, true);
  EXPECT_EQ(model->layer(), 11);
  EXPECT_EQ(p->casterRenderers().size(), 2u);
}

// The lights, a receiving ground (layer 15), a patch on another layer at
// the model's feet and a camera looking down on them, with a doll of the
// shipped Hero at (3, 0, 1) whose model the scripts register as a caster;
// null (with a failure) when any of it is not there.
engine::GameObject* ProjectedHero() {
  auto tpl = engine::Template::Parse(R"({"name": "Lights", "children": [
    {"name": "Parkour_light_Cha", "rotation": [60, 20, 0]},
    {"name": "ShadowProjector", "components": [
      {"type": "Projector", "orthographic": true, "material": "ShadowProjectorMat", "shader": "Shadow/Projector"},
      {"type": "ShadowProjector", "shadowReplaceShader": "Shadow/Replace", "boundsOffset": 0.2}]},
    {"name": "Ground", "layer": 15, "scale": [3, 1, 3], "components": [
      {"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshRenderer", "material": "GroundMat", "shader": "Unlit/Color"}]},
    {"name": "Other", "layer": 12, "position": [3, 0.01, 1], "scale": [0.03, 1, 0.03], "components": [
      {"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshRenderer", "material": "OtherMat", "shader": "Unlit/Color"}]},
    {"name": "LookDown", "position": [3, 14, 1], "rotation": [90, 0, 0], "components": [
      {"type": "Camera", "depth": 50, "clearFlags": 2, "cullingMask": 36864, "backgroundColor": [0, 0, 1, 1]}]}]})");
  EXPECT_TRUE(tpl);
  if (!tpl) return nullptr;
  engine::Object::Instantiate(*tpl);
  engine::Engine::Get().Step(1.0f / 60.0f);

  lua::State* s = script::LuaManager::Find()->state();
  EXPECT_TRUE(s->DoString(R"(
    added = nil
    DollControl.CreateDollAsync("Hero", 100, "HeroDoll", nil, Vector3.New(3, 0, 1), Vector3.New(0, 0, 0),
      DollTypeEnum.Player, false, false, false, function(d)
        added = tostring(ShadowProjector.AddShadowCasterList(d.ModelObj, true, true))
      end, false, 0, 0)
  )", "test"));
  for (int i = 0; i < 60 && s->GetGlobal("added").IsNil(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(s->GetGlobal("added").AsString(), "true");
  engine::GameObject* doll = engine::GameObject::Find("HeroDoll");
  engine::GameObject* model = doll ? doll->GetComponent<characters::DollControl>()->ModelObj() : nullptr;
  EXPECT_NE(model, nullptr);
  return model;
}

// The colour the camera "LookDown" drew where it sees the world point.
engine::Color32 SeenFromAbove(const engine::Vector3& world) {
  engine::Camera* cam = engine::GameObject::Find("LookDown")->GetComponent<engine::Camera>();
  const engine::Vector3 at = cam->WorldToScreenPoint(world);
  return engine::RenderTargets::Screen().GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
}

// Where the light's ray through the point meets the ground (y = 0).
engine::Vector3 OnGround(const characters::ShadowProjector& p, const engine::Vector3& point) {
  const engine::Vector3 light = p.transform()->forward();
  return point + light * (-point.y / light.y);
}

// The projected shadow is the projector's own drawing: with the model
// registered (its "Shadow" quad hidden) the receiving ground under the
// model, where the light's ray through the body meets it, is darkened by the
// projector's shadow factor; ground the casters' shadow does not reach, and
// ground on another layer, keep their colour.
TEST_F(ClientShadows, TheProjectorDarkensTheReceivingGroundWhereTheCastersShadowFalls) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(engine::GpuContext::Start()) << engine::GpuContext::failure();
  engine::GameObject* model = ProjectedHero();
  ASSERT_NE(model, nullptr);
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->shadowTexture());
  EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());

  const auto pixel = SeenFromAbove;
  // Where the light's ray through the body's centre meets the ground.
  ASSERT_LT(p->transform()->forward().y, 0.0f);
  const engine::Vector3 onGround = OnGround(*p, model->transform()->Find("Body")->position());
  const int shaded = static_cast<int>(std::lround(255.0f * (1.0f - p->ShadowFactor())));
  const engine::Color32 under = pixel(onGround);
  EXPECT_NEAR(under.r, shaded, 3);
  EXPECT_NEAR(under.g, shaded, 3);
  EXPECT_NEAR(under.b, shaded, 3);
  // Ground the shadow does not reach stays white; the camera's own clear shows beyond the ground.
  EXPECT_EQ(pixel(onGround + engine::Vector3(0.0f, 0.0f, -3.5f)), (engine::Color32{255, 255, 255, 255}));
  // The other layer's patch at the model's feet receives nothing.
  EXPECT_EQ(pixel({3.0f, 0.01f, 1.0f}), (engine::Color32{255, 255, 255, 255}));
  // With every caster taken away, the projector has no texture and throws nothing.
  characters::ShadowProjector::RemoveAllShadowCasterList();
  model->transform()->Find("Shadow")->gameObject()->SetActive(false);
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(pixel(onGround), (engine::Color32{255, 255, 255, 255}));
}

// A caster whose mesh is taller than the unit cube throws its whole shadow:
// code hands the model's body a column three units tall (its box is the
// mesh's), and the ground is darkened along the light's rays through the
// column up to its top, and no further.
TEST_F(ClientShadows, ACastersShadowReachesAsFarAsItsMeshIsTall) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(engine::GpuContext::Start()) << engine::GpuContext::failure();
  engine::GameObject* model = ProjectedHero();
  ASSERT_NE(model, nullptr);
  engine::Transform* body = model->transform()->Find("Body");
  auto* filter = body->gameObject()->GetComponent<engine::MeshFilter>();
  ASSERT_TRUE(filter && filter->sharedMesh());
  // The body's cube stretched upwards from its base: -0.5 .. 2.5 in the
  // body's space, three times as tall as the cube it was.
  const engine::Mesh& cube = *filter->sharedMesh();
  std::vector<engine::Vector3> vs = cube.vertices();
  for (engine::Vector3& v : vs) v.y = (v.y + 0.5f) * 3.0f - 0.5f;
  auto column = std::make_shared<engine::Mesh>("Column");
  column->SetVertices(vs);
  column->SetNormals(cube.normals());
  column->SetTriangles(cube.triangles());
  filter->set_sharedMesh(column);
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->shadowTexture());
  ASSERT_LT(p->transform()->forward().y, 0.0f);

  // The column's axis in the world, from its base to its top.
  const engine::Vector3 base = body->TransformPoint({0.0f, -0.5f, 0.0f});
  const engine::Vector3 top = body->TransformPoint({0.0f, 2.5f, 0.0f});
  ASSERT_GT(top.y - base.y, 3.0f);
  const int shaded = static_cast<int>(std::lround(255.0f * (1.0f - p->ShadowFactor())));
  struct Row {
    float along;  // 0 the base .. 1 the top
    bool dark;
  };
  // Low on the body, above the head, near the top, and past the top by a
  // third of the column (beyond the projector's margin and its blur).
  const Row rows[] = {{0.25f, true}, {0.6f, true}, {0.9f, true}, {1.35f, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.along);
    const engine::Color32 seen = SeenFromAbove(OnGround(*p, base + (top - base) * row.along));
    if (row.dark) {
      EXPECT_NEAR(seen.r, shaded, 3);
      EXPECT_NEAR(seen.g, shaded, 3);
      EXPECT_NEAR(seen.b, shaded, 3);
    } else {
      EXPECT_EQ(seen, (engine::Color32{255, 255, 255, 255}));
    }
  }
}

// A model given back to its pool while the projector still lists it (the
// adventure level's pet replaced by another, a town player gone) casts
// nothing: the shadow camera is fitted again around the casters that are
// still shown, not stretched to where the pooled model was left.
TEST_F(ClientShadows, AModelGivenBackToItsPoolNoLongerStretchesTheShadowCamera) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  engine::GameObject* hero = ProjectedHero();
  ASSERT_NE(hero, nullptr);
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  const engine::Camera* cam = p->shadowCamera();
  ASSERT_NE(cam, nullptr);
  const engine::Vector3 heroAt = cam->transform()->position();
  const float heroSize = cam->orthographicSize;

  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    far = nil
    DollControl.CreateDollAsync("Hero", 100, "FarDoll", nil, Vector3.New(-30, 0, -25), Vector3.New(0, 0, 0),
      DollTypeEnum.Pet, false, false, false, function(d)
        far = d
        ShadowProjector.AddShadowCasterList(d.ModelObj, true, true)
      end, false, 0, 0)
  )", "test"));
  for (int i = 0; i < 60 && s->GetGlobal("far").IsNil(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_FALSE(s->GetGlobal("far").IsNil());
  for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  // Both cast: the camera takes in the far model too.
  EXPECT_GT(cam->orthographicSize, heroSize * 2.0f);

  ASSERT_TRUE(s->DoString("far:Release() far = nil", "test"));
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_NEAR(cam->orthographicSize, heroSize, 1e-3f);
  EXPECT_NEAR(glm::distance(cam->transform()->position(), heroAt), 0.0f, 1e-3f);
  EXPECT_NEAR(p->projector()->orthographicSize, heroSize, 1e-3f);
}

// The shipped town and home each hold their "ShadowProjector" beside the
// light it turns to: the scripts go to each scene through the scene flow and
// make the own player there with its shadow on (the town's scripts then ask
// for the casters again, the home registers its model as it loads); the
// scene's own projector is
// the instance, the model casts on the caster layer with its "Shadow" child
// hidden, and the frame's shadow camera draws the model into its texture.
TEST_F(ClientShadows, TheShippedTownAndHomeProjectTheOwnPlayersShadow) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  auto step = [](int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  };
  struct Row {
    const char* scene;
    const char* go;      // the scene flow's id of the scene
    const char* create;  // makes the own player there, its shadow on
    std::function<engine::GameObject*()> model;
    const char* cast;   // what the scripts call once the model is there
    const char* leave;  // what the scripts call before they leave the scene
  };
  const Row rows[] = {
      {"Scenes_Town", "SceneFlow.TOWN",
       "local t = GameTownSceneControl.GetInst(); local _, born = t:GetSceneObjPos(1); "
       "t:CreateOwnPlayer('Hero', 100, 1, 'Me', born, false, true, 180)",
       [] {
         scenes::GameTownSceneControl* t = scenes::GameTownSceneControl::GetInst();
         characters::DollControl* doll = t ? t->OwnPlayerDC() : nullptr;
         return doll ? doll->ModelObj() : nullptr;
       },
       "GameTownSceneControl.GetInst():ResetModelShadowCaster()", "GameTownSceneControl.GetInst():Release()"},
      {"Scenes_Home", "SceneFlow.HOME",
       "GameHomeSceneControl.GetInst():CreateHomePlayer('Hero', 100, 1, 'Me', Vector3.New(0, 0, 0))",
       [] {
         scenes::GameHomeSceneControl* h = scenes::GameHomeSceneControl::GetInst();
         scenes::PlayerMoveController* move = h ? h->MoveCtrl() : nullptr;
         characters::DollControl* doll = move ? move->PlayerDoll() : nullptr;
         return doll ? doll->ModelObj() : nullptr;
       },
       "", ""},  // the home registers its own player's model as it loads
  };
  const int casterLayer = engine::LayerMask::NameToLayer("ShadowCaster");
  ASSERT_GE(casterLayer, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scene);
    ASSERT_TRUE(s->DoString(std::string("inScene = false; SceneFlow.Goto(") + row.go +
                                ", function() inScene = true end)",
                            "test"));
    for (int i = 0; i < 900 && !s->GetGlobal("inScene").AsBool(); ++i) step(1);
    ASSERT_TRUE(s->GetGlobal("inScene").AsBool());
    ASSERT_TRUE(s->DoString(row.create, "test"));
    engine::GameObject* model = nullptr;
    for (int i = 0; i < 120 && !(model = row.model()); ++i) step(1);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(s->DoString(row.cast, "test"));
    step(2);

    ASSERT_TRUE(s->DoString("live = ShadowProjector.GetInstance(true) ~= nil", "test"));
    EXPECT_TRUE(s->GetGlobal("live").AsBool());
    characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
    ASSERT_NE(p, nullptr);
    // The active scene's own, beside its light.
    EXPECT_EQ(p->gameObject()->scene().name(), row.scene);
    ASSERT_NE(p->m_LightObject.get(), nullptr);
    EXPECT_EQ(p->m_LightObject->name(), "Parkour_light_Cha");
    EXPECT_EQ(model->layer(), casterLayer);
    EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
    ASSERT_TRUE(p->shadowTexture());
    std::string target;
    EXPECT_EQ(DrawnBy("ShadowProjector", &target), (std::vector<std::string>{"Body", "Head"}));
    EXPECT_EQ(target, p->shadowTexture()->name());
    ASSERT_TRUE(s->DoString(row.leave, "test"));
  }
}

}  // namespace

namespace {

// A caster a script has sent to no place (its doll put at a position of no
// number or at infinity, whichever it was registered before or after the
// others) casts nothing the camera could take in: the shadow camera and the
// projector stay fitted around the casters that stand somewhere, and take
// the lost one in again once it stands somewhere.
TEST_F(ClientShadows, ACasterWithoutAPlaceLeavesTheOthersShadowsFitted) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  engine::GameObject* hero = ProjectedHero();
  ASSERT_NE(hero, nullptr);
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  const engine::Camera* cam = p->shadowCamera();
  ASSERT_NE(cam, nullptr);
  const engine::Vector3 heroAt = cam->transform()->position();
  const float heroSize = cam->orthographicSize;
  const float heroAspect = cam->aspect();
  ASSERT_GT(heroSize, 0.0f);

  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    lost = nil
    DollControl.CreateDollAsync("Hero", 100, "LostDoll", nil, Vector3.New(-30, 0, -25), Vector3.New(0, 0, 0),
      DollTypeEnum.Pet, false, false, false, function(d) lost = d end, false, 0, 0)
  )", "test"));
  for (int i = 0; i < 60 && s->GetGlobal("lost").IsNil(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_FALSE(s->GetGlobal("lost").IsNil());

  struct Row {
    const char* where;  // the lost doll's position, as a script writes it
    bool listedFirst;   // registered before the hero
  };
  const Row rows[] = {
      {"Vector3.New(0/0, 0, 0)", false}, {"Vector3.New(0/0, 0, 0)", true},
      {"Vector3.New(1/0, 0, 0)", false}, {"Vector3.New(1/0, 0, 0)", true},
      {"Vector3.New(0, -1/0, 0)", false}, {"Vector3.New(0, -1/0, 0)", true},
      {"Vector3.New(3, 0, 0/0)", false}, {"Vector3.New(3, 0, 0/0)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.where) + (row.listedFirst ? ", listed first" : ", listed after"));
    ASSERT_TRUE(s->DoString(std::string("hero = GameObject.Find('HeroDoll'):GetComponent('DollControl').ModelObj\n"
                                        "lost.DollObj.transform.position = Vector3.New(-30, 0, -25)\n"
                                        "ShadowProjector.RemoveAllShadowCasterList()\n") +
                                (row.listedFirst ? "ShadowProjector.AddShadowCasterList(lost.ModelObj, true, true)\n"
                                                   "ShadowProjector.AddShadowCasterList(hero, true, true)\n"
                                                 : "ShadowProjector.AddShadowCasterList(hero, true, true)\n"
                                                   "ShadowProjector.AddShadowCasterList(lost.ModelObj, true, true)\n"),
                            "test"));
    for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    // Both stand somewhere: the camera takes in the far model too.
    EXPECT_GT(cam->orthographicSize, heroSize * 2.0f);

    ASSERT_TRUE(s->DoString(std::string("lost.DollObj.transform.position = ") + row.where, "test"));
    for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    EXPECT_NEAR(cam->orthographicSize, heroSize, 1e-3f);
    EXPECT_NEAR(cam->aspect(), heroAspect, 1e-3f);
    EXPECT_NEAR(glm::distance(cam->transform()->position(), heroAt), 0.0f, 1e-3f);
    EXPECT_NEAR(p->projector()->orthographicSize, heroSize, 1e-3f);
    EXPECT_NEAR(p->projector()->farClipPlane, cam->farClipPlane, 1e-6f);
    EXPECT_TRUE(std::isfinite(cam->farClipPlane) && cam->farClipPlane > 0.0f);

    // Back where it was, it casts and is taken in again.
    ASSERT_TRUE(s->DoString("lost.DollObj.transform.position = Vector3.New(-30, 0, -25)", "test"));
    for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    EXPECT_GT(cam->orthographicSize, heroSize * 2.0f);
  }
}

}  // namespace
