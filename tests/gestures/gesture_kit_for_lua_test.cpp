// The scripts' tap bridge on a fixture scene: the client's script state with
// the gesture kit's names bound, a camera looking at box colliders, taps
// injected through the engine's input and frames stepped; the functions
// called are real script functions. The demo's script pans, pinches and
// taps the same scene.
#include <fstream>
#include <sstream>

#include "engine/render/camera.h"
#include "engine/physics/physics.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "gesture_fixture.h"
#include "gestures/gesture_kit.h"
#include "gestures/gesture_kit_for_lua.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "gestures/install.h"
#include "script/script_fixture.h"

namespace {

using gestures::GestureKit;
using gestures::GestureKitForLua;
using gesturetest::Log;

// A camera 10 units in front of the origin looking along +z, a crate at the
// origin (the screen's centre) and a barrel to its right.
void BuildFixtureScene(const std::string& suffix = "") {
  engine::GameObject* cam = engine::GameObject::Create("SceneCamera" + suffix);
  cam->AddComponent<engine::Camera>();
  cam->transform()->SetPosition({0, 0, -10});
  engine::GameObject* crate = engine::GameObject::Create("Crate" + suffix);
  crate->AddComponent<engine::BoxCollider>()->set_size({2, 2, 2});
  engine::GameObject* barrel = engine::GameObject::Create("Barrel" + suffix);
  barrel->transform()->SetPosition({4, 0, 0});
  barrel->AddComponent<engine::SphereCollider>()->set_radius(1.0f);
}

std::string ReadDemoScript(const char* name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/lua/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TapBridge : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetDpi(254.0f);  // 100 pixels a centimetre
    gestures::InstallGestures();
    files_["Demo/DemoGestures.lua"] = ReadDemoScript("Demo/DemoGestures.lua");
    Start();
    ASSERT_TRUE(Run("hits = {} "
                    "function Hit(tag) return function(go) hits[#hits + 1] = tag .. ':' .. go.name end end"));
  }
  void TearDown() override {
    gestures::UninstallGestures();
    ScriptFixture::TearDown();
  }
  static void Frame() { engine::Engine::Get().Step(0.1f); }
  static void TapAt(float x, float y) {
    engine::Input::InjectPointerDown(0, {x, y});
    Frame();
    engine::Input::InjectPointerUp(0, {x, y});
    Frame();
  }
  // The script's record of the calls, "<tag>:<object>" each.
  Log Hits() {
    Log out;
    const auto n = static_cast<int>(S().GetGlobal("hits").AsTable().Length());
    for (int i = 1; i <= n; ++i) out.push_back(S().GetGlobal("hits").AsTable().Get<std::string>(i));
    return out;
  }
};

TEST_F(TapBridge, ATapOnASceneObjectCallsTheScriptWithIt) {
  BuildFixtureScene();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCamera')) "
                  "GestureKitForLua.AddClick('a', Hit('a')) "
                  "GestureKitForLua.AddClick('b', Hit('b'))"));
  EXPECT_NE(GestureKitForLua::mainCamera(), nullptr);
  TapAt(960, 540);
  // To the right of the crate, where the barrel stands (4 units at 10 from the camera).
  const engine::Vector3 barrel = GestureKitForLua::mainCamera()->WorldToScreenPoint({4, 0, 0});
  TapAt(barrel.x, barrel.y);
  TapAt(100, 1000);  // nothing there
  EXPECT_EQ(Hits(), (Log{"a:Crate", "b:Crate", "a:Barrel", "b:Barrel"}));
}

// A tap that begins over a UI element reaches no scene collider, even with
// the crate right behind the button.
TEST_F(TapBridge, ATapOverTheUiReachesNoSceneCollider) {
  BuildFixtureScene();
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  engine::GameObject* button = engine::GameObject::Create("Button", true);
  button->transform()->SetParent(canvas->transform(), false);
  button->rectTransform()->SetSizeDelta({300, 100});
  button->AddComponent<engine::Image>();
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCamera')) "
                  "GestureKitForLua.AddClick('a', Hit('a'))"));
  TapAt(960, 540);
  EXPECT_TRUE(Hits().empty());
  ASSERT_TRUE(GestureKitForLua::RecognizerOf("a"));
  EXPECT_TRUE(GestureKitForLua::RecognizerOf("a")->isOnUI);
  // Below the button the crate is hit.
  TapAt(960, 460);
  EXPECT_EQ(Hits(), (Log{"a:Crate"}));
}

