// Dolls through the resource manager's real pooled actor loaders on bundles
// packed by the bundle packer: creation (asynchronous and synchronous),
// re-creation, placement and model follow, custom control, layers and the
// render texture of a UIShowRt doll, release (also before the model
// arrived), death, and the actor lookups.
#include "characters/doll_control.h"

#include <gtest/gtest.h>

#include "camera/rt_camera_ctrl.h"
#include "doll_fixture.h"
#include "engine/animation/animation.h"
#include "engine/render/material.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"

namespace {

using characters::ActorCtrlBase;
using characters::AnimType;
using characters::DollControl;
using characters::DollTypeEnum;
using characters_test::Near;
using engine::GameObject;
using engine::LayerMask;
using engine::Vector3;

class DollControlTest : public characters_test::DollFixture {};

TEST_F(DollControlTest, AnAsynchronousDollGetsAPooledInitialisedActorThatFollowsIt) {
  DollControl* doll = Async("Monster_Bear", DollTypeEnum::Monster, false, 150);
  engine::Ref<DollControl> ref(doll);
  EXPECT_EQ(doll->ModelObj(), nullptr);
  EXPECT_EQ(doll->ActorCtrl(), nullptr);
  EXPECT_NE(doll->LoadRequestID(), 0);
  EXPECT_EQ(doll->DollObj(), doll->gameObject());
  EXPECT_EQ(doll->gameObject()->name(), "Doll_Monster_Bear");
  EXPECT_TRUE(Near(doll->transform()->localScale(), Vector3(1.5f)));
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  EXPECT_EQ(loaded_, 1);
  EXPECT_EQ(doll->LoadRequestID(), 0);
  GameObject* model = doll->ModelObj();
  ASSERT_NE(model, nullptr);
  // The model stands under the actor root, not under the doll.
  EXPECT_EQ(model->transform()->parent()->gameObject()->name(), "ActorRoot");
  auto* actor = dynamic_cast<battle::KyrelActorCtrl*>(doll->ActorCtrl());
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->gameObject(), model);
  EXPECT_EQ(actor->FormationID, 1);
  EXPECT_EQ(actor->ForceID, 1);
  ASSERT_NE(actor->AnimCtrl(), nullptr);
  EXPECT_EQ(actor->AnimCtrl()->ModelName(), "Bear");
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
  EXPECT_EQ(doll->AniCtrl(), model->GetComponent<engine::Animation>());
  EXPECT_EQ(Uses("Monster_Bear"), 1);
  // The scene doll keeps its layer; the model keeps the doll's scale and
  // follows the doll every frame.
  EXPECT_EQ(doll->gameObject()->layer(), 0);
  Frames(1);
  EXPECT_TRUE(Near(model->transform()->position(), Vector3(1, 0, 2)));
  EXPECT_TRUE(Near(model->transform()->localScale(), Vector3(1.5f)));
  EXPECT_TRUE(Near(model->transform()->localRotation(), engine::Euler(0, 90, 0)));
  doll->transform()->SetPosition(Vector3(5, 0, 5));
  Frames(1);
  EXPECT_TRUE(Near(model->transform()->position(), Vector3(5, 0, 5)));
  doll->IsUpdate = false;
  doll->transform()->SetPosition(Vector3(7, 0, 7));
  Frames(1);
  EXPECT_TRUE(Near(model->transform()->position(), Vector3(5, 0, 5)));
}

TEST_F(DollControlTest, ASynchronousDollLoadsAtOnceOnTheUILayerWithTheDollsScale) {
  // The bundle is loaded but the pool was not made: said, and made.
  bool got = false;
  assets::ResourceManager::LoadPrefabAsync("Monster_Bear", [&](const assets::AssetPtr& a) { got = a != nullptr; });
  ASSERT_TRUE(FramesUntil([&] { return got; }));
  DollControl* doll = DollControl::CreateDoll("Monster_Bear", 150, "Sync", nullptr, DollTypeEnum::Player, false,
                                              true, false);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[LoadPrefabSyncAndCreateActorCtrl]pool not exist:Monster_Bear"));
  log_.Clear();
  GameObject* model = doll->ModelObj();
  ASSERT_NE(model, nullptr);
  EXPECT_NE(doll->ActorCtrl(), nullptr);
  const int ui = LayerMask::NameToLayer("UI");
  EXPECT_EQ(doll->gameObject()->layer(), ui);
  EXPECT_EQ(model->layer(), ui);
  EXPECT_EQ(model->transform()->Find("Body")->gameObject()->layer(), ui);
  // The model takes the doll object's scale (1), not the model scale.
  EXPECT_TRUE(Near(model->transform()->localScale(), Vector3(1.0f)));
  // A synchronous doll of a type shown elsewhere is on "UI" too.
  DollControl* other = DollControl::CreateDoll("Monster_Bear", 100, "Sync2", nullptr, DollTypeEnum::Monster, false,
                                               false, false);
  EXPECT_EQ(other->gameObject()->layer(), ui);
  EXPECT_EQ(other->ModelObj()->layer(), 0);
  EXPECT_NE(other->ModelObj(), model);
  EXPECT_FALSE(log_.Contains("pool not exist"));
  // A template nobody loaded: no model, the doll stays empty.
  DollControl* none = DollControl::CreateDoll("Monster_Wolf", 100, "Sync3", nullptr, DollTypeEnum::Monster, false,
                                              false, false);
  EXPECT_EQ(none->ModelObj(), nullptr);
  EXPECT_EQ(none->ActorCtrl(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "CreateActor:kPool == null"));
}

