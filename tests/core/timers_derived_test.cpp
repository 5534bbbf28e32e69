// The camera, move and material timers.
#include <cmath>
#include <memory>
#include <vector>

#include "core_fixture.h"
#include "core/camera_rig.h"
#include "core/timers/camera_timers.h"
#include "core/timers/linear_move_timer.h"
#include "core/timers/material_timer.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace core::testing {
namespace {

// Checks the timers that drive the camera's field of view and shake, a renderer's material values
// and an object's straight-line movement. A test builds a timer, hands it to a TimerMgr and calls
// OnUpdate with fixed steps, then reads the result from the rig, the material or the transform.
// The expected numbers share one pattern: the first step of a running timer acts at elapsed time
// zero, so values trail the update count by one step and reaching the end takes one extra update.
// The rig below stands in for the real camera module by storing what the timers write.
struct Rig : GameModule, ICameraRig {
  float fov = 60, offset = 0, saved = 0;
  engine::Vector3 parentOffset{0.0f};
  engine::Transform* cam = nullptr;
  float Fov() const override { return fov; }
  void SetFov(float f) override { fov = f; }
  void SetFovOffset(float o) override { offset = o; }
  void SetParentPosOffset(const engine::Vector3& o) override { parentOffset = o; }
  // The saved value includes the current offset, so saving in the middle of a zoom shake would
  // record the shaken view, not the plain one.
  void SaveFov() override { saved = fov + offset; }
  float LoadFov() const override { return saved; }
  void ResetModule() override {}
  float CameraFieldOfView() override { return fov + offset; }
  engine::Transform* CameraTransform() override { return cam; }
};

class CameraTimers : public CoreTest {
 protected:
  // The camera layer has to be registered before MakeGameManager, because the manager gets its
  // camera module from that layer. The camera transform is filled in last, since a GameObject can
  // be created only once the base fixture has set up.
  void SetUp() override {
    CoreTest::SetUp();
    GetLayers().camera = &camera;
    MakeGameManager();
    rig->cam = engine::GameObject::Create("Camera")->transform();
  }
  std::shared_ptr<Rig> rig = std::make_shared<Rig>();
  // The camera layer hands the game manager this test's rig.
  struct Camera : ICameraLayer {
    // Points at the fixture's own shared_ptr, so the module handed out and the rig the tests
    // inspect are the same object. The fixture must outlive any use of this layer.
    std::shared_ptr<Rig>* rig;
    explicit Camera(std::shared_ptr<Rig>* r) : rig(r) {}
    std::shared_ptr<GameModule> CreateCameraModule() override { return *rig; }
  } camera{&rig};
};

TEST_F(CameraTimers, ZoomThenRestore) {
  TimerMgr mgr;
  auto zoom = std::make_shared<CameraScaleTimer>(0.0f, 40.0f, 1.0f);
  auto restore = std::make_shared<CameraScaleTimer>(2.0f, 0.5f);
  mgr.AddTimer(zoom);
  mgr.AddTimer(restore);
  EXPECT_FLOAT_EQ(rig->saved, 60.0f);
  std::vector<float> fovs;
  for (int i = 0; i < 5; ++i) {
    mgr.OnUpdate(0.25f);
    fovs.push_back(rig->fov);
  }
  // Going from 60 to 40 in one second changes the view by 5 per quarter second. The first update
  // writes the start value, so the fifth is the one that reaches 40.
  EXPECT_EQ(fovs, (std::vector<float>{60, 55, 50, 45, 40}));
  EXPECT_TRUE(zoom->IsFinish());
  rig->saved = 70.0f;  // restore targets what it read at construction (60)
  // Together with the five updates above this makes nine, or 2.25 s, which is just past the 2 s
  // delay of the restore timer.
  for (int i = 0; i < 4; ++i) mgr.OnUpdate(0.25f);
  EXPECT_FLOAT_EQ(rig->fov, 60.0f);  // its first step goes back to the start value
}

TEST_F(CameraTimers, ShakeAmplitudeRunsToZeroAndStopResetsTheRig) {
  // Amplitude changes by acceleration times the step and stops at zero from either side. With 1
  // and -2 it goes to 0.5, then 0, and stays there instead of turning negative; with -1 and 1 it
  // climbs from -0.75 up to 0.
  struct Case {
    float amplitude, acceleration;
    std::vector<float> amplitudes;
  } cases[] = {{1.0f, -1.0f, {0.75f, 0.5f, 0.25f, 0.0f}}, {1.0f, -2.0f, {0.5f, 0.0f, 0.0f, 0.0f}},
               {-1.0f, 1.0f, {-0.75f, -0.5f, -0.25f, 0.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acceleration);
    TimerMgr mgr;
    auto shake = std::make_shared<CameraShakeTimer>(0.0f, 1.0f, eShakeType::LeftAndRight, c.amplitude, 1.0f,
                                                    c.acceleration);
    mgr.AddTimer(shake);
    std::vector<float> amps, offs;
    for (int i = 0; i < 4; ++i) {
      mgr.OnUpdate(0.25f);
      amps.push_back(shake->Amplitude());
      offs.push_back(rig->parentOffset.x);
    }
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(amps[i], c.amplitudes[i], 1e-6f);
    EXPECT_FLOAT_EQ(offs[0], 0.0f);
    // At the second step the hold clock is 0.25, a quarter of a cycle at frequency 1, where the
    // sine is 1. The offset therefore equals the amplitude of that moment, 0.5. The other rows
    // have a different amplitude there, so the check is limited to this one.
    if (c.acceleration == -1.0f) {
      EXPECT_NEAR(offs[1], 0.5f, 1e-6f);
    }
    mgr.OnUpdate(0.25f);  // the last step (hold clock 1.0) writes zero
    EXPECT_TRUE(shake->IsFinish());
    EXPECT_NEAR(rig->parentOffset.x, 0.0f, 1e-6f);
  }

  TimerMgr mgr;
  auto up = std::make_shared<CameraShakeTimer>(0.0f, 10.0f, static_cast<eShakeType>(7), 1.0f, 1.0f, 0.0f);
  mgr.AddTimer(up);
  mgr.OnUpdate(0.25f);
  mgr.OnUpdate(0.25f);
  EXPECT_GT(rig->parentOffset.y, 0.5f);  // any other kind shakes up and down
  // A marker value planted by hand: a stop that cleared both offsets would wipe it out.
  rig->offset = 3.0f;
  up->Stop();
  EXPECT_EQ(rig->parentOffset, engine::vec::zero);
  EXPECT_FLOAT_EQ(rig->offset, 3.0f);  // the field-of-view offset is left alone
  EXPECT_TRUE(up->IsFinish());         // and the shake really stops
  // One more update after the stop shows that the timer no longer writes an offset.
  mgr.OnUpdate(0.25f);
  EXPECT_EQ(rig->parentOffset, engine::vec::zero);
}

TEST_F(CameraTimers, ZoomShakeMovesOnlyTheFieldOfView) {
  TimerMgr mgr;
  auto z = std::make_shared<CameraShakeTimer>(0.0f, 1.0f, eShakeType::ZoomInAndOut, 0.1f, 1.0f, 0.0f);
  mgr.AddTimer(z);
  mgr.OnUpdate(0.25f);
  mgr.OnUpdate(0.25f);
  // The zoom amplitude is a fraction of the field of view: 0.1 of 60 gives 6 degrees at the sine's
  // peak, a quarter second in.
  EXPECT_NEAR(rig->offset, 0.1f * 60.0f, 1e-3f);
  EXPECT_EQ(rig->parentOffset, engine::vec::zero);
}

TEST_F(CameraTimers, AStoppedShakeUndoesOnlyTheOffsetItWrote) {
  // A side shake of another command is under way when a zoom shake stops:
  // the side offset stays, the field-of-view offset goes back to zero.
  TimerMgr mgr;
  auto side = std::make_shared<CameraShakeTimer>(0.0f, 10.0f, eShakeType::LeftAndRight, 1.0f, 1.0f, 0.0f);
  auto zoom = std::make_shared<CameraShakeTimer>(0.0f, 10.0f, eShakeType::ZoomInAndOut, 0.1f, 1.0f, 0.0f);
  mgr.AddTimer(side);
  mgr.AddTimer(zoom);
  mgr.OnUpdate(0.25f);
  mgr.OnUpdate(0.25f);
  const engine::Vector3 shaken = rig->parentOffset;
  EXPECT_GT(shaken.x, 0.5f);
  EXPECT_GT(rig->offset, 1.0f);
  zoom->Stop();
  EXPECT_EQ(rig->parentOffset, shaken);
  EXPECT_FLOAT_EQ(rig->offset, 0.0f);
  EXPECT_TRUE(zoom->IsFinish());
  // A shake stopped before its first step wrote nothing and undoes nothing.
  auto late = std::make_shared<CameraShakeTimer>(5.0f, 1.0f, eShakeType::UpAndDown, 1.0f, 1.0f, 0.0f);
  // Its kind writes the same parent offset as the side shake that is still running, so an
  // unconditional reset on stop would wipe out that shake.
  mgr.AddTimer(late);
  late->Stop();
  EXPECT_EQ(rig->parentOffset, shaken);
  // The side shake's own stop puts its offset back.
  side->Stop();
  EXPECT_EQ(rig->parentOffset, engine::vec::zero);
}

class MaterialTimers : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    shared = std::make_shared<engine::Material>("m");
    obj = engine::GameObject::Create("fx");
    obj->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(shared);
    other = engine::GameObject::Create("other");
    other->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(shared);
  }
  // Returns the value seen at the init event followed by one value per update event, so the list
  // is one longer than the number of updates that ran. The handlers capture locals by reference,
  // so the timer must not be updated after this function returns.
  std::vector<float> Run(float hold, float lerp, int passes) {
    TimerMgr mgr;
    auto t = std::make_shared<MaterialTimer>(0.0f, hold, lerp, obj, "_Alpha", 0.0f, 1.0f);
    std::vector<float> writes;
    auto* r = obj->GetComponent<engine::Renderer>();
    t->EventInit += [&] { writes.push_back(r->material()->GetFloat("_Alpha")); };
    t->EventUpdate += [&] { writes.push_back(r->material()->GetFloat("_Alpha")); };
    mgr.AddTimer(t);
    for (int i = 0; i < passes; ++i) mgr.OnUpdate(0.25f);
    return writes;
  }
  std::shared_ptr<engine::Material> shared;
  engine::GameObject* obj = nullptr;
  engine::GameObject* other = nullptr;
};

