// The battle camera on a battle scene: the framings it chooses, the smoothing
// of position and rotation each frame, and the immediate placement.
#include "battle_scene.h"

namespace camera_test {
namespace {

using engine::Quaternion;
using engine::Vector3;
using BattleCameraTest = BattleSceneFixture;

struct Framing {
  Vector3 look, pos;
};
// The framing the battle camera must aim at, worked out from the target.
Framing Expected(engine::Transform* t, const camera::offset_cfg& c, const Vector3& targetOffset) {
  const Quaternion r = engine::Euler(t->localEulerAngles() + c.rotationOffset);
  const Vector3 look = t->position() + t->rotation() * targetOffset;
  return {look, look - r * c.vectorOffset};
}

TEST(OffsetCfg, ANewRecordHoldsZeroOffsetsAndSmoothing) {
  const camera::offset_cfg c;
  EXPECT_EQ(c.vectorOffset, Vector3(0.0f));
  EXPECT_EQ(c.rotationOffset, Vector3(0.0f));
  EXPECT_EQ(c.vectorSmooth, 0.0f);
  EXPECT_EQ(c.rotationSmooth, 0.0f);
}

TEST_F(BattleCameraTest, AnImmediateLookPlacesTheCameraInTheSameFrame) {
  engine::Transform* node = engine::GameObject::Find("BattleCamera/Node1_EnemyFront")->transform();
  battle_->CameraLook(node, false, true);
  const Framing f = Expected(node, battle_->ZorvikDefaultOffset_, battle_->PlayerTargetOffset);
  // The look point is a unit above the node; the camera stands 10 back along
  // the node's view tilted 20 degrees down.
  EXPECT_TRUE(Near(f.look, {0, 1, 8}));
  EXPECT_TRUE(Near(f.pos, {0, 1 + 10 * std::sin(20 * 0.017453292f), 8 + 10 * std::cos(20 * 0.017453292f)}));
  EXPECT_TRUE(Near(Cam()->transform()->position(), f.pos));
  EXPECT_TRUE(Near(Cam()->transform()->rotation(), engine::LookRotation(f.look - f.pos)));
  EXPECT_TRUE(Near(battle_->Velocity(), {0, 0, 0}));
  // It stays there.
  Frames(5);
  EXPECT_TRUE(Near(Cam()->transform()->position(), f.pos, 1e-3f));
}

TEST_F(BattleCameraTest, TheCameraGlidesToTheFramingFacingItsFinalViewOnTheWay) {
  engine::Transform* node = engine::GameObject::Find("BattleCamera/Node1_EnemyFront")->transform();
  battle_->CameraLook(node, true, false);  // evolution: rotation smoothing 0 becomes 0.01
  EXPECT_FLOAT_EQ(battle_->RotationSmooth(), 0.01f);
  const Framing f = Expected(node, battle_->ZorvikEvolutionOffset_, battle_->PlayerTargetOffset);
  const Vector3 start = Module().Pos();
  Frames(1);
  const Vector3 p1 = Module().Pos();
  EXPECT_FALSE(Near(p1, start));
  EXPECT_FALSE(Near(p1, f.pos, 1e-2f));
  // At a factor of 100 x the frame time the rotation is on its aim in every
  // frame, and the aim runs from the framing position, not from the camera.
  EXPECT_TRUE(Near(Module().Rot(), engine::LookRotation(f.look - f.pos)));
  Frames(120);
  EXPECT_TRUE(Near(Module().Pos(), f.pos, 1e-3f));
  // The camera shows it from the next composition on.
  Frames(1);
  EXPECT_TRUE(Near(Cam()->transform()->position(), f.pos, 1e-3f));
}

TEST_F(BattleCameraTest, ATargetsOwnFramingIsAroundItsPositionUnlessTheEvolutionViewIsAsked) {
  engine::GameObject* actor = engine::GameObject::Create("Actor");
  actor->transform()->SetPosition({4, 0, 2});
  actor->transform()->SetRotation(engine::Euler(0, 90, 0));
  auto* own = actor->AddComponent<camera::CamCfg>();
  own->offset_config = {0, -2, 6};
  own->vectorSmooth = 0.0f;
  own->rotationSmooth = 0.0f;
  battle_->CameraLook(actor->transform(), false, false);
  EXPECT_TRUE(Near(battle_->RotationOffset(), {0, 0, 0}));
  EXPECT_TRUE(Near(battle_->TargetOffset(), {0, 0, 0}));
  EXPECT_FLOAT_EQ(battle_->RotationSmooth(), 0.01f);
  Frames(1);
  // Smoothing time 0: on the framing within the frame; the look point is the actor itself.
  const Vector3 want = Vector3(4, 0, 2) - engine::Euler(0, 90, 0) * Vector3(0, -2, 6);
  EXPECT_TRUE(Near(Module().Pos(), want, 1e-3f));
  EXPECT_TRUE(Near(Module().Rot(), engine::LookRotation(Vector3(4, 0, 2) - want), 1e-3f));
  // With the evolution flag the target's own framing is ignored.
  battle_->CameraLook(actor->transform(), true, true);
  const Framing f = Expected(actor->transform(), battle_->ZorvikEvolutionOffset_, battle_->PlayerTargetOffset);
  EXPECT_TRUE(Near(Module().Pos(), f.pos));
  EXPECT_TRUE(Near(battle_->TargetOffset(), {0, 1, 0}));
  // A second look replaces every framing value.
  battle_->CameraLook(actor->transform(), false, false);
  EXPECT_TRUE(Near(battle_->TargetOffset(), {0, 0, 0}));
  EXPECT_TRUE(Near(battle_->VectorOffset(), {0, -2, 6}));
}

TEST_F(BattleCameraTest, OnlyTheTargetsRotationRelativeToItsParentShapesTheFraming) {
  engine::GameObject* parent = engine::GameObject::Create("Formation");
  parent->transform()->SetRotation(engine::Euler(0, 45, 0));
  engine::GameObject* actor = engine::GameObject::Create("Actor");
  actor->transform()->SetParent(parent->transform(), false);
  actor->transform()->SetLocalPosition({0, 0, 5});
  actor->transform()->SetLocalRotation(engine::Euler(0, 30, 0));
  battle_->CameraLook(actor->transform(), false, true);
  const Quaternion r = engine::Euler(Vector3(0, 30, 0) + battle_->ZorvikDefaultOffset_.rotationOffset);
  const Vector3 look = actor->transform()->position() + actor->transform()->rotation() * Vector3(0, 1, 0);
  EXPECT_TRUE(Near(Module().Pos(), look - r * Vector3(0, 0, 10)));
}

TEST_F(BattleCameraTest, AFrameOfNoTimeMovesNothingAndKeepsTheVelocity) {
  engine::Transform* node = engine::GameObject::Find("BattleCamera/Node1_EnemyFront")->transform();
  battle_->CameraLook(node, false, false);
  Frames(3);
  const Vector3 pos = Module().Pos();
  const Quaternion rot = Module().Rot();
  const Vector3 velocity = battle_->Velocity();
  EXPECT_FALSE(Near(velocity, {0, 0, 0}));
  engine::Time::SetTimeScale(0.0f);
  Frames(5);
  EXPECT_TRUE(Near(Module().Pos(), pos));
  EXPECT_TRUE(Near(Module().Rot(), rot));
  EXPECT_TRUE(Near(battle_->Velocity(), velocity));
  engine::Time::SetTimeScale(1.0f);
  // A new target is approached with the velocity the camera has.
  battle_->CameraLook(engine::GameObject::Find("BattleCamera/Node5_BattleTactics")->transform(), false, false);
  EXPECT_TRUE(Near(battle_->Velocity(), velocity));
}

TEST_F(BattleCameraTest, ADisabledOrTargetlessBattleCameraLeavesTheCameraAlone) {
  Frames(2);
  const Vector3 pos = Module().Pos();
  battle_->SetEnabled(false);
  engine::Transform* node = engine::GameObject::Find("BattleCamera/Node1_EnemyFront")->transform();
  battle_->CameraLook(node, false, false);
  Frames(3);
  EXPECT_TRUE(Near(Module().Pos(), pos));
  battle_->SetEnabled(true);
  Frames(3);
  EXPECT_FALSE(Near(Module().Pos(), pos));
  // A destroyed target stops the tracking.
  engine::GameObject* actor = engine::GameObject::Create("Actor");
  battle_->CameraLook(actor->transform(), false, false);
  engine::Object::DestroyImmediate(actor);
  const Vector3 held = Module().Pos();
  Frames(3);
  EXPECT_TRUE(Near(Module().Pos(), held));
}

// A script puts the followed actor where no number is, or farther than the
// glide can step towards (its velocity would pass any float), for one frame:
// the camera holds where it stood (its glide too), and frames the actor
// again once it is back.
TEST_F(BattleCameraTest, AnActorPutWhereNoNumberIsAndBackIsFramedAgain) {
  Scripts();
  engine::GameObject* actor = engine::GameObject::Create("Actor");
  actor->transform()->SetPosition({4, 0, 2});
  battle_->CameraLook(actor->transform(), false, false);
  for (const char* lost : {"Vector3.New(0/0, 0, 0)", "Vector3.New(0, 1/0, 0)", "Vector3.New(0, 3e38, 0)",
                           "Vector3.New(-3e38, 0, 3e38)"}) {
    SCOPED_TRACE(lost);
    Frames(300);
    const Vector3 settled = Module().Pos();
    ASSERT_TRUE(engine::Finite(settled));
    ASSERT_TRUE(Run(std::string("GameObject.Find('Actor').transform.position = ") + lost));
    Frames(1);
    EXPECT_TRUE(Near(Module().Pos(), settled, 1e-3f));
    ASSERT_TRUE(Run("GameObject.Find('Actor').transform.position = Vector3.New(4, 0, 2)"));
    Frames(300);
    EXPECT_TRUE(Near(Module().Pos(), settled, 1e-2f)) << Module().Pos().x;
    EXPECT_TRUE(engine::Finite(battle_->Velocity()));
  }
}

}  // namespace
}  // namespace camera_test
