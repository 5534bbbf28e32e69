// The camera's snapshot: Save keeps the local pose of the camera node and
// of its parent, Reset puts exactly those two levels back; and the camera
// module takes and gives back the snapshot as the main camera changes.
#include "camera/reset_camera_transform.h"

#include "camera_fixture.h"

namespace camera_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using SnapshotTest = CameraFixture;

struct Pose {
  Vector3 pos;
  Quaternion rot;
  Vector3 scale;
};

Pose LocalPose(const Transform* t) { return {t->localPosition(), t->localRotation(), t->localScale()}; }

void SetLocalPose(Transform* t, const Pose& p) {
  t->SetLocalPosition(p.pos);
  t->SetLocalRotation(p.rot);
  t->SetLocalScale(p.scale);
}

testing::AssertionResult SamePose(const Transform* t, const Pose& p) {
  const Pose now = LocalPose(t);
  if (auto r = Near(now.pos, p.pos); !r) return r << " (position of " << t->gameObject()->name() << ")";
  if (auto r = Near(now.rot, p.rot); !r) return r << " (rotation of " << t->gameObject()->name() << ")";
  if (auto r = Near(now.scale, p.scale); !r) return r << " (scale of " << t->gameObject()->name() << ")";
  return testing::AssertionSuccess();
}

const Pose kCameraPose{{0, 2, -6}, engine::Euler(15, 0, 0), {1, 1, 1}};
const Pose kParentPose{{3, 0, 4}, engine::Euler(0, 30, 0), {1, 2, 1}};
const Pose kMoved{{9, 9, 9}, engine::Euler(40, 80, 10), {3, 3, 3}};

// Grand -> Parent -> camera, each placed, the camera carrying the snapshot.
struct Rig {
  GameObject* grand;
  GameObject* parent;
  engine::Camera* cam;
  camera::ResetCameraTransform* snapshot;
};

Rig MakeRig(const std::string& name = "Main Camera") {
  Rig r{};
  r.grand = GameObject::Create(name + " Grand");
  r.parent = GameObject::Create(name + " Parent");
  r.parent->transform()->SetParent(r.grand->transform(), false);
  SetLocalPose(r.parent->transform(), kParentPose);
  r.cam = CameraFixture::MakeMainCamera(name, r.parent->transform());
  SetLocalPose(r.cam->transform(), kCameraPose);
  r.snapshot = r.cam->gameObject()->AddComponent<camera::ResetCameraTransform>();
  return r;
}

TEST_F(SnapshotTest, ResetPutsTheCameraAndItsParentBackAndLeavesTheNodeAboveMoved) {
  Rig r = MakeRig();
  r.snapshot->Save();
  SetLocalPose(r.cam->transform(), kMoved);
  SetLocalPose(r.parent->transform(), kMoved);
  r.grand->transform()->SetLocalPosition({100, 0, 0});
  r.snapshot->Reset();
  EXPECT_TRUE(SamePose(r.cam->transform(), kCameraPose));
  EXPECT_TRUE(SamePose(r.parent->transform(), kParentPose));
  EXPECT_TRUE(Near(r.grand->transform()->localPosition(), {100, 0, 0}));
  // Local values: the parent stands at its saved place below the moved node.
  EXPECT_TRUE(Near(r.parent->transform()->position(), Vector3(103, 0, 4)));
}

TEST_F(SnapshotTest, ASaveWithoutParentKeepsTheParentPartOfTheSaveBefore) {
  Rig r = MakeRig();
  r.snapshot->Save();
  r.cam->transform()->SetParent(nullptr, false);
  SetLocalPose(r.cam->transform(), {{1, 1, 1}, engine::Euler(0, 90, 0), {2, 2, 2}});
  const Pose detached = LocalPose(r.cam->transform());
  r.snapshot->Save();
  r.cam->transform()->SetParent(r.parent->transform(), false);
  SetLocalPose(r.parent->transform(), kMoved);
  SetLocalPose(r.cam->transform(), kMoved);
  r.snapshot->Reset();
  EXPECT_TRUE(SamePose(r.parent->transform(), kParentPose));
  EXPECT_TRUE(SamePose(r.cam->transform(), detached));
}

TEST_F(SnapshotTest, TwoResetsInARowGiveWhatOneGives) {
  Rig r = MakeRig();
  r.snapshot->Save();
  SetLocalPose(r.cam->transform(), kMoved);
  SetLocalPose(r.parent->transform(), kMoved);
  r.snapshot->Reset();
  r.snapshot->Reset();
  EXPECT_TRUE(SamePose(r.cam->transform(), kCameraPose));
  EXPECT_TRUE(SamePose(r.parent->transform(), kParentPose));
}