TEST_F(DollControlTest, NothingLoadsWithoutAModelNameOrType) {
  for (auto [name, type] : {std::pair<std::string, DollTypeEnum>{"", DollTypeEnum::Monster},
                            std::pair<std::string, DollTypeEnum>{"Monster_Bear", DollTypeEnum::None}}) {
    DollControl* doll = Async(name, type);
    engine::Ref<DollControl> ref(doll);
    Frames(10);
    EXPECT_EQ(loaded_, 0);
    EXPECT_EQ(doll->ModelObj(), nullptr);
    EXPECT_EQ(doll->LoadRequestID(), 0);
    // Release without an actor ends the doll all the same.
    doll->Release();
    EXPECT_TRUE(doll->ReleasePending());
    Frames(1);
    EXPECT_FALSE(ref);
  }
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

TEST_F(DollControlTest, ReleaseBeforeTheModelArrivesNeverCallsBackAndLeavesNothingBehind) {
  DollControl* doll = Async("Monster_Bear");
  engine::Ref<DollControl> ref(doll);
  engine::Ref<GameObject> dollObj(doll->gameObject());
  doll->Release();
  EXPECT_EQ(doll->LoadRequestID(), 0);
  EXPECT_TRUE(doll->ReleasePending());
  // A reload asked for before the object goes brings no model back to it.
  int reloaded = 0;
  doll->TryReCreateDoll("Monster_Wolf", 100, [&](DollControl*) { ++reloaded; });
  Frames(10);  // past the time the bear's load took
  EXPECT_EQ(loaded_, 0);
  EXPECT_EQ(reloaded, 0);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(dollObj);
  // The closed load's use of the asset was dropped with it.
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
  for (const char* name : {"Monster_Bear", "Monster_Wolf"}) {
    core::GameObjectPool* pool = Pools().GetPool(name);
    EXPECT_TRUE(pool == nullptr || pool->GetActiveCount() == 0) << name;
  }
}

TEST_F(DollControlTest, ARecreationWhileLoadingReplacesThePendingLoad) {
  DollControl* doll = Async("Monster_Bear");
  int reloaded = 0;
  doll->TryReCreateDoll("Monster_Wolf", 100, [&](DollControl*) { ++reloaded; });
  ASSERT_TRUE(FramesUntil([&] { return reloaded > 0; }));
  Frames(5);
  EXPECT_EQ(loaded_, 0);  // the first load was closed
  EXPECT_EQ(reloaded, 1);
  EXPECT_EQ(doll->ModelObj()->name().rfind("Monster_Wolf", 0), 0u);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_EQ(Uses("Monster_Wolf"), 1);
}

// A model the bundles do not have comes as none: the doll's callback still
// runs, and the load's use of the asset goes with the doll, however often a
// screen asks for it again (one still held would keep the asset's count
// above what the later, real users of the asset give back).
TEST_F(DollControlTest, AModelThatNeverComesLeavesNoUseOfItsAssetBehind) {
  for (int opening = 0; opening < 3; ++opening) {
    const int before = loaded_;
    DollControl* doll = Async("Monster_Ghost");
    engine::Ref<DollControl> ref(doll);
    ASSERT_TRUE(FramesUntil([&] { return loaded_ > before; })) << opening;
    EXPECT_EQ(doll->ModelObj(), nullptr);
    EXPECT_FALSE(doll->IsLoadingModel());
    doll->Release();
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Uses("Monster_Ghost"), 0) << opening;
  }
  // A re-creation into a model that never comes drops its use too.
  DollControl* doll = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return doll->ModelObj() != nullptr; }));
  int reloaded = 0;
  doll->TryReCreateDoll("Monster_Ghost", 100, [&](DollControl*) { ++reloaded; });
  ASSERT_TRUE(FramesUntil([&] { return reloaded > 0; }));
  EXPECT_EQ(doll->ModelObj(), nullptr);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_EQ(Uses("Monster_Ghost"), 0);
  doll->Release();
  Frames(1);
  EXPECT_EQ(Uses("Monster_Ghost"), 0);
}

