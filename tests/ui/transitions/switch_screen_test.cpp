// The captured-screen switch on real bundles, cameras and render targets:
// the capture's size and drawing order, the timers of a transition, two
// transitions side by side, a transition without a cut-screen object and
// the releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/module_fixture.h"
#include "engine/animation/animation.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "ui/transitions/ui_switch_screen_update.h"
#include "ui/tween/ui_root_access.h"
#include "support/gpu.h"

namespace {

using ui::UI_SwitchScreen_Update;

// As a float this is a hair above a sixtieth of a second, so 30 steps come to half a second. The
// frame counts in the tests below rest on that.
constexpr float kDt = 0.016666668f;

// The clip does not play by itself, so a playing animation means that the switch started it. Its
// length of 1.2 s goes into the end time of each transition that uses this object.
const char* kCutScreen = R"({"name":"Cut_Screen","components":[{"type":"Animation","playAutomatically":false,
  "clip":"Cut_Screen","clips":[{"name":"Cut_Screen","length":1.2,"wrapMode":1}]}],
  "children":[{"name":"Mesh","components":[{"type":"SkinnedMeshRenderer"}]}]})";
const char* kDoor = R"({"name":"Door_201"})";

class UiCamera : public ui::UiRootAccess {
 public:
  engine::Camera* camera = nullptr;
  float ScreenWidthScale() override { return 1.0f; }
  float ScreenHeightScale() override { return 1.0f; }
  engine::Camera* UICamera() override { return camera; }
};

// Packs a cut-screen and a door template into real bundles and puts a UI camera under a root
// object. The switch keeps its host, templates and capture behind static functions, so each test
// has to end with a release or the next would inherit them.
class SwitchScreenTest : public assets_test::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    engine::RenderTargets::ResetForTests();
    assets::AssetBundleManifest m;
    m.AddBundle("cut_screen", {});
    m.AddBundle("door_201", {});
    assets::BundleWriter cut("cut_screen", false);
    cut.AddAsset("Cut_Screen", "template", kCutScreen);
    ASSERT_TRUE(cut.Write(dir_.str("data/Android/cut_screen")));
    assets::BundleWriter door("door_201", false);
    door.AddAsset("Door_201", "template", kDoor);
    ASSERT_TRUE(door.Write(dir_.str("data/Android/door_201")));
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
    ASSERT_TRUE(mw.Write(dir_.str("data/Android/Android")));
    Init();
    engine::GameObject* root = engine::GameObject::Create("GUIRoot", true);
    engine::GameObject* camObj = engine::GameObject::Create("UICamera", true);
    // The host is attached to the camera's parent, so the camera needs one.
    camObj->transform()->SetParent(root->transform(), false);
    uiCam_ = camObj->AddComponent<engine::Camera>();
    uiCam_->orthographic = true;
    uiCam_->orthographicSize = 3.75f;
    uiCam_->clearFlags = engine::CameraClearFlags::SolidColor;
    uiCam_->backgroundColor = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    access_.camera = uiCam_;
    ui::UiRootAccess::Set(&access_);
  }
  void TearDown() override {
    // Released first, while the bundle module and the UI camera the switch was built with are
    // still there.
    UI_SwitchScreen_Update::ReleaseAll();
    ui::UiRootAccess::Set(nullptr);
    ModuleFixture::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::Engine::Get().Step(kDt);
      Settle();
    }
  }
  // A host whose templates have arrived.
  UI_SwitchScreen_Update* Ready() {
    // Instance returns at once but the templates load over later frames, so this steps until the
    // cut-screen object is there, for at most 30 frames. The checks are EXPECT and not ASSERT
    // because a function that returns a value cannot use ASSERT.
    UI_SwitchScreen_Update* sw = UI_SwitchScreen_Update::Instance();
    for (int i = 0; i < 30 && !UI_SwitchScreen_Update::CutScreenObject(); ++i) Frames(1);
    EXPECT_NE(UI_SwitchScreen_Update::CutScreenObject(), nullptr);
    EXPECT_NE(UI_SwitchScreen_Update::DoorObject(), nullptr);
    return sw;
  }
  engine::Camera* SceneCamera(const char* name, engine::Color clear) {
    auto* cam = engine::GameObject::Create(name, true)->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = clear;
    return cam;
  }
  UiCamera access_;
  engine::Camera* uiCam_ = nullptr;
};

// The host is a sibling of the UI camera, not its child. Its own camera draws layer 5 only (0x20
// is bit 5) and clears just the depth, so it adds to the picture already drawn. It stays disabled
// until a transition needs it.
TEST_F(SwitchScreenTest, TheHostItsCameraAndItsClones) {
  UI_SwitchScreen_Update* sw = Ready();
  engine::GameObject* host = sw->gameObject();
  EXPECT_EQ(host->name(), "UI_SwitchScreen_Update");
  EXPECT_EQ(host->transform()->parent(), uiCam_->transform()->parent());
  EXPECT_EQ(host->transform()->localPosition(), engine::Vector3(0, 0, 60));
  engine::Camera* show = UI_SwitchScreen_Update::ShowCamera();
  ASSERT_NE(show, nullptr);
  EXPECT_TRUE(show->orthographic);
  EXPECT_EQ(show->cullingMask, 0x20);
  EXPECT_EQ(show->clearFlags, engine::CameraClearFlags::Depth);
  EXPECT_FALSE(show->enabled());
  EXPECT_FLOAT_EQ(sw->cutScreenAnimLength(), 1.2f);
  EXPECT_FALSE(UI_SwitchScreen_Update::CutScreenObject()->activeSelf());
  EXPECT_EQ(UI_SwitchScreen_Update::DoorObject()->transform()->localPosition(), engine::Vector3(1, 0, 0));
}