TEST_F(SnapshotTest, AnObjectWithoutCameraNeitherSavesNorResets) {
  GameObject* parent = GameObject::Create("Parent");
  SetLocalPose(parent->transform(), kParentPose);
  GameObject* node = GameObject::Create("NoCamera");
  node->transform()->SetParent(parent->transform(), false);
  SetLocalPose(node->transform(), kCameraPose);
  auto* snapshot = node->AddComponent<camera::ResetCameraTransform>();
  snapshot->Save();
  SetLocalPose(node->transform(), kMoved);
  SetLocalPose(parent->transform(), kMoved);
  snapshot->Reset();
  EXPECT_TRUE(SamePose(node->transform(), kMoved));
  EXPECT_TRUE(SamePose(parent->transform(), kMoved));
}

TEST_F(SnapshotTest, AResetBeforeAnySaveLeavesTheParentWhereItStands) {
  // The module never asks for this; a parent that was never saved is not
  // zeroed (no parent snaps to its grandparent's origin, none gets a zero
  // rotation or scale).
  Rig r = MakeRig();
  r.snapshot->Reset();
  EXPECT_TRUE(SamePose(r.parent->transform(), kParentPose));
}

TEST_F(SnapshotTest, TheModuleGivesEachCameraItsSnapshotBackWhenTheMainCameraChanges) {
  Rig a = MakeRig("A");
  MakeGameManager();  // the module binds A and saves its snapshot
  camera::CameraModule& m = Module();
  ASSERT_EQ(m.GetCamera(), a.cam);
  // The rig moves A (the module writes the poses after every frame).
  m.SetPos({5, 5, 5});
  m.SetParentPos({7, 0, 7});
  Frames(1);
  ASSERT_FALSE(SamePose(a.cam->transform(), kCameraPose));

  // B takes over: A is handed back as it was found.
  a.cam->gameObject()->SetTag("Untagged");
  Rig b = MakeRig("B");
  Frames(1);
  ASSERT_EQ(m.GetCamera(), b.cam);
  EXPECT_TRUE(SamePose(a.cam->transform(), kCameraPose));
  EXPECT_TRUE(SamePose(a.parent->transform(), kParentPose));
  m.SetPos({-5, 1, 2});
  m.SetParentPos({1, 1, 1});
  Frames(1);
  ASSERT_FALSE(SamePose(b.cam->transform(), kCameraPose));

  // A is moved by hand while unbound; the module takes its snapshot again
  // when it binds A anew, and gives B its own back.
  const Pose aNow{{0, 3, -9}, engine::Euler(5, 10, 0), {1, 1, 1}};
  SetLocalPose(a.cam->transform(), aNow);
  b.cam->gameObject()->SetTag("Untagged");
  a.cam->gameObject()->SetTag("MainCamera");
  Frames(1);
  ASSERT_EQ(m.GetCamera(), a.cam);
  EXPECT_TRUE(SamePose(b.cam->transform(), kCameraPose));
  EXPECT_TRUE(SamePose(b.parent->transform(), kParentPose));
  m.SetPos({8, 8, 8});
  Frames(1);
  ASSERT_FALSE(SamePose(a.cam->transform(), aNow));
  a.cam->gameObject()->SetTag("Untagged");
  b.cam->gameObject()->SetTag("MainCamera");
  Frames(1);
  ASSERT_EQ(m.GetCamera(), b.cam);
  EXPECT_TRUE(SamePose(a.cam->transform(), aNow));
  EXPECT_TRUE(SamePose(a.parent->transform(), kParentPose));
}

// A snapshot given to the main camera by a script after the module took
// that camera has saved nothing: when another camera takes over, the camera
// stays where the module left it, not at its parent's origin facing the
// parent's way.
TEST_F(SnapshotTest, ACameraWhoseSnapshotCameAfterTheModuleTookItKeepsItsPoseWhenLetGo) {
  GameObject* grand = GameObject::Create("A Grand");
  GameObject* parent = GameObject::Create("A Parent");
  parent->transform()->SetParent(grand->transform(), false);
  SetLocalPose(parent->transform(), kParentPose);
  engine::Camera* a = CameraFixture::MakeMainCamera("A", parent->transform());
  SetLocalPose(a->transform(), kCameraPose);
  MakeGameManager();
  camera::CameraModule& m = Module();
  ASSERT_EQ(m.GetCamera(), a);
  Scripts();
  ASSERT_TRUE(Run("GameObject.Find('A'):AddComponent('ResetCameraTransform')"));
  ASSERT_NE(a->GetComponent<camera::ResetCameraTransform>(), nullptr);
  Frames(1);
  a->gameObject()->SetTag("Untagged");
  Rig b = MakeRig("B");
  Frames(1);
  ASSERT_EQ(m.GetCamera(), b.cam);
  EXPECT_TRUE(SamePose(a->transform(), kCameraPose));
  EXPECT_TRUE(SamePose(parent->transform(), kParentPose));
}

}  // namespace
}  // namespace camera_test