TEST_F(DollControlTest, AModelThatArrivesForADollThatWentIsGivenBack) {
  DollControl* doll = Async("Monster_Bear");
  doll->SetEnabled(false);  // its destruction hook will not release it
  engine::Object::Destroy(doll->gameObject());
  Frames(10);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  core::GameObjectPool* bears = Pools().GetPool("Monster_Bear");
  EXPECT_TRUE(bears == nullptr || bears->GetActiveCount() == 0);
}

// A doll whose component a script switched off still goes with its screen:
// the model, its asset use and a render-texture doll's camera and texture
// come back, and whoever keeps the doll hears it went, at every opening.
TEST_F(DollControlTest, ADisabledDollDestroyedWithItsScreenGivesBackWhatItHeld) {
  struct Row {
    const char* what;
    DollTypeEnum type;
    bool ui;
    bool rtCamera;
  };
  const Row rows[] = {
      {"scene doll", DollTypeEnum::Monster, false, false},
      {"UI doll", DollTypeEnum::UIShow, true, false},
      {"render-texture doll", DollTypeEnum::UIShowRt, true, true},
  };
  for (const Row& r : rows) {
    for (int opening = 0; opening < 3; ++opening) {
      SCOPED_TRACE(std::string(r.what) + ", opening " + std::to_string(opening));
      loaded_ = 0;
      GameObject* panel = GameObject::Create("Panel", true);
      auto* image = GameObject::Create("ModelImage", true)->AddComponent<engine::RawImage>();
      image->transform()->SetParent(panel->transform(), false);
      DollControl* doll = DollControl::CreateDollAsync(
          "Monster_Bear", 100, "Doll", panel->transform(), Vector3(0), Vector3(0), r.type, false, r.ui, false,
          [this](DollControl*) { ++loaded_; }, r.rtCamera, 256, 128);
      int released = 0;
      doll->SetOnReleased([&released] { ++released; });
      if (r.rtCamera) doll->SetImageRT(image, true);
      ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
      ASSERT_NE(doll->ModelObj(), nullptr);
      engine::Ref<GameObject> model(doll->ModelObj());
      Frames(1);
      if (r.rtCamera) {
        ASSERT_NE(doll->RenderTexture(), nullptr);
        EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 1u);
      }
      doll->SetEnabled(false);
      engine::Object::Destroy(panel);
      Frames(2);
      EXPECT_EQ(released, 1);
      EXPECT_EQ(Uses("Monster_Bear"), 0);
      core::GameObjectPool* pool = Pools().GetPool("Monster_Bear");
      EXPECT_TRUE(pool == nullptr || pool->GetActiveCount() == 0);
      EXPECT_TRUE(!model || !model->activeInHierarchy());
      EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
    }
  }
}