// A taken key is an error to the script and changes nothing; a removed key
// can be taken again; removing a key that is not there only warns; a tap
// whose finger moves 1.5 cm calls nothing.
TEST_F(TapBridge, KeysAndFailedTaps) {
  BuildFixtureScene();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCamera')) "
                  "GestureKitForLua.AddClick('a', Hit('a'))"));
  ASSERT_TRUE(Run("ok, err = pcall(GestureKitForLua.AddClick, 'a', Hit('again'))"));
  EXPECT_FALSE(S().GetGlobal("ok").AsBool());
  EXPECT_NE(S().GetGlobal("err").AsString().find("the key \"a\" is already taken"), std::string::npos)
      << S().GetGlobal("err").AsString();
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 1u);
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"a:Crate"}));

  engine::LogCapture logs;
  ASSERT_TRUE(Run("GestureKitForLua.RemoveClick('a') GestureKitForLua.RemoveClick('a') "
                  "gk = GestureKitForLua.New() GestureKitForLua.AddClick('a', Hit('new'))"));
  EXPECT_FALSE(S().GetGlobal("gk").IsNil());
  EXPECT_TRUE(logs.Contains(engine::LogType::Warning, "Trying to remove gesture recognizer that has not been added: "));
  EXPECT_EQ(logs.Count(engine::LogType::Error), 0u);
  engine::Input::InjectPointerDown(0, {960, 540});
  Frame();
  engine::Input::InjectPointerMove(0, {960, 390});
  Frame();
  engine::Input::InjectPointerUp(0, {960, 390});
  Frame();
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"a:Crate", "new:Crate"}));
}

// A touch the system takes away (a call coming in, an edge gesture, the app
// sent to the background) is no tap: the finger was never lifted, and the
// script hears nothing of the object under it, as a button under it gets no
// click. The next real tap is heard as ever.
TEST_F(TapBridge, ATouchTheSystemCancelsCallsNothing) {
  BuildFixtureScene();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCamera')) "
                  "GestureKitForLua.AddClick('a', Hit('a'))"));
  engine::Input::InjectPointerDown(0, {960, 540});
  Frame();
  engine::Input::InjectPointerCancel(0);
  Frame();
  Frame();
  EXPECT_TRUE(Hits().empty());
  // A cancel through the touch feed, after a small move, is the same.
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, {960, 540});
  Frame();
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {965, 540});
  Frame();
  engine::Input::InjectTouch(0, engine::TouchPhase::Canceled, {965, 540});
  Frame();
  Frame();
  EXPECT_TRUE(Hits().empty());
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"a:Crate"}));
}

// Without a camera a tap casts nothing (a warning says why); a function may
// remove its own click while it is called.
TEST_F(TapBridge, NoCameraCastsNothingAndAFunctionMayRemoveItsClick) {
  BuildFixtureScene();
  ASSERT_TRUE(Run("GestureKitForLua.AddClick('self', function(go) "
                  "  hits[#hits + 1] = 'self:' .. go.name; GestureKitForLua.RemoveClick('self') end)"));
  engine::LogCapture logs;
  TapAt(960, 540);
  EXPECT_TRUE(Hits().empty());
  EXPECT_TRUE(logs.Contains(engine::LogType::Warning, "GestureKitForLua: a tap with no camera to cast through"));
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCamera'))"));
  TapAt(960, 540);
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"self:Crate"}));
  EXPECT_FALSE(GestureKitForLua::HasClick("self"));
  EXPECT_TRUE(GestureKit::instance().recognizers().empty());
}

// A scene left without removing its clicks no longer calls its scripts, and
// the next scene can take the same key.
TEST_F(TapBridge, ClicksOfASceneThatWasLeftCallNothing) {
  engine::SceneManager::RegisterScene("GestureFixtureA", [] { BuildFixtureScene("A"); });
  engine::SceneManager::RegisterScene("GestureFixtureB", [] { BuildFixtureScene("B"); });
  engine::SceneManager::LoadScene("GestureFixtureA", engine::LoadSceneMode::Additive);
  Frame();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCameraA')) "
                  "GestureKitForLua.AddClick('town', Hit('A')) GestureKitForLua.AddClick('extra', Hit('A2'))"));
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"A:CrateA", "A2:CrateA"}));

  ASSERT_TRUE(engine::SceneManager::UnloadSceneNow("GestureFixtureA"));
  engine::SceneManager::LoadScene("GestureFixtureB", engine::LoadSceneMode::Additive);
  Frame();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCameraB')) "
                  "GestureKitForLua.AddClick('town', Hit('B'))"));
  EXPECT_FALSE(GestureKitForLua::HasClick("extra"));
  EXPECT_EQ(GestureKitForLua::ClickCount(), 1u);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 1u);
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"A:CrateA", "A2:CrateA", "B:CrateB"}));
}