TEST_F(MaterialTimers, FloatSequences) {
  // Init gives the first 0, the update at clock zero the second, then four quarter steps reach 1.
  // The timer finishes there, so the last two of the seven passes add nothing.
  EXPECT_EQ(Run(1.0f, 1.0f, 7), (std::vector<float>{0, 0, 0.25f, 0.5f, 0.75f, 1.0f}));
  // The hold time ends the run halfway through the blend, leaving 0.5. The object still carries
  // 1.0 from the run before, so the leading 0 also shows that the start value is written before
  // the init event fires.
  EXPECT_EQ(Run(0.5f, 1.0f, 5), (std::vector<float>{0, 0, 0.25f, 0.5f}));
  EXPECT_EQ(Run(0.0f, 1.0f, 3), (std::vector<float>{0, 0}));
  EXPECT_EQ(Run(1.0f, -1.0f, 3), (std::vector<float>{0, 0, 0, 0}));  // a negative time holds the start
  // Only the renderer's own material instance changes.
  EXPECT_FALSE(shared->HasProperty("_Alpha"));
}

// At the first step both the clock and the blend time are zero, and a plain division would give
// 0/0.
TEST_F(MaterialTimers, AZeroTimeWritesTheEndValueNotNaN) {
  for (float v : Run(1.0f, 0.0f, 3)) EXPECT_FALSE(std::isnan(v));
  auto writes = Run(1.0f, 0.0f, 3);
  EXPECT_FLOAT_EQ(writes.back(), 1.0f);
}