// A model whose pool is at hand is taken inside the loader's call but
// handed over only in a later frame; until then the doll is loading, and
// whatever ends the load gives that model and its asset use back.
TEST_F(DollControlTest, AModelAtHandWaitsForALaterFrameAndGoesBackWhenTheLoadEnds) {
  Preload("Monster_Bear");
  core::GameObjectPool* pool = Pools().GetPool("Monster_Bear");
  ASSERT_NE(pool, nullptr);
  struct Row {
    const char* what;
    void (*end)(DollControl*);  // none: the load is let finish
  };
  const Row rows[] = {
      {"finishes", nullptr},
      {"released", [](DollControl* d) { d->Release(); }},
      {"re-created empty", [](DollControl* d) { d->TryReCreateDoll("", 100, {}); }},
      {"destroyed while disabled",
       [](DollControl* d) {
         d->SetEnabled(false);
         engine::Object::Destroy(d->gameObject());
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    loaded_ = 0;
    DollControl* doll = Async("Monster_Bear");
    engine::Ref<DollControl> ref(doll);
    EXPECT_EQ(loaded_, 0);
    EXPECT_EQ(doll->ModelObj(), nullptr);
    EXPECT_NE(doll->LoadRequestID(), 0);
    EXPECT_TRUE(doll->IsLoadingModel());
    EXPECT_EQ(Uses("Monster_Bear"), 2);
    if (!r.end) {
      Frames(1);
      EXPECT_EQ(loaded_, 1);
      ASSERT_NE(doll->ModelObj(), nullptr);
      EXPECT_EQ(doll->LoadRequestID(), 0);
      EXPECT_EQ(pool->GetActiveCount(), 1);
      doll->Release();
    } else {
      r.end(doll);
      Frames(3);
      EXPECT_EQ(loaded_, 0);
      if (ref) {
        EXPECT_EQ(doll->ModelObj(), nullptr);
      }
    }
    Frames(1);
    EXPECT_EQ(pool->GetActiveCount(), 0);
    EXPECT_EQ(Uses("Monster_Bear"), 1);
    if (ref) ref->Release();
    Frames(1);
  }
  // A re-creation with a model at hand answers in a later frame too.
  DollControl* doll = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  int reloaded = 0;
  doll->TryReCreateDoll("Monster_Bear", 100, [&](DollControl*) { ++reloaded; });
  EXPECT_EQ(reloaded, 0);
  EXPECT_EQ(doll->ModelObj(), nullptr);
  Frames(1);
  EXPECT_EQ(reloaded, 1);
  EXPECT_NE(doll->ModelObj(), nullptr);
  EXPECT_EQ(Uses("Monster_Bear"), 2);
}

TEST_F(DollControlTest, ReleaseGivesTheModelAndItsAssetBackAndDestroysTheDollOnce) {
  DollControl* doll = Async("Monster_Bear", DollTypeEnum::Monster);
  engine::Ref<DollControl> ref(doll);
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  engine::Ref<GameObject> model(doll->ModelObj());
  core::GameObjectPool* pool = Pools().GetPool("Monster_Bear");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->GetActiveCount(), 1);
  doll->Release();
  EXPECT_EQ(doll->ModelObj(), nullptr);
  EXPECT_EQ(doll->ActorCtrl(), nullptr);
  EXPECT_TRUE(doll->ModelName.empty());
  EXPECT_EQ(doll->DollType, DollTypeEnum::None);
  // The last use of the asset: its pool cleared with the model.
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_FALSE(Pools().CheckPoolExist("Monster_Bear"));
  Frames(1);
  EXPECT_FALSE(ref);  // the destruction hook's second Release touched nothing
  EXPECT_FALSE(log_.Contains("Release error!"));
  EXPECT_FALSE(log_.Contains("not preload this assetbundle"));
}

TEST_F(DollControlTest, AModelGivenBackWhileAnotherDollUsesTheAssetGoesBackToItsPool) {
  DollControl* a = Async("Monster_Bear");
  DollControl* b = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ == 2; }));
  EXPECT_EQ(Uses("Monster_Bear"), 2);
  engine::Ref<GameObject> modelA(a->ModelObj());
  a->Release();
  core::GameObjectPool* pool = Pools().GetPool("Monster_Bear");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->GetActiveCount(), 1);
  EXPECT_EQ(pool->GetAvailableCount(), 1);
  ASSERT_TRUE(modelA);
  EXPECT_FALSE(modelA->activeSelf());
  EXPECT_EQ(Uses("Monster_Bear"), 1);
  // Re-creating takes the pooled model again.
  DollControl* c = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ == 3; }));
  EXPECT_EQ(c->ModelObj(), modelA.get());
  EXPECT_TRUE(b->ModelObj()->activeSelf());
}

TEST_F(DollControlTest, ReCreationSwapsTheModelAtTheDollsPlace) {
  DollControl* doll = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  doll->transform()->SetPosition(Vector3(3, 0, 4));
  engine::Ref<GameObject> bear(doll->ModelObj());
  int reloaded = 0;
  doll->TryReCreateDoll("Monster_Wolf", 80, [&](DollControl* d) {
    EXPECT_EQ(d, doll);
    ++reloaded;
  });
  EXPECT_EQ(doll->ModelObj(), nullptr);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  ASSERT_TRUE(FramesUntil([&] { return reloaded > 0; }));
  ASSERT_NE(doll->ModelObj(), nullptr);
  EXPECT_EQ(doll->ModelObj()->name().rfind("Monster_Wolf", 0), 0u);
  EXPECT_EQ(doll->ModelName, "Monster_Wolf");
  EXPECT_EQ(doll->ModelScale, 80);
  EXPECT_EQ(doll->DollType, DollTypeEnum::Monster);
  EXPECT_TRUE(Near(doll->ModelObj()->transform()->position(), Vector3(3, 0, 4)));
  // An empty name gives the model back and loads nothing.
  int again = 0;
  doll->TryReCreateDoll("", 100, [&](DollControl*) { ++again; });
  Frames(10);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(doll->ModelObj(), nullptr);
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
  EXPECT_FALSE(log_.Contains("not preload this assetbundle"));
}

