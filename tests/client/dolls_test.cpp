// The character models on the booted client: the shipped data and the
// bundles this build packed from it, every layer wired. A script makes a
// doll of a shipped model; the resource manager's actor loader gives its
// clone the battle layer's actor, which names the clips and plays the idle.
// An actor a script destroyed is not handed out again by its pool.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "battle/kyrel_actor_ctrl.h"
#include "camera/rt_camera_ctrl.h"
#include "characters/doll_control.h"
#include "characters/show_ui_model.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"
#include "ui/root/ui_manager.h"
#include "engine/ui/graphics.h"
#include "script/lua_manager.h"

namespace {

using ClientDolls = client_test::BootedClient;

void StepFrames(int n) {
  for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
}

// The lights of that name the renderer lit the latest frame with, on one of
// the layers of `layers` (any layer when 0).
int LitBy(std::string_view name, int layers = 0) {
  int n = 0;
  for (const auto& l : engine::RenderLog::lights())
    n += l.lightName == name && (layers == 0 || (l.cullingMask & layers) != 0) ? 1 : 0;
  return n;
}

TEST_F(ClientDolls, AScriptDollOfAShippedModelGetsItsActorThroughTheWiredLoader) {
  engine::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    heroLoaded = nil
    DollControl.CreateDollAsync("Hero", 100, "HeroDoll", nil, Vector3.New(0, 0, 0), Vector3.New(0, 0, 0),
      DollTypeEnum.UIShowRt, false, true, false, function(d) heroLoaded = d end, true, 320, 240)
  )", "test"));
  for (int i = 0; i < 60 && s->GetGlobal("heroLoaded").IsNil(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_FALSE(s->GetGlobal("heroLoaded").IsNil());
  auto* doll = engine::GameObject::Find("HeroDoll")->GetComponent<characters::DollControl>();
  ASSERT_NE(doll, nullptr);
  auto* actor = dynamic_cast<battle::KyrelActorCtrl*>(doll->ActorCtrl());
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(actor->AnimCtrl(), nullptr);
  EXPECT_EQ(actor->AnimCtrl()->ModelName(), "Hero");
  EXPECT_TRUE(actor->IsPlayingAnim(characters::AnimType::IDLE));
  // The render-texture camera of the camera layer draws the doll's texture.
  engine::Camera* cam = camera::RTCameraCtrl::GetRTCamrea(doll->OwnerId());
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(doll->RenderTexture(), nullptr);
  auto* image = engine::GameObject::Create("HeroImage", true)->AddComponent<engine::RawImage>();
  doll->SetImageRT(image, true);
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(image->texture.value().get(), doll->RenderTexture());
  EXPECT_EQ(cam->targetTexture().get(), doll->RenderTexture());
  EXPECT_EQ(doll->RenderTexture()->width(), 320);
  // The shipped image material, loaded once; each image wears its own copy.
  ASSERT_NE(characters::DollControl::SharedImageMaterial(), nullptr);
  ASSERT_NE(image->material(), nullptr);
  EXPECT_EQ(image->material()->shaderName(), characters::DollControl::SharedImageMaterial()->shaderName());
  EXPECT_FALSE(log.Contains("m_MatNoAlpha"));
  ASSERT_TRUE(s->DoString("heroLoaded:Release()", "test"));
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(engine::GameObject::Find("HeroDoll"), nullptr);
}

// A script that gives a shipped model's actor back to its pool and destroys
// its object in the same frame, in either order, and then asks for an actor
// of the model again: the destroyed object goes at the end of the frame, so
// the new actor is another clone, there the frame after. The pool took the
// destroyed clone back and handed it out again, and the new actor was gone
// a frame later.
TEST_F(ClientDolls, AnActorAScriptDestroyedIsNotHandedOutAgainByItsPool) {
  const struct {
    const char* what;
    const char* takeBack;  // the script's change, `first` the actor out
  } rows[] = {
      {"given back, then destroyed", "local go = first.gameObject first:Release() GameObject.Destroy(go)"},
      {"destroyed, then given back", "local go = first.gameObject GameObject.Destroy(go) first:Release()"},
  };
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(s->DoString(R"(
      rm = ClientFramework.LuaHelper.GetResManager()
      function Spawn() return rm:LoadPrefabSyncAndCreateActorCtrl(1, 1, 0, 0, 0, 0, 1, "Hero", 100) end
      pooled = false
      rm:LoadPrefabAsyncAndCreatePool("Hero", function(p) pooled = p ~= nil end, GameBase.PoolRootType.ACTOR, false)
    )", "test"));
    for (int i = 0; i < 120 && !s->GetGlobal("pooled").AsBool(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    ASSERT_TRUE(s->GetGlobal("pooled").AsBool()) << "the model's pool";
    ASSERT_TRUE(s->DoString("first = Spawn()", "test"));
    ASSERT_FALSE(s->GetGlobal("first").IsNil());
    for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    ASSERT_TRUE(s->DoString(std::string(r.takeBack) + " second = Spawn()", "test"));
    ASSERT_FALSE(s->GetGlobal("second").IsNil());
    for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    ASSERT_TRUE(s->DoString("kept = not IsNull(second) and not IsNull(second.gameObject) and second.gameObject.activeSelf",
                            "test"));
    EXPECT_TRUE(s->GetGlobal("kept").AsBool()) << "the new actor is there a frame later";
    ASSERT_TRUE(s->DoString("if not IsNull(second) then second:Release() end first, second = nil, nil", "test"));
    engine::Engine::Get().Step(1.0f / 60.0f);
  }
}

// A screen whose cleanup did away with the light of its side's
// render-texture models (the light itself, or the root it stands under with
// the cameras) while a model showed by it, and then showed one more model of
// that side: the new model is drawn lit by a light made again, which both
// models hold, so that it stays while either shows and goes with the last,
// whichever goes first.
TEST_F(ClientDolls, ARenderTextureModelsLightDoneAwayWithIsMadeAgainForTheNextModel) {
  const struct {
    const char* what;
    const char* takeAway;  // the screen's cleanup
    bool newestFirst;      // which model the screen removes first
    bool sameCall;         // the next model shown in the cleanup's own call
  } rows[] = {
      {"light destroyed, the newest removed first", "GameObject.Destroy(GameObject.Find('UIModelRTLight'))", true,
       false},
      {"light destroyed, the oldest removed first", "GameObject.Destroy(GameObject.Find('UIModelRTLight'))", false,
       false},
      {"its root destroyed", "GameObject.Destroy(GameObject.Find('UIModelRTLight').transform.parent.gameObject)",
       true, false},
      {"light destroyed, the next shown at once", "GameObject.Destroy(GameObject.Find('UIModelRTLight'))", false,
       true},
  };
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  const int uirt = engine::LayerMask::GetMask({"UIRT"});
  auto litBy = [uirt] { return LitBy("UIModelRTLight", uirt); };
  auto liveLights = [] {
    int n = 0;
    for (engine::Light* l : engine::GameObject::FindObjectsOfType<engine::Light>(true))
      n += l->gameObject()->name() == "UIModelRTLight" ? 1 : 0;
    return n;
  };
  auto record = [] {
    const auto& lights = characters::ShowUIModel::GetInst()->m_LightDic();
    auto it = lights.find(101);
    return it == lights.end() ? nullptr : &it->second;
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    engine::GameObject* panel = engine::GameObject::Create("Panel_Pets", true);
    panel->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
    for (const char* name : {"Img_A", "Img_B"}) {
      engine::GameObject* go = engine::GameObject::Create(name, true);
      go->transform()->SetParent(panel->transform(), false);
      go->AddComponent<engine::RawImage>();
    }
    ASSERT_TRUE(s->DoString(R"(
      function ShowPet(img)
        return ShowUIModel.GetInst():CreateUIModelRT(1, "Hero", true, 100, Vector3.New(0, 0, 5), Vector3.New(0, 180, 0),
          GameObject.Find("Panel_Pets").transform, 128, 128, GameObject.Find(img):GetComponent("RawImage"), true, nil)
      end
      function Shows(id) return ShowUIModel.GetInst():GetModelObj(id) ~= nil end
      A = ShowPet("Img_A")
    )", "test"));
    const int a = static_cast<int>(s->GetGlobal("A").AsNumber());
    for (int i = 0; i < 120 && !characters::ShowUIModel::GetInst()->Doll(a); ++i) StepFrames(1);
    ASSERT_TRUE(characters::ShowUIModel::GetInst()->Doll(a));
    StepFrames(1);
    EXPECT_EQ(litBy(), 1);
    if (r.sameCall) {
      ASSERT_TRUE(s->DoString(std::string(r.takeAway) + " B = ShowPet('Img_B')", "test"));
    } else {
      ASSERT_TRUE(s->DoString(r.takeAway, "test"));
      StepFrames(2);
      EXPECT_EQ(litBy(), 0);
      ASSERT_TRUE(s->DoString("B = ShowPet('Img_B')", "test"));
    }
    const int b = static_cast<int>(s->GetGlobal("B").AsNumber());
    for (int i = 0; i < 120 && !characters::ShowUIModel::GetInst()->Doll(b); ++i) StepFrames(1);
    ASSERT_TRUE(characters::ShowUIModel::GetInst()->Doll(b));
    StepFrames(1);
    // The new model's camera draws it lit by the side's light.
    EXPECT_EQ(litBy(), 1);
    EXPECT_EQ(liveLights(), 1);
    ASSERT_TRUE(record());
    EXPECT_TRUE(record()->m_Light);
    EXPECT_EQ(record()->m_IDList, (std::vector<int>{a, b}));
    EXPECT_EQ(record()->m_UseCount, 2);
    int drawsOfB = 0;
    for (const auto& d : engine::RenderLog::draws())
      if (d.cameraName == "RTCamera" &&
          d.target.lock().get() == characters::ShowUIModel::GetInst()->Doll(b)->RenderTexture())
        ++drawsOfB;
    EXPECT_GE(drawsOfB, 1);
    // The screen's light settings reach the light made again.
    ASSERT_TRUE(s->DoString("ShowUIModel.GetInst():ModifyLight(101, 0.5, 0)", "test"));
    if (record() && record()->m_Light) {
      EXPECT_FLOAT_EQ(record()->m_Light->intensity, 0.5f);
    }

    const int first = r.newestFirst ? b : a, last = r.newestFirst ? a : b;
    ASSERT_TRUE(s->DoString("ShowUIModel.GetInst():RemoveModelDoll(" + std::to_string(first) + ")", "test"));
    StepFrames(2);
    EXPECT_EQ(litBy(), 1) << "the model still shown keeps the light";
    EXPECT_EQ(liveLights(), 1);
    ASSERT_TRUE(s->DoString("ShowUIModel.GetInst():RemoveModelDoll(" + std::to_string(last) + ")", "test"));
    StepFrames(2);
    EXPECT_EQ(litBy(), 0);
    EXPECT_EQ(liveLights(), 0);
    EXPECT_FALSE(record());
    EXPECT_TRUE(characters::ShowUIModel::GetInst()->m_DollDic().empty());
    engine::Object::Destroy(panel);
    StepFrames(1);
  }
}

// A screen whose cleanup destroyed its side's shared model light and showed
// the next model in the same call: the models are drawn lit by a light made
// again, which every model of the side holds, so that it stays while any of
// them shows and goes with the last.
TEST_F(ClientDolls, ASideLightDestroyedInTheCallThatShowsTheNextModelIsMadeAgain) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  auto litBy = [] { return LitBy("UILight_1"); };
  auto record = [] {
    const auto& lights = characters::ShowUIModel::GetInst()->m_LightDic();
    auto it = lights.find(1);
    return it == lights.end() ? nullptr : &it->second;
  };
  engine::GameObject* panel = engine::GameObject::Create("Panel_Bag", true);
  panel->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
  ASSERT_TRUE(s->DoString(R"(
    function ShowHero() return ShowUIModel.GetInst():CreateUIModel(1, "Hero", 100, 0, 0, GameObject.Find("Panel_Bag").transform) end
    A = ShowHero()
  )", "test"));
  StepFrames(3);
  EXPECT_EQ(litBy(), 1);
  ASSERT_TRUE(s->DoString("GameObject.Destroy(GameObject.Find('UILight_1')) B = ShowHero()", "test"));
  StepFrames(3);
  const int a = static_cast<int>(s->GetGlobal("A").AsNumber()), b = static_cast<int>(s->GetGlobal("B").AsNumber());
  EXPECT_EQ(litBy(), 1);
  ASSERT_TRUE(record());
  EXPECT_TRUE(record()->m_Light);
  EXPECT_EQ(record()->m_IDList, (std::vector<int>{a, b}));
  EXPECT_EQ(record()->m_UseCount, 2);
  ASSERT_TRUE(s->DoString("ShowUIModel.GetInst():RemoveModelDoll(B)", "test"));
  StepFrames(2);
  EXPECT_EQ(litBy(), 1) << "the model still shown keeps the light";
  ASSERT_TRUE(s->DoString("ShowUIModel.GetInst():RemoveModelDoll(A)", "test"));
  StepFrames(2);
  EXPECT_EQ(litBy(), 0);
  EXPECT_FALSE(record());
}

// A screen whose cleanup destroyed the root the render-texture cameras stand
// under (with its models and the side's light), and then showed a model
// again, a frame later or in the cleanup's own call: the model shows in its
// image as the first one did, lit and framed by a camera under a root made
// again, and the first model's image shows nothing. Shown in the cleanup's
// own call, the model had been put under the root going at the frame's end:
// it went with it before its model arrived, and the screen showed nothing.
TEST_F(ClientDolls, ARenderTextureModelShownAgainAfterItsRootWasDestroyedShowsLitAndFramed) {
  ZQ_REQUIRE_GPU();
  const struct {
    const char* what;
    bool sameCall;  // the model shown again in the cleanup's own call
  } rows[] = {
      {"the next shown a frame later", false},
      {"the next shown at once", true},
  };
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  const int uirt = engine::LayerMask::GetMask({"UIRT"});
  auto litBy = [uirt] { return LitBy("UIModelRTLight", uirt); };
  // What a model's texture shows: the pixels the model covers and their
  // mean colour.
  struct Picture {
    int covered = 0;
    double r = 0, g = 0, b = 0;
  };
  auto picture = [](const engine::RenderTexture* rt) {
    Picture p;
    if (!rt) return p;
    const engine::PixelSurface& px = engine::RenderTargets::Of(*rt);
    for (int y = 0; y < px.height(); ++y)
      for (int x = 0; x < px.width(); ++x) {
        const engine::Color32 c = px.GetPixel(x, y);
        if (c.a == 0) continue;
        ++p.covered;
        p.r += c.r;
        p.g += c.g;
        p.b += c.b;
      }
    if (p.covered) {
      p.r /= p.covered;
      p.g /= p.covered;
      p.b /= p.covered;
    }
    return p;
  };
  auto show = [] { return characters::ShowUIModel::GetInst(); };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    engine::GameObject* panel = engine::GameObject::Create("Panel_Pets", true);
    panel->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
    engine::RawImage* images[2] = {};
    int n = 0;
    for (const char* name : {"Img_A", "Img_B"}) {
      engine::GameObject* go = engine::GameObject::Create(name, true);
      go->transform()->SetParent(panel->transform(), false);
      images[n++] = go->AddComponent<engine::RawImage>();
    }
    ASSERT_TRUE(s->DoString(R"(
      function ShowPet(img)
        return ShowUIModel.GetInst():CreateUIModelRT(1, "Hero", true, 100, Vector3.New(0, -1, 5),
          Vector3.New(0, 180, 0), nil, 128, 128, GameObject.Find(img):GetComponent("RawImage"), false, nil)
      end
      A = ShowPet("Img_A")
    )", "test"));
    const int a = static_cast<int>(s->GetGlobal("A").AsNumber());
    for (int i = 0; i < 120 && !show()->Doll(a); ++i) StepFrames(1);
    ASSERT_TRUE(show()->Doll(a));
    StepFrames(2);
    ASSERT_EQ(images[0]->texture.value().get(), show()->Doll(a)->RenderTexture());
    // The first model as its screen showed it: the picture the next one is
    // held to.
    const Picture first = picture(show()->Doll(a)->RenderTexture());
    ASSERT_GT(first.covered, 100);
    ASSERT_EQ(litBy(), 1);

    const std::string takeAway = "GameObject.Destroy(GameObject.Find('RTCameraRoot'))";
    if (r.sameCall) {
      ASSERT_TRUE(s->DoString(takeAway + " B = ShowPet('Img_B')", "test"));
    } else {
      ASSERT_TRUE(s->DoString(takeAway, "test"));
      StepFrames(2);
      ASSERT_TRUE(s->DoString("B = ShowPet('Img_B')", "test"));
    }
    const int b = static_cast<int>(s->GetGlobal("B").AsNumber());
    for (int i = 0; i < 120 && !show()->Doll(b); ++i) StepFrames(1);
    StepFrames(2);
    EXPECT_FALSE(show()->Doll(a));
    EXPECT_EQ(images[0]->texture.value(), nullptr) << "the first model's image shows nothing";
    characters::DollControl* doll = show()->Doll(b);
    ASSERT_TRUE(doll) << "the model shown again arrived";
    ASSERT_NE(doll->RenderTexture(), nullptr);
    EXPECT_EQ(images[1]->texture.value().get(), doll->RenderTexture());
    EXPECT_TRUE(images[1]->gameObject()->activeSelf());
    EXPECT_EQ(litBy(), 1);
    const Picture again = picture(doll->RenderTexture());
    EXPECT_NEAR(again.covered, first.covered, first.covered / 10) << "framed as the first";
    EXPECT_NEAR(again.r, first.r, 12.0) << "lit as the first";
    EXPECT_NEAR(again.g, first.g, 12.0) << "lit as the first";
    EXPECT_NEAR(again.b, first.b, 12.0) << "lit as the first";
    // Its camera stands under the root made again, which stays.
    engine::Camera* cam = camera::RTCameraCtrl::GetRTCamrea(b);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->targetTexture().get(), doll->RenderTexture());
    EXPECT_EQ(cam->transform()->parent()->gameObject(), camera::RTCameraCtrl::RootObj());
    EXPECT_FALSE(camera::RTCameraCtrl::RootObj()->goingAway());

    ASSERT_TRUE(s->DoString("ShowUIModel.GetInst():RemoveModelDoll(B)", "test"));
    StepFrames(2);
    EXPECT_EQ(litBy(), 0);
    EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
    EXPECT_TRUE(show()->m_DollDic().empty());
    EXPECT_TRUE(show()->m_LightDic().empty());
    engine::Object::Destroy(panel);
    StepFrames(1);
  }
}

}  // namespace
