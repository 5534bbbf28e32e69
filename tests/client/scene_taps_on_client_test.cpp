// The scripts' taps on scene objects in the booted client: a camera looking
// at a wide crate, a button of the client's own UI root in front of it at the
// screen's centre, a click registered through the script binding, fingers
// injected frame by frame. Whether a tap counts as one on the UI is a matter
// of the finger that made it, whatever another finger does meanwhile.
#include <string>
#include <tuple>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"

namespace {

using engine::TouchPhase;
using engine::Vector2;

class SceneTapsOnClient : public ui_test::ClientFrame {
 protected:
  void SetUp() override {
    ClientFrame::SetUp();
    if (HasFatalFailure()) return;
    engine::GameObject* cam = engine::GameObject::Create("TapCamera");
    cam->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->AddComponent<engine::BoxCollider>()->set_size({100, 100, 1});
    button = UiObject("TapButton", {0, 0}, {300, 150});
    button->AddComponent<engine::Image>();
    Step(2);
    ASSERT_TRUE(Run("hits = {} "
                    "GestureKitForLua.SetMainCamera(GameObject.Find('TapCamera')) "
                    "GestureKitForLua.AddClick('crate', function(go) hits[#hits + 1] = go.name end)"));
  }
  void TearDown() override {
    Run("GestureKitForLua.RemoveClick('crate')");
    ClientFrame::TearDown();
  }
  std::vector<std::string> Hits() {
    std::vector<std::string> out;
    const lua::LuaTable t = Global("hits").AsTable();
    for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(static_cast<int>(i)));
    Run("hits = {}");
    return out;
  }
  static void Finger(int id, TouchPhase phase, Vector2 at) {
    engine::Input::InjectTouch(id, phase, at);
    Step();
  }

  engine::GameObject* button = nullptr;
};

// A place of the screen away from the button and from the login screen's
// own widgets: its taps reach the crate.
constexpr Vector2 kScene{150.0f, 950.0f};

TEST_F(SceneTapsOnClient, ATapIsTheUisOnlyWhenItsOwnFingerBeganOnTheUi) {
  const Vector2 onButton = ScreenOf(button);
  struct Row {
    const char* what;
    std::vector<std::tuple<int, TouchPhase, Vector2>> fingers;
    std::vector<std::string> hits;
  };
  const std::vector<Row> rows = {
      {"a tap on the scene", {{0, TouchPhase::Began, kScene}, {0, TouchPhase::Ended, kScene}}, {"Crate"}},
      {"a tap on the button", {{0, TouchPhase::Began, onButton}, {0, TouchPhase::Ended, onButton}}, {}},
      {"a tap on the button while another finger touches the scene and lifts",
       {{0, TouchPhase::Began, onButton},
        {1, TouchPhase::Began, kScene},
        {1, TouchPhase::Ended, kScene},
        {0, TouchPhase::Ended, onButton}},
       {}},
      {"a tap on the scene while another finger rests on the button",
       {{0, TouchPhase::Began, kScene},
        {1, TouchPhase::Began, onButton},
        {0, TouchPhase::Ended, kScene},
        {1, TouchPhase::Ended, onButton}},
       {"Crate"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& [id, phase, at] : row.fingers) Finger(id, phase, at);
    Step(2);
    EXPECT_EQ(Hits(), row.hits);
  }
}

}  // namespace

// Two fingers tapping by turns, quickly: the second lands in the frame in
// which the first lifts. Each finger's tap reaches the crate.
TEST_F(SceneTapsOnClient, AFingerLandingAsAnotherLiftsTapsOfItsOwn) {
  const Vector2 beside = kScene + Vector2(250.0f, 0.0f);
  Finger(0, TouchPhase::Began, beside);
  Finger(0, TouchPhase::Ended, beside);
  Step(2);
  ASSERT_EQ(Hits(), (std::vector<std::string>{"Crate"})) << "a tap beside the first place is on the scene";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Finger(0, TouchPhase::Began, kScene);
    engine::Input::InjectTouch(0, TouchPhase::Ended, kScene);
    Finger(1, TouchPhase::Began, beside);
    Finger(1, TouchPhase::Ended, beside);
    Step(2);
    EXPECT_EQ(Hits(), (std::vector<std::string>{"Crate", "Crate"}));
  }
}