TEST_F(MaterialTimers, VectorComponentsMoveOnTheirOwn) {
  TimerMgr mgr;
  auto t = std::make_shared<MaterialTimer>(0.0f, 1.0f, 1.0f, obj, "_Tint", engine::Vector4(0, 0, 0, 1),
                                           engine::Vector4(1, 0.5f, 0, 0));
  mgr.AddTimer(t);
  mgr.OnUpdate(0.5f);
  mgr.OnUpdate(0.5f);  // second step writes the value for 0.5 s
  // Halfway through, each component has covered half of its own distance: x rises from 0 to 0.5, y
  // to 0.25, z stays put and w falls from 1 to 0.5.
  EXPECT_EQ(obj->GetComponent<engine::Renderer>()->material()->GetVector("_Tint"),
            engine::Vector4(0.5f, 0.25f, 0, 0.5f));
}

using MoveTimers = CoreTest;

TEST_F(MoveTimers, ConstantSpeedToAFixedTarget) {
  auto* mover = engine::GameObject::Create("m");
  auto* target = engine::GameObject::Create("t");
  target->transform()->SetPosition(engine::Vector3(4, 0, 0));
  // Both acceleration values are expected to give the same positions. The mover is put back at the
  // origin for each round, because the previous one left it on the target.
  for (float accel : {0.0f, 1.0f}) {
    SCOPED_TRACE(accel);
    mover->transform()->SetPosition(engine::vec::zero);
    TimerMgr mgr;
    auto t = std::make_shared<LinearMoveTimer>(0.0f, 1.0f, 1.0f, mover, target, engine::vec::zero, accel, false,
                                               false, false);
    mgr.AddTimer(t);
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
      mgr.OnUpdate(0.25f);
      xs.push_back(mover->transform()->position().x);
    }
    // First step: no move (moveElapsed 0); then one step behind constant speed; last step lands.
    EXPECT_NEAR(xs[0], 0.0f, 1e-5f);
    EXPECT_NEAR(xs[1], 1.0f, 1e-5f);
    EXPECT_NEAR(xs[2], 2.0f, 1e-5f);
    EXPECT_NEAR(xs[3], 3.0f, 1e-5f);
    EXPECT_NEAR(xs[4], 4.0f, 1e-5f);
  }
}

