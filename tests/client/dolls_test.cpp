// The character models on the booted client: the shipped data and the
// bundles this build packed from it, every layer wired. A script makes a
// doll of a shipped model; the resource manager's actor loader gives its
// clone the battle layer's actor, which names the clips and plays the idle.
// An actor a script destroyed is not handed out again by its pool.
#include <gtest/gtest.h>

#include <string>

#include "battle/kyrel_actor_ctrl.h"
#include "camera/rt_camera_ctrl.h"
#include "characters/doll_control.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/ui/graphics.h"
#include "script/lua_manager.h"

namespace {

using ClientDolls = client_test::BootedClient;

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

}  // namespace