TEST_F(DollControlTest, PlacementMovesTheModelAtOnceOrAtTheNextFrame) {
  struct Row {
    const char* what;
    void (*place)(DollControl&);
    Vector3 at;
    bool atOnce;
  };
  const Row rows[] = {
      {"SetPosRot", [](DollControl& d) { d.SetPosRot(Vector3(4, 0, 1), engine::Euler(0, 30, 0), false); },
       Vector3(4, 0, 1), true},
      {"SetPosRotScale",
       [](DollControl& d) { d.SetPosRotScale(Vector3(2, 1, 1), engine::Euler(0, 10, 0), Vector3(2.0f)); },
       Vector3(2, 1, 1), true},
      {"SetRot", [](DollControl& d) { d.SetRot(Vector3(0, 45, 0)); }, Vector3(1, 0, 2), true},
      {"SetBornPos", [](DollControl& d) { d.SetBornPos(Vector3(6, 0, 6), 180.0f); }, Vector3(6, 0, 6), false},
      {"SetPosOffset", [](DollControl& d) { d.SetPosOffset(Vector3(0, 0, 3)); }, Vector3(1, 0, 5), false},
  };
  DollControl* doll = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  engine::Transform* model = doll->ModelObj()->transform();
  for (const Row& r : rows) {
    doll->SetPosRotScale(Vector3(1, 0, 2), engine::Euler(0, 90, 0), Vector3(1.0f));
    model->SetPosition(Vector3(-9, 0, -9));
    r.place(*doll);
    EXPECT_TRUE(Near(doll->transform()->position(), r.at)) << r.what;
    EXPECT_EQ(Near(model->position(), r.at), r.atOnce) << r.what;
    Frames(1);
    EXPECT_TRUE(Near(model->position(), r.at)) << r.what;
    EXPECT_TRUE(Near(model->localRotation(), doll->transform()->localRotation())) << r.what;
    EXPECT_TRUE(Near(model->localScale(), doll->transform()->localScale())) << r.what;
    // Under custom control none of them moves the model.
    doll->IsCustomCtrlModel = true;
    model->SetPosition(Vector3(-9, 0, -9));
    r.place(*doll);
    Frames(1);
    EXPECT_TRUE(Near(model->position(), Vector3(-9, 0, -9))) << r.what;
    doll->IsCustomCtrlModel = false;
  }
  doll->SetBornPos(Vector3(0, 0, 0), 90.0f);
  EXPECT_TRUE(Near(doll->transform()->rotation(), engine::Euler(0, 90, 0)));
}

TEST_F(DollControlTest, CustomControlCopiesOnlyWhenAsked) {
  DollControl* doll = DollControl::CreateDollAsync("Monster_Bear", 100, "Walker", nullptr, Vector3(0), Vector3(0),
                                                   DollTypeEnum::Player, true, false, true,
                                                   [this](DollControl*) { ++loaded_; });
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  engine::Transform* model = doll->ModelObj()->transform();
  doll->SetCustomCtrlModel(true, false);
  model->SetPosition(Vector3(8, 0, 8));
  model->SetRotation(engine::Euler(0, 60, 0));
  Frames(1);
  EXPECT_TRUE(Near(doll->transform()->position(), Vector3(0)));
  doll->SetCustomCtrlModel(false, false);  // copies nothing
  EXPECT_TRUE(Near(doll->transform()->position(), Vector3(0)));
  doll->SetCustomCtrlModel(true, false);
  doll->SetCustomCtrlModel(false, true);  // the doll comes to the model
  EXPECT_TRUE(Near(doll->transform()->position(), Vector3(8, 0, 8)));
  EXPECT_TRUE(Near(doll->transform()->rotation(), engine::Euler(0, 60, 0)));
  doll->transform()->SetPosition(Vector3(1, 0, 1));
  doll->SetCustomCtrlModel(true, true);  // the model comes to the doll
  EXPECT_TRUE(Near(model->position(), Vector3(1, 0, 1)));
  EXPECT_TRUE(doll->IsCustomCtrlModel);
}