// The list is drawn from its end to its start, the opposite of ScreenSwitchBase: the first camera
// added ends up on top. Here the UI camera is listed first, so its red clear covers the scene
// camera's blue.
TEST_F(SwitchScreenTest, TheCaptureIsSizedByItsHeightAndDrawsTheFirstListedCameraLast) {
  ZQ_REQUIRE_GPU();
  UI_SwitchScreen_Update* sw = Ready();
  engine::Camera* scene = SceneCamera("SceneCam", engine::Color(0, 0, 1, 1));
  sw->ClearCamera();
  sw->AddCamera(uiCam_);
  sw->AddCamera(scene);
  sw->AddCamera(uiCam_);  // listed once
  // The arguments are the depth bits and the height; the width follows from the screen's shape and
  // is cut to a whole number. 320 * 1920 / 1080 is 568.9, giving 568, and 480 gives 853.3, so 853.
  sw->SetSwitchScreenParam(24, 320);
  sw->DoCaptureAndPlay(0.5f, 0.3f, false, nullptr);
  auto rt = UI_SwitchScreen_Update::CaptureTexture();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->width(), 568);  // 320 high on 1920 x 1080
  EXPECT_EQ(rt->height(), 320);
  EXPECT_EQ(rt->depth(), 24);
  // The render log has the scene camera's draw first, then the UI camera's.
  std::vector<std::string> order;
  for (const auto& d : engine::RenderLog::draws())
    if (d.onDemand) order.push_back(d.cameraName);
  EXPECT_EQ(order, (std::vector<std::string>{"SceneCam", "UICamera"}));
  // The picture is the UI camera's clear, on top; and it can be looked at.
  auto pic = UI_SwitchScreen_Update::CapturePicture();
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetPixel(10, 10), (engine::Color32{255, 0, 0, 255}));
  EXPECT_FALSE(pic->EncodeToPNG().empty());
  EXPECT_TRUE(uiCam_->targetTexture() == nullptr);  // back on the screen
  EXPECT_TRUE(engine::RenderTargets::active() == nullptr);

  sw->SetSwitchScreenParam(16, 480);
  // Called while the first transition is still running. The new size and depth must apply to this
  // capture at once.
  sw->DoCaptureAndPlay(0.5f, 0.3f, false, nullptr);
  EXPECT_EQ(UI_SwitchScreen_Update::CaptureTexture()->width(), 853);
  EXPECT_EQ(UI_SwitchScreen_Update::CaptureTexture()->depth(), 16);
}

// The end comes after the delay, the clip and the hold: 0.5 + 1.2 + 0.3 = 2.0 s, which is 120
// steps. As a timer sees only the time of earlier updates, it fires in the frame after those, the
// 121st.
TEST_F(SwitchScreenTest, TimersOfATransitionAndItsCompletionOnce) {
  UI_SwitchScreen_Update* sw = Ready();
  int done = 0;
  int doneFrame = 0;
  const int start = engine::Time::frameCount();
  sw->DoCaptureAndPlay(0.5f, 0.3f, true, [&] {
    ++done;
    doneFrame = engine::Time::frameCount();
  });
  // The cover goes up within the call itself, before any frame has run; only the clip waits for
  // the delay.
  EXPECT_TRUE(UI_SwitchScreen_Update::ShowCamera()->enabled());
  EXPECT_TRUE(UI_SwitchScreen_Update::CutScreenObject()->activeSelf());
  EXPECT_TRUE(UI_SwitchScreen_Update::DoorObject()->activeSelf());
  EXPECT_TRUE(sw->BlackBGShown());
  // A timer fires at the first frame update whose earlier updates add up to
  // its time; a call between frames starts counting at the next one.
  auto* anim = UI_SwitchScreen_Update::CutScreenObject()->GetComponentInChildren<engine::Animation>(true);
  Frames(30);
  EXPECT_FALSE(anim->isPlaying());
  Frames(1);  // 0.5 s counted: the clip starts
  EXPECT_TRUE(anim->isPlaying());
  // This brings the count to 120 frames, the last one in which the completion must not have run
  // yet.
  Frames(89);
  EXPECT_EQ(done, 0);
  Frames(1);  // 2.0 s = 0.5 + 1.2 + 0.3 counted
  EXPECT_EQ(done, 1);
  EXPECT_EQ(doneFrame - start, 121);
  EXPECT_FALSE(UI_SwitchScreen_Update::ShowCamera()->enabled());
  EXPECT_FALSE(UI_SwitchScreen_Update::CutScreenObject()->activeSelf());
  EXPECT_FALSE(sw->BlackBGShown());
  // Another second of frames shows that the timer is gone after firing and does not repeat.
  Frames(60);
  EXPECT_EQ(done, 1);
}

