// The sub camera: its set-up on the main camera, showing and hiding with the
// layers it takes over, the clear mode, and moving the main camera through
// the camera module.
#include <cmath>
#include <limits>

#include "camera/sub_camera.h"
#include "camera_fixture.h"
#include "engine/physics/physics.h"
#include "engine/render/render_log.h"

namespace camera_test {
namespace {

using engine::LayerMask;
using SubCameraTest = CameraFixture;

// Builds the expected masks from layer names, so the tests do not depend on which bit a layer has.
int Bits(std::initializer_list<std::string_view> names) { return LayerMask::GetMask(names); }

// An empty layer list selects the four default layers. The lens values are copied from the main
// camera, while mask and clear flags start out drawing and clearing nothing.
TEST_F(SubCameraTest, ItIsSetUpOnTheMainCameraHiddenAndDrawingNothing) {
  engine::Camera* main = MakeMainCamera("Main Camera", nullptr, 52.0f);
  main->transform()->SetPosition({1, 2, 3});
  main->depth = 4.0f;
  main->nearClipPlane = 0.7f;
  MakeGameManager();
  camera::SubCamera* sub = camera::SubCamera::CreateSubCamera("PlayerCamera", {});
  engine::Camera* cam = sub->Sub_Camera();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(sub->LastMainCamera(), main);
  EXPECT_EQ(sub->LayerNames(), (std::vector<std::string>{"Character", "EffectSkill", "Bubble3DUI", "ShadowCaster"}));
  EXPECT_FLOAT_EQ(cam->fieldOfView, 52.0f);
  EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.7f);
  EXPECT_EQ(cam->cullingMask, 0);
  EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Nothing);
  // One above the main camera's depth of 4, so the sub camera draws after it and on top of its
  // picture.
  EXPECT_FLOAT_EQ(cam->depth, 5.0f);
  EXPECT_EQ(sub->transform()->parent(), main->transform());
  // As a child with no local offset, the sub camera shares the main camera's pose without being
  // moved itself.
  EXPECT_TRUE(Near(sub->transform()->localPosition(), {0, 0, 0}));
  EXPECT_FALSE(sub->gameObject()->activeSelf());
  sub->SetSubCameraClearFlags(engine::CameraClearFlags::Depth);
  EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Depth);
}

// Rows: the main camera's mask before; what showing leaves; what hiding
// gives back. Hiding restores exactly the listed bits the main camera had.
struct MaskCase {
  const char* name;
  std::vector<std::string> layers;
  int before;
  // The main camera loses the listed bits; the sub camera gets the full list, including layers the
  // main camera was not drawing.
  int shownMain, shownSub;
  int hiddenMain;
};

class SubCameraMasks : public CameraFixture, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SubCameraMasks, ShowingTakesTheLayersAndHidingGivesBackWhatItFound) {
  const MaskCase& c = GetParam();
  engine::Camera* main = MakeMainCamera();
  main->cullingMask = c.before;
  MakeGameManager();
  camera::SubCamera* sub = camera::SubCamera::CreateSubCamera("Sub", c.layers);
  sub->ShowSubCamera(true);
  EXPECT_TRUE(sub->gameObject()->activeSelf());
  EXPECT_EQ(main->cullingMask, c.shownMain);
  EXPECT_EQ(sub->Sub_Camera()->cullingMask, c.shownSub);
  // A second show finds the main camera already without the listed layers. Recording its mask
  // again here would lose the bits to give back, and the check after hiding would fail.
  sub->ShowSubCamera(true);  // twice: the same masks
  EXPECT_EQ(main->cullingMask, c.shownMain);
  EXPECT_EQ(sub->Sub_Camera()->cullingMask, c.shownSub);
  sub->ShowSubCamera(false);
  EXPECT_FALSE(sub->gameObject()->activeSelf());
  EXPECT_EQ(main->cullingMask, c.hiddenMain);
  EXPECT_EQ(sub->Sub_Camera()->cullingMask, 0);
  sub->ShowSubCamera(false);  // hiding again changes nothing
  EXPECT_EQ(main->cullingMask, c.hiddenMain);
}