TEST_F(DollControlTest, AColliderComesOnlyWithANavigationAgent) {
  DollControl* bare = DollControl::CreateDollAsync("", 100, "Bare", nullptr, Vector3(0), Vector3(0),
                                                   DollTypeEnum::Npc, false, false, true, nullptr);
  EXPECT_EQ(bare->NavAgent(), nullptr);
  EXPECT_EQ(bare->GetComponent<engine::CapsuleCollider>(), nullptr);
  DollControl* walker = DollControl::CreateDollAsync("", 100, "Walker", nullptr, Vector3(0), Vector3(0),
                                                     DollTypeEnum::Npc, true, false, true, nullptr);
  engine::NavMeshAgent* agent = walker->NavAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_FLOAT_EQ(agent->radius, 0.1f);
  EXPECT_EQ(agent->obstacleAvoidanceType, engine::ObstacleAvoidanceType::NoObstacleAvoidance);
  auto* capsule = walker->GetComponent<engine::CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->radius(), 0.5f);
  EXPECT_FLOAT_EQ(capsule->height(), 1.7f);
  EXPECT_TRUE(Near(capsule->center(), Vector3(0, 0.85f, 0)));
  // Stopping the agent leaves it disabled; not stopping enables it again.
  walker->SetPosRot(Vector3(1, 0, 1), engine::kIdentity, true);
  EXPECT_FALSE(agent->enabled());
  walker->SetPosRot(Vector3(2, 0, 2), engine::kIdentity, false);
  EXPECT_TRUE(agent->enabled());
  EXPECT_TRUE(Near(walker->transform()->position(), Vector3(2, 0, 2)));
}

TEST_F(DollControlTest, ARenderTextureDollDrawsItsModelIntoItsImageUntilReleased) {
  // The settings the camera layer gives render textures.
  camera::RTCameraCtrl::texture_depth = 16;
  camera::RTCameraCtrl::antiAliasing = 4;
  camera::RTCameraCtrl::set_rt_texture_format(static_cast<int>(engine::RenderTextureFormat::ARGBHalf));
  GameObject* imageObj = GameObject::Create("ModelImage", true);
  auto* image = imageObj->AddComponent<engine::RawImage>();
  DollControl* doll = DollControl::CreateDollAsync("Monster_Bear", 100, "RtDoll", nullptr, Vector3(0), Vector3(0),
                                                   DollTypeEnum::UIShowRt, false, true, false,
                                                   [this](DollControl*) { ++loaded_; }, true, 256, 128);
  engine::Ref<DollControl> ref(doll);
  const std::int32_t owner = doll->OwnerId();
  ASSERT_EQ(camera::RTCameraCtrl::CameraCount(), 1u);
  GameObject* camObj = camera::RTCameraCtrl::GetRTCamreaObj(owner);
  engine::Ref<GameObject> camRef(camObj);
  // No parent given: the camera object is the parent.
  EXPECT_EQ(doll->transform()->parent(), camObj->transform());
  EXPECT_EQ(doll->gameObject()->layer(), LayerMask::NameToLayer("UIRT"));
  EXPECT_EQ(doll->TextureRTObj(), nullptr);
  doll->SetImageRT(image, true);
  EXPECT_EQ(doll->TextureRTObj(), imageObj);
  EXPECT_FALSE(imageObj->activeSelf());
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  engine::RenderTexture* rt = doll->RenderTexture();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->width(), 256);
  EXPECT_EQ(rt->height(), 128);
  EXPECT_EQ(rt->depth(), 16);
  EXPECT_EQ(rt->antiAliasing, 4);
  EXPECT_EQ(rt->format(), engine::RenderTextureFormat::ARGBHalf);
  EXPECT_TRUE(camObj->activeSelf());
  const int uirt = LayerMask::NameToLayer("UIRT");
  GameObject* model = doll->ModelObj();
  EXPECT_EQ(model->layer(), uirt);
  EXPECT_EQ(doll->CullingMask(), 1 << uirt);
  Frames(1);
  EXPECT_TRUE(imageObj->activeSelf());
  EXPECT_EQ(image->texture.value().get(), rt);
  ASSERT_TRUE(DollControl::SharedImageMaterial());
  // The image wears its own copy of the shared material, which keeps its mask.
  ASSERT_TRUE(image->material());
  EXPECT_NE(image->material(), DollControl::SharedImageMaterial());
  EXPECT_EQ(image->material()->shaderName(), DollControl::SharedImageMaterial()->shaderName());
  EXPECT_FLOAT_EQ(image->material()->GetFloat("_EnableMask"), 1.0f);
  EXPECT_FLOAT_EQ(DollControl::SharedImageMaterial()->GetFloat("_EnableMask"), 0.0f);
  auto* cam = camObj->GetComponent<engine::Camera>();
  EXPECT_EQ(cam->targetTexture().get(), rt);
  EXPECT_EQ(cam->cullingMask, 1 << uirt);
  // Release: the model back on "Character" with its shadow and hit box on,
  // the camera deleted, the texture gone from the image.
  engine::Ref<GameObject> modelRef(model);
  doll->Release();
  EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
  EXPECT_EQ(image->texture, nullptr);
  EXPECT_EQ(doll->RenderTexture(), nullptr);
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(camRef);
}