// The capture samples as the switch's filter mode says, and has no mipmaps.
TEST_F(SwitchScreenTest, TheCaptureTakesTheSwitchsFilterMode) {
  UI_SwitchScreen_Update* sw = Ready();
  EXPECT_EQ(sw->m_FilterMode, 1) << "bilinear by default";
  for (const engine::FilterMode mode :
       {engine::FilterMode::Bilinear, engine::FilterMode::Point, engine::FilterMode::Trilinear}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Set before the call, because the mode is read when the capture is made. Each pass starts a
    // further transition over the ones still running, and the newest capture is the one looked at.
    sw->m_FilterMode = static_cast<int>(mode);
    sw->DoCaptureAndPlay(0.5f, 0.3f, false, nullptr);
    auto rt = UI_SwitchScreen_Update::CaptureTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->filterMode, mode);
    EXPECT_FALSE(rt->useMipMap);
  }
}

// Each transition has its own timers. The first ends in frame 181, which is 60 + 121; the second
// starts 60 frames later and ends in frame 241, well within the last 120 stepped here. The cover
// is shared, so only the end of the last one still running may take it down.
TEST_F(SwitchScreenTest, TwoTransitionsRunBesideEachOtherEachCompletingOnce) {
  UI_SwitchScreen_Update* sw = Ready();
  int first = 0, second = 0;
  sw->DoCaptureAndPlay(1.5f, 0.3f, false, [&] { ++first; });  // ends at 3.0 s
  auto firstCapture = UI_SwitchScreen_Update::CaptureTexture();
  Frames(60);
  sw->DoCaptureAndPlay(1.5f, 0.3f, false, [&] { ++second; });  // ends at 4.0 s
  EXPECT_NE(UI_SwitchScreen_Update::CaptureTexture(), firstCapture);  // replaced
  Frames(121);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(sw->Playing());
  // The second, still under way, keeps the cover up past the first end.
  EXPECT_TRUE(UI_SwitchScreen_Update::ShowCamera()->enabled());
  EXPECT_TRUE(UI_SwitchScreen_Update::CutScreenObject()->activeSelf());
  Frames(120);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(sw->Playing());
  EXPECT_FALSE(UI_SwitchScreen_Update::ShowCamera()->enabled());  // the last end took it down
  EXPECT_FALSE(UI_SwitchScreen_Update::CutScreenObject()->activeSelf());
}

// With no clip to play, its length counts as nothing: the end is at 0.2 + 0.3 = 0.5 s, so in frame
// 31. Ready is not used, since it expects the templates to arrive.
TEST_F(SwitchScreenTest, WithoutACutScreenObjectATransitionStillEndsAndCallsBack) {
  // The names must be set before Instance creates the host that loads by them.
  UI_SwitchScreen_Update::SetPrefabName("No_Such_Cut", "No_Such_Door");
  UI_SwitchScreen_Update* sw = UI_SwitchScreen_Update::Instance();
  int done = 0;
  sw->DoCaptureAndPlay(0.2f, 0.3f, false, [&] { ++done; });  // before the host's first frame, too
  Frames(30);
  EXPECT_EQ(done, 0);
  Frames(1);
  EXPECT_EQ(done, 1);
  UI_SwitchScreen_Update::ReleaseAll();
  // The names are static and outlive the host, so they are put back for the tests that follow.
  UI_SwitchScreen_Update::SetPrefabName("Cut_Screen", "Door_201");
}

// Releasing cancels: the completion and the delayed call are dropped, not run early. A caller that
// waits for its callback must not count on it after a ReleaseAll.
TEST_F(SwitchScreenTest, ReleaseAllMidTransitionUncoversAndDestroysTheHostAtOnce) {
  UI_SwitchScreen_Update* sw = Ready();
  int done = 0;
  sw->DoCaptureAndPlay(0.5f, 0.3f, false, [&] { ++done; });
  int late = 0;
  sw->DelayCallLuaFunction(1.0f, [&] { ++late; });
  Frames(10);
  // The reference turns false once its object is destroyed, which a plain pointer could not show.
  // It is taken before the release, as the switch itself is gone afterwards.
  engine::Ref<engine::GameObject> host(sw->gameObject());
  UI_SwitchScreen_Update::ReleaseAll();
  EXPECT_FALSE(host);
  EXPECT_EQ(engine::GameObject::Find("UI_SwitchScreen_Update"), nullptr);
  EXPECT_EQ(UI_SwitchScreen_Update::CaptureTexture(), nullptr);
  // 200 frames are about 3.3 s, past both the delayed call at 1.0 s and the completion at 2.0 s,
  // so a timer that had survived would have fired by now.
  Frames(200);
  EXPECT_EQ(done, 0);  // a pending completion never runs
  EXPECT_EQ(late, 0);
  // A new host loads the templates again and works.
  UI_SwitchScreen_Update* again = Ready();
  EXPECT_FALSE(again->Playing());
}

}  // namespace
