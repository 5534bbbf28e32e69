// The small camera helpers: the depth mode, the near plane, the preview and
// the orbit, and the generic map scene control.
#include "camera/camera_depth_mode.h"
#include "camera/camera_near_plane.h"
#include "camera/camera_preview.h"
#include "camera/generic_map_scene_ctrl.h"
#include "camera_fixture.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/ui/graphics.h"

namespace camera_test {
namespace {

using SmallCameras = CameraFixture;
using engine::DepthTextureMode::Depth;
using engine::DepthTextureMode::DepthNormals;
using engine::DepthTextureMode::None;

// The component writes the camera's whole depth texture mode: Depth when it becomes enabled, None
// when it becomes disabled. Adding it to an active object enables it at once, so the first check
// holds before a frame has run.
TEST_F(SmallCameras, TheDepthModeFollowsTheComponentsEnabledState) {
  engine::GameObject* go = engine::GameObject::Create("Cam");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->depthTextureMode = DepthNormals;
  auto* mode = go->AddComponent<camera::CameraDepthMode>();
  EXPECT_EQ(cam->depthTextureMode, Depth);  // assigned, not combined
  Frames(1);  // its start repeats it
  EXPECT_EQ(cam->depthTextureMode, Depth);
  // Both flags are set so that the next check can tell clearing from masking: taking only Depth
  // out would leave DepthNormals, while the expected result is None.
  cam->depthTextureMode = Depth | DepthNormals;
  mode->SetEnabled(false);
  EXPECT_EQ(cam->depthTextureMode, None);
  mode->SetEnabled(true);
  mode->SetEnabled(false);
  mode->SetEnabled(true);
  EXPECT_EQ(cam->depthTextureMode, Depth);
  // Deactivating the object disables the component as well, though its own enabled flag stays
  // true, so the mode must drop to None by this path too.
  go->SetActive(false);
  EXPECT_EQ(cam->depthTextureMode, None);
}

// The camera at the origin looking along +z, near 0.3: points and what they project to.
struct NearCase {
  const char* name;
  // A world position. With the camera unrotated at the origin, its z alone decides which side of
  // the plane it is on.
  engine::Vector3 point;
  // The expected return value: true only for a point strictly behind the plane, which therefore
  // had to be moved.
  bool hit;
  // The expected output, which is the zero vector when nothing was projected.
  engine::Vector3 out;
};

class NearPlane : public CameraFixture, public ::testing::WithParamInterface<NearCase> {};

// A point behind the plane is pushed along the normal by its signed distance. For {1, 2, -5} that
// distance is -5 - 0.3 = -5.3, so it moves 5.3 along +z and lands on z = 0.3 with x and y
// unchanged.
TEST_P(NearPlane, PointsBehindThePlaneMoveOntoItAlongTheView) {
  const NearCase& c = GetParam();
  auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->nearClipPlane = 0.3f;
  camera::CameraNearPlane plane(*cam);
  EXPECT_TRUE(Near(plane.Center, {0, 0, 0.3f}));
  EXPECT_TRUE(Near(plane.NearPlane.normal, {0, 0, 1}));
  // The plane satisfies dot(normal, p) + distance = 0, so a plane 0.3 ahead of the origin has
  // distance -0.3.
  EXPECT_FLOAT_EQ(plane.NearPlane.distance, -0.3f);
  // A non-zero start value shows that ProjectPoint overwrites its output with zero when it returns
  // false, rather than leaving the caller's value in place.
  engine::Vector3 out{9.0f};
  EXPECT_EQ(plane.ProjectPoint(c.point, out), c.hit);
  EXPECT_TRUE(Near(out, c.out));
}

// OnThePlane uses the same 0.3f literal as the near distance, so it tests the exact boundary,
// where the signed distance is 0 and the point is not moved. The row names become part of the test
// names and so may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, NearPlane,
                         ::testing::Values(NearCase{"BehindTheCamera", {1, 2, -5}, true, {1, 2, 0.3f}},
                                           NearCase{"BetweenCameraAndPlane", {0, 0, 0.1f}, true, {0, 0, 0.3f}},
                                           NearCase{"OnThePlane", {4, 4, 0.3f}, false, {0, 0, 0}},
                                           NearCase{"Beyond", {0, 0, 7}, false, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallCameras, TheNearPlaneTellsWhetherTwoPointsLieOnTheSameSide) {
  auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->nearClipPlane = 0.3f;
  camera::CameraNearPlane plane(*cam);
  // A reference point on the positive side, one unit past the plane at z = 1.3.
  const engine::Vector3 ahead = plane.Center + plane.Forward;
  EXPECT_TRUE(plane.NearPlane.SameSide({5, 0, 9}, ahead));
  EXPECT_FALSE(plane.NearPlane.SameSide({0, 0, -2}, ahead));
  EXPECT_FALSE(plane.NearPlane.SameSide({1, 1, 0.3f}, ahead));  // on the plane counts as behind it
  // Signed distances of 0 and -4.3 share a side, because only a distance above 0 counts as in
  // front.
  EXPECT_TRUE(plane.NearPlane.SameSide({1, 1, 0.3f}, {0, 0, -4}));
}

TEST_F(SmallCameras, ANearPlaneNeverBoundProjectsNothingAndABoundOneFollowsItsSnapshot) {
  camera::CameraNearPlane plane;
  engine::Vector3 out{1.0f};
  // A default-constructed plane has no camera behind it, so even a far negative point is refused,
  // and the output is still reset from 1 to 0.
  EXPECT_FALSE(plane.ProjectPoint({0, 0, -100}, out));
  EXPECT_TRUE(Near(out, {0, 0, 0}));
  auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
  // A yaw of 90 degrees turns the view from +z to +x. The pose and the near distance are both set
  // before SetCamera, so the plane is taken from their final values.
  cam->transform()->SetPositionAndRotation({10, 0, 0}, engine::Euler(0, 90, 0));  // looking along +x
  cam->nearClipPlane = 1.0f;
  plane.SetCamera(*cam);
  // The plane stands at x = 10 + 1 = 11. The point at x = 9 is 2 behind it and moves 2 along +x,
  // keeping its y and z.
  EXPECT_TRUE(plane.ProjectPoint({9, 3, 2}, out));
  EXPECT_TRUE(Near(out, {11, 3, 2}));
}

TEST_F(SmallCameras, APreviewBindsItsOneTextureToOneCameraAtATime) {
  engine::GameObject* ui = engine::GameObject::Create("Preview", true);
  auto* image = ui->AddComponent<engine::RawImage>();
  auto* first = engine::GameObject::Create("First")->AddComponent<engine::Camera>();
  auto* second = engine::GameObject::Create("Second")->AddComponent<engine::Camera>();
  auto* preview = ui->AddComponent<camera::CameraPreview>();
  // Before the start there is no texture: the camera is kept and keeps the screen.
  preview->SetCamera(first);
  EXPECT_EQ(preview->ObjectCamera.get(), first);
  EXPECT_EQ(first->targetTexture(), nullptr);
  // The first frame runs the component's start, which creates the texture, hands it to the camera
  // kept since SetCamera and shows it in the RawImage on the same object.
  Frames(1);
  auto texture = preview->PreviewTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 1920);
  EXPECT_EQ(texture->height(), 1080);
  EXPECT_EQ(texture->depth(), 0);
  EXPECT_EQ(texture->format(), engine::RenderTextureFormat::Default);
  EXPECT_EQ(texture->filterMode, engine::FilterMode::Point);
  EXPECT_EQ(first->targetTexture(), texture);
  EXPECT_EQ(image->texture, texture);
  // A second camera takes the texture; the first draws to the screen again.
  preview->SetCamera(second);
  EXPECT_EQ(second->targetTexture(), texture);
  EXPECT_EQ(first->targetTexture(), nullptr);
  EXPECT_EQ(preview->PreviewTexture(), texture);
  // Passing null is ignored: the preview keeps its current camera instead of unbinding it.
  preview->SetCamera(nullptr);
  EXPECT_EQ(preview->ObjectCamera.get(), second);
}

// A preview closed with its panel (destroyed at the frame's end) gives its
// camera the screen back and holds its texture no more; a camera another
// owner has given its own texture keeps that one.
TEST_F(SmallCameras, AClosedPreviewGivesItsCameraTheScreenBackAndLetsItsTextureGo) {
  for (const bool retargeted : {false, true}) {
    SCOPED_TRACE(retargeted ? "the camera took another texture" : "the camera draws into the preview");
    engine::GameObject* ui = engine::GameObject::Create("Preview", true);
    ui->AddComponent<engine::RawImage>();
    auto* cam = engine::GameObject::Create("Shown")->AddComponent<engine::Camera>();
    auto* preview = ui->AddComponent<camera::CameraPreview>();
    preview->SetCamera(cam);
    Frames(1);
    // A weak pointer keeps the test from holding the texture alive itself, which would make the
    // expiry check below fail.
    std::weak_ptr<engine::RenderTexture> texture = preview->PreviewTexture();
    ASSERT_EQ(cam->targetTexture(), texture.lock());
    auto own = std::make_shared<engine::RenderTexture>(64, 64, 0);
    // The camera is given its own texture after the preview has bound one, so closing must compare
    // the camera's target with the preview's texture before it clears anything.
    if (retargeted) cam->set_targetTexture(own);
    engine::Object::Destroy(ui);
    // Destroy takes effect at the end of a frame, so the clean-up can only be seen after this one.
    Frames(1);
    EXPECT_EQ(cam->targetTexture(), retargeted ? own : nullptr);
    EXPECT_TRUE(texture.expired());
    // The camera is not part of the preview's object and would otherwise live on into the second
    // pass.
    engine::Object::DestroyImmediate(cam->gameObject());
  }
}

TEST_F(SmallCameras, TheOrbitCirclesTheTargetFacingItAndHoldsWhilePaused) {
  engine::GameObject* target = engine::GameObject::Create("Target");
  target->transform()->SetPosition({0, 0, 0});
  engine::GameObject* go = engine::GameObject::Create("Orbiter");
  go->transform()->SetPosition({0, 5, -10});
  auto* rotate = go->AddComponent<camera::CameraRotate>();
  rotate->target = target->transform();
  Frames(60);  // one second at the default 0.1: 2 degrees, clockwise seen from above
  const engine::Vector3 p = go->transform()->position();
  // Negating both coordinates makes the start at z = -10 read as angle 0. After 2 degrees the
  // orbiter is near x = -0.35, z = -9.99, which reads as +2; 57.29578 turns radians into degrees.
  EXPECT_NEAR(std::atan2(-p.x, -p.z) * 57.29578f, 2.0f, 0.05f);
  EXPECT_NEAR(p.y, 5.0f, 1e-4f);
  EXPECT_NEAR(std::hypot(p.x, p.z), 10.0f, 1e-3f);
  engine::Time::SetTimeScale(0.0f);
  // Moving the target while time stands still separates the two halves of the update: the position
  // must hold, yet the orbiter must still turn to face the new place.
  target->transform()->SetPosition({3, 0, 0});
  Frames(10);
  EXPECT_TRUE(Near(go->transform()->position(), p));
  EXPECT_TRUE(Near(go->transform()->forward(), glm::normalize(engine::Vector3(3, 0, 0) - p), 1e-3f));
  // The time scale is global to the engine, so it is put back before the test ends.
  engine::Time::SetTimeScale(1.0f);
}

// A script puts the orbited target where no number is, or at an infinity,
// for one frame: the orbiter holds where it stood, then circles on.
TEST_F(SmallCameras, AnOrbitedTargetPutWhereNoNumberIsAndBackIsCircledAgain) {
  Scripts();
  engine::GameObject* target = engine::GameObject::Create("Target");
  engine::GameObject* go = engine::GameObject::Create("Orbiter");
  go->transform()->SetPosition({0, 5, -10});
  go->AddComponent<camera::CameraRotate>()->target = target->transform();
  // Lua divides by zero without an error, giving NaN for 0/0 and infinities for 1/0 and -1/0, so
  // each row spoils one axis in a different way.
  for (const char* lost : {"Vector3.New(0/0, 0, 0)", "Vector3.New(0, 1/0, 0)", "Vector3.New(0, 0, -1/0)"}) {
    SCOPED_TRACE(lost);
    Frames(10);
    const engine::Vector3 held = go->transform()->position();
    ASSERT_TRUE(Run(std::string("GameObject.Find('Target').transform.position = ") + lost));
    Frames(1);
    EXPECT_TRUE(Near(go->transform()->position(), held));
    ASSERT_TRUE(Run("GameObject.Find('Target').transform.position = Vector3.New(0, 0, 0)"));
    Frames(10);
    const engine::Vector3 p = go->transform()->position();
    // The original height and radius must survive the bad frame. A NaN left in the position would
    // fail here, since a comparison with NaN is false.
    EXPECT_NEAR(p.y, 5.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(p.x, p.z), 10.0f, 1e-3f);
    EXPECT_TRUE(Near(go->transform()->forward(), glm::normalize(-p), 1e-3f));
  }
}

// A scene's orbit whose speed is past any float (an authored 1e39 reads as
// an infinity), or one whose turn in a frame is (3e38 at ten frames a
// second): the orbiter holds where it stands facing its target, and never
// goes where no number is.
TEST_F(SmallCameras, AnOrbitPastAnySpeedHoldsFacingItsTarget) {
  // The largest float is about 3.4e38. The default speed of 0.1 turns 2 degrees a second, or 20
  // per unit of speed, so 3e38 is finite itself but would turn 3e38 * 20 * 0.1 = 6e38 degrees in
  // one of these frames.
  for (const char* speed : {"1e39", "-1e39", "3e38"}) {
    SCOPED_TRACE(speed);
    engine::GameObject* target = engine::GameObject::Create("Focus");
    auto t = engine::Template::Parse(std::string(R"({"name": "Orbiter", "position": [0, 5, -10], "components": [
        {"type": "CameraRotate", "target": "/Focus", "speedMod": )") + speed + "}]}");
    ASSERT_TRUE(t.has_value());
    engine::GameObject* go = engine::Object::Instantiate(*t);
    ASSERT_NE(go, nullptr);
    Frames(3, 0.1f);
    const engine::Vector3 p = go->transform()->position();
    EXPECT_TRUE(Near(p, {0, 5, -10}, 1e-4f));
    EXPECT_TRUE(Near(go->transform()->forward(), glm::normalize(-p), 1e-4f));
    // Moving the target shows that only the turn is dropped: the orbiter stays put but still looks
    // at the new position.
    target->transform()->SetPosition({3, 0, 0});
    Frames(1, 0.1f);
    EXPECT_TRUE(Near(go->transform()->position(), p, 1e-4f));
    EXPECT_TRUE(Near(go->transform()->forward(), glm::normalize(engine::Vector3(3, 0, 0) - p), 1e-4f));
    engine::Object::DestroyImmediate(go);
    // The template finds its target by the path /Focus, so the old one must be gone before the
    // next pass creates another of that name.
    engine::Object::DestroyImmediate(target);
  }
}

// The map camera controller as the map layer will have it: what the scene
// control asked of it.
struct MapCtrl : engine::Behaviour, camera::IMapCameraCtrl {
  // Call names in order of arrival, so that a test can check both the sequence and that nothing
  // was repeated.
  std::vector<std::string> calls;
  std::vector<float> bounds;
  // The installed callbacks are stored rather than run, which lets a test fire them itself or see
  // that they are empty.
  std::function<void(engine::GameObject*)> tap;
  std::function<void(float, float)> pan;
  void Begin() override { calls.push_back("Begin"); }
  void End() override { calls.push_back("End"); }
  void InitSceneBound(const std::vector<float>& b) override {
    calls.push_back("Bounds");
    bounds = b;
  }
  void SetOnTapAction(std::function<void(engine::GameObject*)> f) override { tap = std::move(f); }
  void SetOnPanAction(std::function<void(float, float)> f) override { pan = std::move(f); }
};

TEST_F(SmallCameras, TheMapSceneControlSwitchesTheControllerWithItsObjectAndSendsTheBoundsOnce) {
  engine::GameObject* scene = engine::GameObject::Create("MapScene");
  // The object is inactive while it is wired up, so the component is not enabled before its
  // controller and corner points are set.
  scene->SetActive(false);
  auto* ctrl = engine::GameObject::Create("MapCamera")->AddComponent<MapCtrl>();
  auto* map = scene->AddComponent<camera::GenericMapSceneCtrl>();
  engine::GameObject* lb = engine::GameObject::Create("LB");
  lb->transform()->SetPosition({-50, 0, -30});
  engine::GameObject* rt = engine::GameObject::Create("RT");
  rt->transform()->SetPosition({70, 5, 40});
  map->CameraCtrl = ctrl;
  map->_PointLB = lb->transform();
  map->_PointRT = rt->transform();
  scene->SetActive(true);
  Frames(1);
  // Enabling sends Begin at once and the start in the first frame sends the bounds, hence this
  // order.
  EXPECT_EQ(ctrl->calls, (std::vector<std::string>{"Begin", "Bounds"}));
  // The bounds are x and z of the lower corner, then x and z of the upper one. The height of 5 on
  // the second point is dropped.
  EXPECT_EQ(ctrl->bounds, (std::vector<float>{-50, -30, 70, 40}));
  scene->SetActive(false);
  scene->SetActive(true);
  Frames(1);
  // Each switch of the object sends End or Begin again, but a component starts only once, so no
  // second Bounds appears.
  EXPECT_EQ(ctrl->calls, (std::vector<std::string>{"Begin", "Bounds", "End", "Begin"}));
}

TEST_F(SmallCameras, ScriptsInstallTheMapCallbacksAndTheLastPairWins) {
  engine::GameObject* scene = engine::GameObject::Create("MapScene");
  auto* ctrl = engine::GameObject::Create("MapCamera")->AddComponent<MapCtrl>();
  auto* map = scene->AddComponent<camera::GenericMapSceneCtrl>();
  map->CameraCtrl = ctrl;
  MakeGameManager();
  Scripts();
  lua::State& s = *script::LuaManager::Find()->state();
  // The component itself becomes a Lua global, so the script calls SetRayActions through the same
  // binding that game scripts use.
  s.SetGlobal("map", map);
  ASSERT_TRUE(Run(R"(
    trace = ""
    map:SetRayActions(function(go) trace = trace .. "tap1;" end, function(x, z) trace = trace .. "pan1;" end)
    map:SetRayActions(function(go) trace = trace .. "tap:" .. go.name .. ";" end,
                      function(x, z) trace = trace .. "pan:" .. x .. "," .. z .. ";" end)
  )"));
  // Calling the stored functions directly stands in for a tap and a pan. Only the second pair may
  // leave a trace, and the object must reach Lua as one whose name can be read.
  ctrl->tap(scene);
  ctrl->pan(1.5f, -2.0f);
  EXPECT_EQ(Global("trace").AsString(), "tap:MapScene;pan:1.5,-2;");
  ASSERT_TRUE(Run("map:SetRayActions(nil, nil)"));
  // A nil from Lua must arrive as an empty std::function, not as a wrapper around nil, so that a
  // test of the function before a call works.
  EXPECT_FALSE(ctrl->tap);
  EXPECT_FALSE(ctrl->pan);
}

}  // namespace
}  // namespace camera_test