// A click added before any camera was set belongs to the scene that was
// active then, and goes with it.
TEST_F(TapBridge, AClickAddedWithoutACameraGoesWithTheActiveScene) {
  engine::SceneManager::RegisterScene("GestureFixtureA", [] { BuildFixtureScene("A"); });
  engine::SceneManager::RegisterScene("GestureFixtureB", [] { BuildFixtureScene("B"); });
  engine::SceneManager::LoadScene("GestureFixtureA", engine::LoadSceneMode::Additive);
  Frame();
  ASSERT_TRUE(engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("GestureFixtureA")));
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(nil) GestureKitForLua.AddClick('early', Hit('A'))"));
  ASSERT_TRUE(engine::SceneManager::UnloadSceneNow("GestureFixtureA"));
  engine::SceneManager::LoadScene("GestureFixtureB", engine::LoadSceneMode::Additive);
  Frame();
  ASSERT_TRUE(Run("GestureKitForLua.SetMainCamera(GameObject.Find('SceneCameraB')) "
                  "GestureKitForLua.AddClick('early', Hit('B'))"));
  EXPECT_EQ(GestureKitForLua::ClickCount(), 1u);
  EXPECT_EQ(GestureKit::instance().recognizers().size(), 1u);
  TapAt(960, 540);
  EXPECT_EQ(Hits(), (Log{"B:CrateB"}));
}

// The demo's script pans, pinches and taps the scene through injected
// touches: the scene's pan and touch pad see the pan and the pinch, and the
// tap reaches the script's function with the crate.
TEST_F(TapBridge, TheDemoPansPinchesAndTapsAScene) {
  BuildFixtureScene();
  auto pan = std::make_shared<gestures::GkPanRecognizer>(0.5f);
  auto pad = std::make_shared<gestures::GkTouchPadRecognizer>(gestures::GkRect::FullScreen());
  GestureKit::addGestureRecognizer(pan);
  GestureKit::addGestureRecognizer(pad);
  Log seen;
  float travelled = 0.0f;
  int fingersAtMost = 0;
  pan->gestureRecognizedEvent.Add(&seen, [&](gestures::GkPanRecognizer& r) { travelled += r.deltaTranslation.x; });
  pan->gestureCompleteEvent.Add(&seen, [&](gestures::GkPanRecognizer&) { seen.push_back("pan end"); });
  pad->gestureRecognizedEvent.Add(&seen, [&](gestures::GkTouchPadRecognizer& r) {
    fingersAtMost = std::max(fingersAtMost, static_cast<int>(r.trackedTouches.size()));
  });
  pad->gestureCompleteEvent.Add(&seen, [&](gestures::GkTouchPadRecognizer&) { seen.push_back("pad end"); });
  ASSERT_TRUE(Run("require('Demo/DemoGestures') "
                  "DemoGestures.Run(GameObject.Find('SceneCamera'), 960, 540, function(h) demoHits = h end)"));
  for (int i = 0; i < 40 && S().GetGlobal("demoHits").IsNil(); ++i) Frame();
  ASSERT_FALSE(S().GetGlobal("demoHits").IsNil());
  EXPECT_EQ(S().GetGlobal("demoHits").AsTable().Get<std::string>(1), "Crate");
  EXPECT_EQ(S().GetGlobal("demoHits").AsTable().Length(), 1u);
  // The pan went 30 % of the screen to the right and ended; the pinch was a
  // second gesture of two fingers whose mean stayed put.
  EXPECT_NEAR(travelled, 0.3f * 1920.0f, 1e-2);
  EXPECT_EQ(fingersAtMost, 2);
  EXPECT_EQ(seen, (Log{"pan end", "pad end", "pad end", "pad end"}));
  EXPECT_FALSE(GestureKitForLua::HasClick("DemoGestures"));
}

}  // namespace
