// The character models on the booted client: the shipped data and the
// bundles this build packed from it, every layer wired. A script makes a
// doll of a shipped model; the resource manager's actor loader gives its
// clone the battle layer's actor, which names the clips and plays the idle.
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

}  // namespace