TEST_F(MoveTimers, LocalOffsetIgnoresTheTargetsScale) {
  auto* mover = engine::GameObject::Create("m");
  auto* target = engine::GameObject::Create("t");
  target->transform()->SetLocalScale(engine::Vector3(2, 2, 2));
  TimerMgr mgr;
  // With a move time of zero the mover lands on the first update. The last flag makes the offset
  // local to the target; scaling it by the target's 2 would give z = 6 instead of 3.
  auto t = std::make_shared<LinearMoveTimer>(0.0f, -1.0f, 0.0f, mover, target, engine::Vector3(0, 0, 3), 0.0f,
                                             false, false, true);
  mgr.AddTimer(t);
  mgr.OnUpdate(0.1f);
  EXPECT_NEAR(mover->transform()->position().z, 3.0f, 1e-5f);
  // Without a target object the offset is a world point.
  TimerMgr m2;
  auto u = std::make_shared<LinearMoveTimer>(0.0f, -1.0f, 0.0f, mover, nullptr, engine::Vector3(7, 0, 0), 0.0f,
                                             false, false, true);
  m2.AddTimer(u);
  m2.OnUpdate(0.1f);
  EXPECT_NEAR(mover->transform()->position().x, 7.0f, 1e-5f);
}

TEST_F(MoveTimers, FollowingBendsThePathTowardAMovingTarget) {
  auto* mover = engine::GameObject::Create("m");
  auto* target = engine::GameObject::Create("t");
  target->transform()->SetPosition(engine::Vector3(4, 0, 0));
  for (bool follow : {false, true}) {
    mover->transform()->SetPosition(engine::vec::zero);
    target->transform()->SetPosition(engine::Vector3(4, 0, 0));
    TimerMgr mgr;
    auto t = std::make_shared<LinearMoveTimer>(0.0f, 1.0f, 1.0f, mover, target, engine::vec::zero, 0.0f, false,
                                               follow, false);
    mgr.AddTimer(t);
    mgr.OnUpdate(0.25f);
    // The target jumps after the first update, when the move has already begun. Without following,
    // the mover keeps the end point it took at the start, (4, 0, 0); with following it picks up
    // the new position and still arrives on time.
    target->transform()->SetPosition(engine::Vector3(0, 4, 0));
    // Four more updates bring the move clock to 1.0, the step that lands on the end point.
    for (int i = 0; i < 4; ++i) mgr.OnUpdate(0.25f);
    const engine::Vector3 want = follow ? engine::Vector3(0, 4, 0) : engine::Vector3(4, 0, 0);
    EXPECT_NEAR(glm::distance(mover->transform()->position(), want), 0.0f, 1e-4f) << follow;
  }
}

}  // namespace
}  // namespace core::testing