// These four names must match the default list that SubCamera uses for an empty layer list.
const int kDefault = Bits({"Character", "EffectSkill", "Bubble3DUI", "ShadowCaster"});
const int kOthers = Bits({"Default", "UI", "Water"});

// A mask of -1 has every bit set. In SomeListedLayersNotDrawn the main camera has only Character
// of the four defaults: showing takes that bit away, and hiding returns it without adding the
// other three.
INSTANTIATE_TEST_SUITE_P(
    Rows, SubCameraMasks,
    ::testing::Values(
        MaskCase{"AllLayersDrawn", {}, -1, ~kDefault, kDefault, -1},
        MaskCase{"SomeListedLayersNotDrawn", {}, kOthers | Bits({"Character"}), kOthers, kDefault,
                 kOthers | Bits({"Character"})},
        MaskCase{"OwnList", {"UI2", "UIRT"}, -1, ~Bits({"UI2", "UIRT"}), Bits({"UI2", "UIRT"}), -1},
        MaskCase{"UnknownNameMovesNoBit", {"NoSuchLayer", "Character"}, -1, ~Bits({"Character"}), Bits({"Character"}),
                 -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubCameraTest, TheFramesDrawTheListedLayersOverTheMainCameraOnlyWhileShown) {
  engine::Camera* main = MakeMainCamera();
  main->cullingMask = -1;
  MakeGameManager();
  camera::SubCamera* sub = camera::SubCamera::CreateSubCamera("Sub", {});
  // Reads the cameras drawn in the latest frame, in drawing order, so each check needs a frame of
  // its own after the change it tests.
  auto drawn = [] {
    std::vector<std::pair<std::string, int>> out;
    for (const engine::CameraDraw& d : engine::RenderLog::draws()) out.emplace_back(d.cameraName, d.cullingMask);
    return out;
  };
  Frames(1);
  EXPECT_EQ(drawn(), (std::vector<std::pair<std::string, int>>{{"Main Camera", -1}}));
  sub->ShowSubCamera(true);
  Frames(1);
  EXPECT_EQ(drawn(), (std::vector<std::pair<std::string, int>>{{"Main Camera", ~kDefault}, {"Sub", kDefault}}));
  // Entry 1 is the sub camera. Clearing nothing is what leaves the main camera's picture under the
  // listed layers.
  EXPECT_EQ(engine::RenderLog::draws()[1].clearFlags, engine::CameraClearFlags::Nothing);
  sub->ShowSubCamera(false);
  Frames(1);
  EXPECT_EQ(drawn(), (std::vector<std::pair<std::string, int>>{{"Main Camera", -1}}));
}

// The main camera here draws none of the default layers. Giving back the whole list, and not just
// what showing took, would wrongly add them.
TEST_F(SubCameraTest, HidingOneNeverShownLeavesTheMainCameraAlone) {
  engine::Camera* main = MakeMainCamera();
  main->cullingMask = kOthers;
  MakeGameManager();
  camera::SubCamera* sub = camera::SubCamera::CreateSubCamera("Sub", {});
  sub->ShowSubCamera(false);
  EXPECT_EQ(main->cullingMask, kOthers);
  EXPECT_EQ(sub->Sub_Camera()->cullingMask, 0);
}

TEST_F(SubCameraTest, CreatingAgainFindsTheSameNodeShownOrHidden) {
  engine::Camera* main = MakeMainCamera();
  main->cullingMask = -1;
  MakeGameManager();
  // The slashes belong to the name and are not a path, so finding the node again must compare the
  // whole string.
  camera::SubCamera* first = camera::SubCamera::CreateSubCamera("a/b/c", {});
  EXPECT_EQ(first->gameObject()->name(), "a/b/c");
  // Hidden: the node is inactive, yet found.
  camera::SubCamera* again = camera::SubCamera::CreateSubCamera("a/b/c", {"UI2"});
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->LayerNames(), std::vector<std::string>{"UI2"});
  // Passing true counts inactive objects too; without it a hidden duplicate would go unnoticed.
  EXPECT_EQ(engine::GameObject::FindObjectsOfType<camera::SubCamera>(true).size(), 1u);
  // Shown, then set up again: it is hidden and the main camera has its layers back.
  first->ShowSubCamera(true);
  EXPECT_EQ(main->cullingMask, ~Bits({"UI2"}));
  // Setting up again must hide with the old list before taking the new one. If the list were
  // replaced first, UI2 would not be given back and the mask would not return to -1.
  EXPECT_EQ(camera::SubCamera::CreateSubCamera("a/b/c", {}), first);
  EXPECT_FALSE(first->gameObject()->activeSelf());
  EXPECT_EQ(main->cullingMask, -1);
}

TEST_F(SubCameraTest, ItMovesAndTurnsTheMainCameraThroughTheModuleAndFollowsIt) {
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  // The raised parent tells world from local coordinates: written as a local position, {5, 12, -3}
  // would end up at a height of 22.
  rig->transform()->SetPosition({0, 10, 0});
  engine::Camera* main = MakeMainCamera("Main Camera", rig->transform());
  MakeGameManager();
  camera::SubCamera* sub = camera::SubCamera::CreateSubCamera("Sub", {});
  sub->ShowSubCamera(true);
  sub->SetMainCameraPos({5, 12, -3});
  sub->SetMainCameraRot({20, 30, 0});
  EXPECT_TRUE(Near(main->transform()->position(), {5, 12, -3}));
  EXPECT_TRUE(Near(main->transform()->rotation(), engine::Euler(20, 30, 0)));
  EXPECT_TRUE(Near(Module().Pos(), {5, 12, -3}));
  EXPECT_TRUE(Near(Module().Rot(), engine::Euler(20, 30, 0)));
  // The module has its turn in this frame and must keep the pose it was given, not put an earlier
  // one back.
  Frames(1);
  EXPECT_TRUE(Near(main->transform()->position(), {5, 12, -3}));
  EXPECT_TRUE(Near(sub->transform()->position(), {5, 12, -3}));
  EXPECT_TRUE(Near(sub->transform()->rotation(), engine::Euler(20, 30, 0)));
}

// With no game manager there is no camera module to go through, so the setters must write to the
// main camera's transform themselves.
TEST_F(SubCameraTest, WithoutAGameManagerTheEnginesMainCameraIsMovedDirectly) {
  engine::Camera* main = MakeMainCamera();
  camera::SubCamera* sub = camera::SubCamera::CreateSubCamera("Sub", {});
  EXPECT_EQ(sub->LastMainCamera(), main);
  sub->SetMainCameraPos({1, 1, 1});
  sub->SetMainCameraRot({0, 90, 0});
  EXPECT_TRUE(Near(main->transform()->position(), {1, 1, 1}));
  EXPECT_TRUE(Near(main->transform()->rotation(), engine::Euler(0, 90, 0)));
  // A position of no number or an endless one moves nothing.
  const float inf = std::numeric_limits<float>::infinity();
  for (const engine::Vector3& nowhere : {engine::Vector3(std::nanf(""), 1, 1), engine::Vector3(1, inf, 1)}) {
    sub->SetMainCameraPos(nowhere);
    EXPECT_TRUE(Near(main->transform()->position(), {1, 1, 1}));
  }
  // A destroyed main camera is looked up afresh.
  sub->transform()->SetParent(nullptr);
  // The sub camera was detached first because destroying an object destroys its children, and it
  // would have gone with the main camera.
  engine::Object::DestroyImmediate(main->gameObject());
  engine::Camera* next = MakeMainCamera("Next");
  EXPECT_EQ(sub->LastMainCamera(), next);
}

}  // namespace
}  // namespace camera_test