TEST_F(DollControlTest, AModelGoingBackFromTheUIGetsItsLayerShadowAndHitBoxBack) {
  // Released, or swapped for another model: either way the model goes back
  // to its pool, where the next doll of that model (a scene's) takes it.
  struct Row {
    const char* how;
    void (*giveBack)(DollControl*);
    bool dollGoes;  // the doll's object is destroyed with the model's return
  };
  const Row rows[] = {
      {"released", [](DollControl* d) { d->Release(); }, true},
      {"re-created", [](DollControl* d) { d->TryReCreateDoll("Monster_Wolf", 100, {}); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.how);
    loaded_ = 0;
    DollControl* a = Async("Monster_Bear", DollTypeEnum::UIShow, true);
    DollControl* b = Async("Monster_Bear", DollTypeEnum::UIShow, true);  // keeps the pool alive
    ASSERT_TRUE(FramesUntil([&] { return loaded_ == 2; }));
    GameObject* model = a->ModelObj();
    EXPECT_EQ(a->gameObject()->layer(), LayerMask::NameToLayer("UI"));
    EXPECT_EQ(model->layer(), LayerMask::NameToLayer("UI"));
    GameObject* shadow = model->transform()->Find("Shadow")->gameObject();
    GameObject* hit = model->transform()->Find("Hit")->gameObject();
    EXPECT_FALSE(shadow->activeSelf());
    EXPECT_FALSE(hit->activeSelf());
    r.giveBack(a);
    const int character = LayerMask::NameToLayer("Character");
    EXPECT_EQ(model->layer(), character);
    EXPECT_EQ(model->transform()->Find("Body")->gameObject()->layer(), character);
    EXPECT_TRUE(shadow->activeSelf());
    EXPECT_TRUE(hit->activeSelf());
    EXPECT_NE(b->ModelObj(), nullptr);
    // A scene doll of that model gets it back on the scene's layer.
    engine::Ref<GameObject> given(model);
    DollControl* scene = Async("Monster_Bear");
    ASSERT_TRUE(FramesUntil([&] { return scene->ModelObj() != nullptr; }));
    EXPECT_EQ(scene->ModelObj(), given.get());
    EXPECT_EQ(scene->ModelObj()->layer(), character);
    if (!r.dollGoes) a->Release();
    b->Release();
    scene->Release();
    Frames(2);
  }
}

TEST_F(DollControlTest, DeathLetsTheActorFinishThenDropsTheAssetUse) {
  DollControl* doll = Async("Monster_Bear");
  engine::Ref<DollControl> ref(doll);
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  auto* actor = dynamic_cast<battle::KyrelActorCtrl*>(doll->ActorCtrl());
  engine::Ref<battle::KyrelActorCtrl> actorRef(actor);
  GameObject* model = doll->ModelObj();
  doll->Die(false);
  EXPECT_EQ(doll->ModelObj(), nullptr);
  EXPECT_EQ(doll->ActorCtrl(), nullptr);
  Frames(1);
  EXPECT_FALSE(ref);
  // The actor plays its death and is still out of its pool.
  ASSERT_TRUE(actorRef);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::DIE));
  EXPECT_TRUE(model->activeSelf());
  EXPECT_EQ(Uses("Monster_Bear"), 1);
  // 2.5 s of death clip: back to its pool and the asset use dropped then.
  Frames(80);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_FALSE(log_.Contains("Release error!"));
}

