// The camera module: the rig values and their conversions, the capture and
// composition each frame, the re-binding to a new main camera, hiding and
// showing, the black camera, the camera-animation token and the saved field
// of view; on the game manager that owns it, as the client runs it.
#include "camera/reset_camera_transform.h"
#include "camera/sub_camera.h"
#include "camera_fixture.h"
#include "core/timers/camera_timers.h"
#include "engine/physics/physics.h"

namespace camera_test {
namespace {

using engine::Vector3;
using engine::Quaternion;
using RigTest = CameraFixture;

TEST_F(RigTest, TheGameManagersModuleIsTheCameraLayersAndComposesEveryFrame) {
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  rig->transform()->SetLocalPosition({1, 2, 3});
  engine::Camera* cam = MakeMainCamera("Main Camera", rig->transform(), 40.0f);
  MakeGameManager();
  camera::CameraModule& m = Module();
  EXPECT_EQ(m.GetCamera(), cam);
  EXPECT_FLOAT_EQ(m.Fov(), 40.0f);
  m.SetFov(40.0f);
  m.SetFovOffset(5.0f);
  m.SetParentPosOffset({0, 0, -2});
  m.SetPos({4, 5, 6});
  Frames(1);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  EXPECT_TRUE(Near(rig->transform()->localPosition(), {1, 2, 1}));
  // The camera's local position is the world Pos in the parent's space as it
  // stood when Pos was written.
  EXPECT_TRUE(Near(cam->transform()->localPosition(), {3, 3, 3}));
  m.SaveFov();
  EXPECT_FLOAT_EQ(m.LoadFov(), 45.0f);
  // The offset replaces the one before; it does not add up frame by frame.
  m.SetParentPosOffset({0, 1, 0});
  Frames(2);
  EXPECT_TRUE(Near(rig->transform()->localPosition(), {1, 3, 3}));
}

TEST_F(RigTest, ACameraWithoutParentKeepsItsValuesAndHasNoParentPose) {
  engine::Camera* cam = MakeMainCamera();
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.SetPos({1, 2, 3});
  EXPECT_TRUE(Near(m.Pos(), {1, 2, 3}));
  m.SetRot(engine::Euler(10, 20, 0));
  EXPECT_TRUE(Near(m.Rot(), engine::Euler(10, 20, 0)));
  EXPECT_TRUE(Near(m.ParentPos(), {0, 0, 0}));
  m.SetParentPos({7, 7, 7});
  EXPECT_TRUE(Near(m.ParentPos(), {0, 0, 0}));
  m.SetParentRot(engine::Euler(0, 90, 0));
  EXPECT_TRUE(Near(m.ParentRot(), engine::kIdentity));
  m.OnLateUpdate();
  EXPECT_TRUE(Near(cam->transform()->position(), {1, 2, 3}));
  EXPECT_TRUE(Near(cam->transform()->rotation(), engine::Euler(10, 20, 0)));
}

TEST_F(RigTest, WorldValuesGoThroughTheParentAndTheGrandparentAsTheyStandAtTheCall) {
  engine::GameObject* gp = engine::GameObject::Create("Grand");
  gp->transform()->SetPosition({10, 0, 0});
  gp->transform()->SetRotation(engine::Euler(0, 90, 0));
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  parent->transform()->SetParent(gp->transform(), false);
  parent->transform()->SetLocalPosition({0, 1, 0});
  engine::Camera* cam = MakeMainCamera("Main Camera", parent->transform());
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it

  m.SetPos({3, 4, 5});
  EXPECT_TRUE(Near(m.Pos(), {3, 4, 5}));
  const Quaternion world = engine::Euler(30, 45, 0);
  m.SetRot(world);
  EXPECT_TRUE(Near(m.Rot(), world));
  // After the parent moves, the same stored value reads back moved with it.
  parent->transform()->SetLocalPosition({0, 3, 0});
  EXPECT_TRUE(Near(m.Pos(), {3, 6, 5}));

  // ParentPos is in the grandparent's space; ParentRot is applied as the local rotation.
  m.SetParentPos({10, 2, -4});
  EXPECT_TRUE(Near(m.ParentPos(), {10, 2, -4}));
  m.SetParentRot(engine::Euler(0, 30, 0));
  m.OnLateUpdate();
  EXPECT_TRUE(Near(parent->transform()->position(), {10, 2, -4}));
  EXPECT_TRUE(Near(parent->transform()->localRotation(), engine::Euler(0, 30, 0)));
  // ParentScale reaches the node at once.
  m.SetParentScale({2, 2, 2});
  EXPECT_TRUE(Near(parent->transform()->localScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(m.ParentScale(), {2, 2, 2}));
  (void)cam;
}

TEST_F(RigTest, AParentWithoutGrandparentTakesParentPosAsItsLocalPosition) {
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  MakeMainCamera("Main Camera", parent->transform());
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.SetParentPos({1, 2, 3});
  m.OnLateUpdate();
  EXPECT_TRUE(Near(parent->transform()->localPosition(), {1, 2, 3}));
  EXPECT_TRUE(Near(m.ParentPos(), {1, 2, 3}));
}

TEST_F(RigTest, ANewMainCameraIsBoundAfreshAndTheOldOneHandedBackAsItWasFound) {
  engine::GameObject* rigA = engine::GameObject::Create("RigA");
  rigA->transform()->SetLocalPosition({1, 0, 0});
  engine::Camera* a = MakeMainCamera("A", rigA->transform(), 50.0f);
  a->transform()->SetLocalPosition({0, 0, -5});
  a->cullingMask = 0x0F;
  a->gameObject()->AddComponent<camera::ResetCameraTransform>();
  MakeGameManager();
  camera::CameraModule& m = Module();
  m.SetFov(55.0f);
  m.SaveFov();
  m.SetPos({9, 9, 9});
  m.SetParentPos({2, 2, 2});
  m.SetFovOffset(3.0f);
  m.SetRotOffset(engine::Euler(0, 10, 0));
  m.ActiveCamera(false);
  Frames(1);
  EXPECT_EQ(a->cullingMask, 0);
  EXPECT_FALSE(Near(a->transform()->localPosition(), {0, 0, -5}));

  // B becomes the main camera (A loses its tag, as a scene switch would).
  a->gameObject()->SetTag("Untagged");
  engine::GameObject* rigB = engine::GameObject::Create("RigB");
  rigB->transform()->SetLocalPosition({0, 7, 0});
  engine::Camera* b = MakeMainCamera("B", rigB->transform(), 35.0f);
  b->transform()->SetLocalPosition({0, 1, -8});
  Frames(1);  // this frame re-binds and composes nothing
  EXPECT_EQ(m.GetCamera(), b);
  EXPECT_TRUE(Near(a->transform()->localPosition(), {0, 0, -5}));
  EXPECT_TRUE(Near(rigA->transform()->localPosition(), {1, 0, 0}));
  EXPECT_EQ(a->cullingMask, 0x0F);
  EXPECT_FLOAT_EQ(b->fieldOfView, 35.0f);
  EXPECT_FLOAT_EQ(m.Fov(), 35.0f);
  EXPECT_FLOAT_EQ(m.FovOffset(), 0.0f);
  EXPECT_TRUE(Near(m.RotOffset(), engine::kIdentity));
  EXPECT_TRUE(Near(m.ParentPosOffset(), {0, 0, 0}));
  EXPECT_TRUE(Near(m.Pos(), rigB->transform()->TransformPoint({0, 1, -8})));
  EXPECT_FLOAT_EQ(m.LoadFov(), 50.0f);  // saved from the camera before the switch, kept
  // The next frame composes B from its own pose.
  Frames(1);
  EXPECT_TRUE(Near(b->transform()->localPosition(), {0, 1, -8}));
  EXPECT_TRUE(Near(rigB->transform()->localPosition(), {0, 7, 0}));
}

TEST_F(RigTest, WithEnableOffTheParentStillFollowsButTheCameraAndTheListenerStay) {
  AudioRecord audio;
  camera::GetUpperLayers().audio = &audio;
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  engine::Camera* cam = MakeMainCamera("Main Camera", rig->transform(), 60.0f);
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.Enable = false;
  m.SetParentPos({0, 5, 0});
  m.SetParentPosOffset({1, 0, 0});
  m.SetPos({3, 3, 3});
  m.SetFov(20.0f);
  m.OnLateUpdate();
  EXPECT_TRUE(Near(rig->transform()->localPosition(), {1, 5, 0}));
  EXPECT_TRUE(Near(cam->transform()->localPosition(), {0, 0, 0}));
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
  EXPECT_TRUE(audio.listener.empty());
}

TEST_F(RigTest, TheListenerHearsFromWhereTheCameraStandsInTheWorld) {
  AudioRecord audio;
  camera::GetUpperLayers().audio = &audio;
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  rig->transform()->SetPosition({100, 0, 0});
  MakeMainCamera("Main Camera", rig->transform());
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.SetPos({103, 4, 5});  // (3, 4, 5) in the rig's space
  m.OnLateUpdate();
  ASSERT_EQ(audio.listener.size(), 1u);
  EXPECT_TRUE(Near(audio.listener[0], {103, 4, 5}));
}

TEST_F(RigTest, HidingKeepsTheFirstMaskAndShowingGivesItBack) {
  engine::LogCapture log;
  engine::Camera* cam = MakeMainCamera();
  cam->cullingMask = 0x55;
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.ActiveCamera(true);  // showing alone changes nothing
  EXPECT_EQ(cam->cullingMask, 0x55);
  m.ActiveCamera(false);
  EXPECT_EQ(cam->cullingMask, 0);
  m.ActiveCamera(true);
  EXPECT_EQ(cam->cullingMask, 0x55);
  // Hiding twice is reported, and a show still brings the scene back.
  m.ActiveCamera(false);
  m.ActiveCamera(false);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[ActiveCamera]MaskCache not zero"));
  EXPECT_EQ(cam->cullingMask, 0);
  m.ActiveCamera(true);
  EXPECT_EQ(cam->cullingMask, 0x55);
  // A camera that drew nothing before it was hidden draws nothing after.
  cam->cullingMask = 0;
  m.ActiveCamera(false);
  m.ActiveCamera(true);
  EXPECT_EQ(cam->cullingMask, 0);
}

TEST_F(RigTest, TheResetBeforeAReturnToLoginShowsAHiddenCamera) {
  engine::Camera* cam = MakeMainCamera();
  cam->cullingMask = 0x33;
  MakeGameManager();
  Module().ActiveCamera(false);
  EXPECT_TRUE(Module().IsHidden());
  // The game manager's teardown starts with the module's reset.
  gm_->StartRoutine(gm_->Reset());
  EXPECT_EQ(cam->cullingMask, 0x33);
  EXPECT_FALSE(Module().IsHidden());
  Module().ActiveCamera(true);
  EXPECT_EQ(cam->cullingMask, 0x33);
}

TEST_F(RigTest, TheCameraAnimationTokenRunsEachStopCallbackOnceWhenItsOwnershipEnds) {
  camera::CameraModule m;
  std::vector<std::string> calls;
  m.StartCameraAnim(7, [&] { calls.push_back("a@" + std::to_string(m.CameraAnimId())); });
  m.StartCameraAnim(9, [&] { calls.push_back("b"); });
  EXPECT_EQ(calls, (std::vector<std::string>{"a@7"}));  // before the token became 9
  EXPECT_EQ(m.CameraAnimId(), 9);
  m.StopCameraAnim(7);
  EXPECT_EQ(calls.size(), 1u);
  m.StopCameraAnim(9);
  EXPECT_EQ(calls, (std::vector<std::string>{"a@7", "b"}));
  EXPECT_EQ(m.CameraAnimId(), 0);
  m.StopCameraAnim(9);
  EXPECT_EQ(calls.size(), 2u);
  // A stop callback may start the next animation: the token is free by then.
  m.StartCameraAnim(3, [&] { m.StartCameraAnim(4, [&] { calls.push_back("d"); }); });
  m.StopCameraAnim(3);
  EXPECT_EQ(m.CameraAnimId(), 4);
}

TEST_F(RigTest, TheFieldOfViewComposesAndTheSavedOneStaysInMemory) {
  engine::Camera* cam = MakeMainCamera();
  camera::CameraModule m;
  EXPECT_FLOAT_EQ(m.LoadFov(), 0.0f);
  m.GetCamera();
  m.SetFov(40.0f);
  m.SetFovOffset(5.0f);
  m.OnLateUpdate();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  m.SaveFov();
  EXPECT_FLOAT_EQ(m.LoadFov(), 45.0f);
  m.OnStart();
  EXPECT_FLOAT_EQ(m.LoadFov(), 45.0f);
  EXPECT_FLOAT_EQ(m.Fov(), 45.0f);
  EXPECT_FLOAT_EQ(m.FovOffset(), 0.0f);
}

TEST_F(RigTest, ZeroRotationsAreNoRotations) {
  MakeMainCamera();
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.SetRot(engine::Euler(0, 45, 0));
  m.SetRot(Quaternion(0, 0, 0, 0));
  m.SetRotOffset(Quaternion(0, 0, 0, 0));
  m.SetParentRot(Quaternion(0, 0, 0, 0));
  EXPECT_TRUE(Near(m.Rot(), engine::Euler(0, 45, 0)));
  EXPECT_TRUE(Near(m.RotOffset(), engine::kIdentity));
  EXPECT_TRUE(Near(m.GetFinalRot(), engine::Euler(0, 45, 0)));
}

TEST_F(RigTest, NoMainCameraMeansNothingToComposeAndValuesKeptAsWritten) {
  camera::CameraModule m;
  m.GetCamera();  // binds the main camera and captures it
  m.OnLateUpdate();
  EXPECT_EQ(m.GetCamera(), nullptr);
  EXPECT_EQ(m.CameraTransform(), nullptr);
  EXPECT_FLOAT_EQ(m.CameraFieldOfView(), 0.0f);
  m.SetPos({1, 2, 3});
  EXPECT_TRUE(Near(m.Pos(), {1, 2, 3}));
  m.ActiveCamera(false);
  EXPECT_FALSE(m.IsHidden());
}

TEST_F(RigTest, TheBlackCameraIsMadeOnceAtItsNodeAndShownThroughTheModule) {
  engine::GameObject* battle = engine::GameObject::Create("BattleCamera");
  engine::GameObject* node = engine::GameObject::Create("CameraNode");
  node->transform()->SetParent(battle->transform(), false);
  engine::Camera* cam = MakeMainCamera("Camera", node->transform());
  cam->cullingMask = -1;
  MakeGameManager();
  camera::CameraModule& m = Module();
  m.ShowBlackCamera(true);  // nothing yet
  EXPECT_EQ(m.BlackCamera(), nullptr);
  m.CreateBlackCamera();
  camera::SubCamera* black = m.BlackCamera();
  ASSERT_NE(black, nullptr);
  m.CreateBlackCamera();
  EXPECT_EQ(m.BlackCamera(), black);
  // No node stood at the path: the node made is named by the whole path.
  EXPECT_EQ(black->gameObject()->name(), camera::CameraModule::kBlackCameraPath);
  EXPECT_EQ(black->transform()->parent(), cam->transform());
  EXPECT_FALSE(black->gameObject()->activeSelf());
  m.ShowBlackCamera(true);
  EXPECT_TRUE(black->gameObject()->activeSelf());
  EXPECT_EQ(cam->cullingMask & engine::LayerMask::GetMask({"Character"}), 0);
  m.ShowBlackCamera(false);
  EXPECT_EQ(cam->cullingMask, -1);
}

// The scripts hide the camera and a skill's blackout shows the black camera,
// the two overlapping either way round: while hidden the camera draws
// nothing, and once both are over it draws every layer it drew before, the
// black camera's included.
TEST_F(RigTest, AHiddenCameraAndTheBlackCameraOverlappingGiveTheCameraAllItsLayersBack) {
  struct Order {
    const char* name;
    const char* steps[4];
    int hiddenFrom, hiddenTo;  // the steps after which the camera is hidden
  };
  const Order orders[] = {
      {"black, hide, unblack, show",
       {"m:ShowBlackCamera(true)", "m:ActiveCamera(false)", "m:ShowBlackCamera(false)", "m:ActiveCamera(true)"}, 1, 2},
      {"hide, black, show, unblack",
       {"m:ActiveCamera(false)", "m:ShowBlackCamera(true)", "m:ActiveCamera(true)", "m:ShowBlackCamera(false)"}, 0, 1},
  };
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  engine::Camera* cam = MakeMainCamera("Main Camera", rig->transform());
  MakeGameManager();
  Scripts();
  ASSERT_TRUE(Run(R"(
    m = ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
    m:CreateBlackCamera()
  )"));
  camera::SubCamera* black = Module().BlackCamera();
  ASSERT_NE(black, nullptr);
  for (const Order& o : orders) {
    cam->cullingMask = 0x7fffffff;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(Run(o.steps[i])) << o.name << ": " << o.steps[i];
      if (i >= o.hiddenFrom && i <= o.hiddenTo) { EXPECT_EQ(cam->cullingMask, 0) << o.name << ": " << o.steps[i]; }
      Frames(1);
    }
    EXPECT_FALSE(Module().IsHidden()) << o.name;
    EXPECT_FALSE(black->IsShown()) << o.name;
    EXPECT_EQ(cam->cullingMask, 0x7fffffff) << o.name;
    // And again, each alone: the camera keeps all its layers.
    ASSERT_TRUE(Run("m:ShowBlackCamera(true); m:ShowBlackCamera(false); m:ActiveCamera(false); m:ActiveCamera(true)"));
    EXPECT_EQ(cam->cullingMask, 0x7fffffff) << o.name;
  }
}

TEST_F(RigTest, TheCoreCameraTimersDriveTheModuleTheGameManagerOwns) {
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  engine::Camera* cam = MakeMainCamera("Main Camera", rig->transform(), 60.0f);
  MakeGameManager();
  // A left-right shake moves the parent node along the camera's right axis.
  core::CameraShakeTimer shake(0.0f, 1.0f, core::eShakeType::LeftAndRight, 2.0f, 1.0f, 0.0f);
  shake.Update(0.25f);  // the first step: t = 0
  shake.Update(0.25f);  // t = 0.25: a quarter period, amplitude 2
  Frames(1);
  EXPECT_TRUE(Near(rig->transform()->localPosition(), cam->transform()->right() * 2.0f, 1e-3f));
  shake.Stop();
  Frames(1);
  EXPECT_TRUE(Near(rig->transform()->localPosition(), {0, 0, 0}));
  // A zoom timer runs the module's field of view to its target.
  core::CameraScaleTimer zoom(0.0f, 30.0f, 1.0f);
  for (int i = 0; i < 6; ++i) zoom.Update(0.25f);
  Frames(1);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 30.0f);
  EXPECT_FLOAT_EQ(Module().LoadFov(), 60.0f);
}

TEST_F(RigTest, ScriptsReachTheModuleThroughTheGameManager) {
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  engine::Camera* cam = MakeMainCamera("Main Camera", rig->transform(), 60.0f);
  MakeGameManager();
  Scripts();
  ASSERT_TRUE(Run(R"(
    local m = ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
    m.Fov = 40
    m.FovOffset = 2
    m.Pos = Vector3.New(1, 2, 3)         -- in the rig's space as it stands now
    m.ParentPos = Vector3.New(0, 10, 0)  -- moves the rig (and the camera with it) at the composition
    m.Rot = Quaternion.Euler(0, 90, 0)
    m:ActiveCamera(false)
    mask = m:GetCamera().cullingMask
    m:ActiveCamera(true)
    m:OnLateUpdate()
    local p = m.Pos
    pos = p.x .. "," .. p.y .. "," .. p.z
    -- The same as numbers.
    local x, y, z = m:GetPos()
    posNumbers = x .. "," .. y .. "," .. z
    m.ParentPosOffset = Vector3.New(0.5, 0, -2)
    x, y, z = m:GetParentPosOffset()
    offsetNumbers = x .. "," .. y .. "," .. z
    m.ParentPosOffset = Vector3.New(0, 0, 0)
    m:SaveFov()
    saved = m:LoadFov()
    enabled = m.Enable
  )"));
  EXPECT_EQ(Global("mask").AsNumber(), 0);
  EXPECT_EQ(Global("pos").AsString(), "1,12,3");
  EXPECT_EQ(Global("posNumbers").AsString(), "1,12,3");
  EXPECT_EQ(Global("offsetNumbers").AsString(), "0.5,0,-2");
  EXPECT_EQ(Global("saved").AsNumber(), 42);
  EXPECT_TRUE(Global("enabled").AsBool());
  EXPECT_FLOAT_EQ(cam->fieldOfView, 42.0f);
  EXPECT_TRUE(Near(rig->transform()->localPosition(), {0, 10, 0}));
  EXPECT_TRUE(Near(cam->transform()->position(), {1, 12, 3}));
  EXPECT_TRUE(Near(cam->transform()->rotation(), engine::Euler(0, 90, 0)));
  EXPECT_EQ(cam->cullingMask, -1);
}

}  // namespace
}  // namespace camera_test