// A UI doll's model that dies stays as the UI showed it while it dies, and
// goes back to its pool as a scene model when its death ends.
TEST_F(DollControlTest, AUIModelThatDiedGoesBackToItsPoolAsASceneModel) {
  DollControl* a = Async("Monster_Bear", DollTypeEnum::UIShow, true);
  DollControl* b = Async("Monster_Bear", DollTypeEnum::UIShow, true);  // keeps the pool alive
  ASSERT_TRUE(FramesUntil([&] { return loaded_ == 2; }));
  engine::Ref<GameObject> model(a->ModelObj());
  GameObject* shadow = model->transform()->Find("Shadow")->gameObject();
  GameObject* hit = model->transform()->Find("Hit")->gameObject();
  const int ui = LayerMask::NameToLayer("UI"), character = LayerMask::NameToLayer("Character");
  a->Die(false);
  Frames(10);
  EXPECT_EQ(model->layer(), ui);  // dying where it was shown
  Frames(80);                     // 2.5 s of death clip
  EXPECT_EQ(Uses("Monster_Bear"), 1);  // b's
  EXPECT_EQ(model->layer(), character);
  EXPECT_EQ(model->transform()->Find("Body")->gameObject()->layer(), character);
  EXPECT_TRUE(shadow->activeSelf());
  EXPECT_TRUE(hit->activeSelf());
  // A scene doll of that model gets it back on the scene's layer.
  DollControl* scene = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return scene->ModelObj() != nullptr; }));
  EXPECT_EQ(scene->ModelObj(), model.get());
  EXPECT_EQ(scene->ModelObj()->layer(), character);
  b->Release();
  scene->Release();
  Frames(2);
}

TEST_F(DollControlTest, AGoldBoxDeathPlaysTheBoxEffectAtTheModel) {
  models_["BCommon_Box_Gold"] = {{"name", "BCommon_Box_Gold"},
                                 {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", false}}}}};
  Pack();
  assets::AssetBundleModule::Initialize();  // the new manifest
  Preload("BCommon_Box_Gold");
  DollControl* doll = Async("Monster_Wolf");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ > 0; }));
  doll->transform()->SetPosition(Vector3(3, 0, 3));
  Frames(1);
  doll->Die(true);
  core::GameObjectPool* effects = Pools().GetPool("BCommon_Box_Gold");
  ASSERT_NE(effects, nullptr);
  ASSERT_EQ(effects->GetActiveCount(), 1);
  GameObject* effect = effects->GetAllObjects().front().get();
  EXPECT_TRUE(Near(effect->transform()->position(), Vector3(3, 0, 3)));
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->isPlaying());
  Frames(70);  // the effect lives 2 s
  EXPECT_EQ(effects->GetActiveCount(), 0);
}

TEST_F(DollControlTest, DeathWithoutActorOnlyEndsTheDoll) {
  DollControl* doll = Async("");
  engine::Ref<DollControl> ref(doll);
  doll->Die(false);
  Frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(DollControlTest, TheActorIsLookedUpOnTheModelWhenNoneIsHeld) {
  DollControl* a = Async("Monster_Bear");
  DollControl* b = Async("Monster_Bear");
  ASSERT_TRUE(FramesUntil([&] { return loaded_ == 2; }));
  GameObject* model = a->ModelObj();
  // Keeps a held actor; SetActorCtrl does not replace it.
  ActorCtrlBase* held = a->ActorCtrl();
  a->SetActorCtrl(b->ActorCtrl());
  EXPECT_EQ(a->ActorCtrl(), held);
  engine::Object::DestroyImmediate(held);
  EXPECT_EQ(a->ActorCtrl(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Can't find Component 'KyrelActorCtrl'"));
  auto* again = model->AddComponent<battle::KyrelActorCtrl>();
  EXPECT_EQ(a->ActorCtrl(), again);
  EXPECT_TRUE(log_.Contains("### m_ActorCtrl:" + std::to_string(again->GetInstanceID()) +
                            ",ModelObj:" + std::to_string(model->GetInstanceID())));
  a->SetModelActive(false);
  EXPECT_FALSE(model->activeSelf());
}

TEST_F(DollControlTest, TheSharedImageMaterialLoadsOnceOrSaysItIsMissing) {
  DollControl* first = Async("");
  std::shared_ptr<engine::Material> m = DollControl::SharedImageMaterial();
  ASSERT_TRUE(m);
  Async("");
  EXPECT_EQ(DollControl::SharedImageMaterial(), m);
  (void)first;
  engine::ResetWorld();
  engine::Application::SetDataPath(dir_.str("nothing"));
  engine::LogCapture log;
  Async("");
  EXPECT_FALSE(DollControl::SharedImageMaterial());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "!!!m_MatNoAlpha Error: m_MatNoAlpha not find!!!"));
}

}  // namespace
