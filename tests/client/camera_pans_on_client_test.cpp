// The lerp-move camera's pans in the booted client: the component on a scene
// object of the running client (its camera module the game manager's), its
// pan handed to a script function through the script binding, fingers
// injected frame by frame away from the login screen's widgets.
#include <string>

#include "camera/lerp_move_camera.h"
#include "ui/client_frame.h"

namespace {

using engine::TouchPhase;
using engine::Vector2;

class CameraPansOnClient : public ui_test::ClientFrame {
 protected:
  void SetUp() override {
    ClientFrame::SetUp();
    if (HasFatalFailure()) return;
    auto* lerp = engine::GameObject::Create("LerpCamera")->AddComponent<camera::LerpMoveCamera>();
    Step();
    Lua()->SetGlobal("lerp", lerp);
    ASSERT_TRUE(Run("pans = {} "
                    "lerp.OnPanFinished = function(v) pans[#pans + 1] = string.format('%g,%g,%g', v.x, v.y, v.z) end"));
  }
  std::vector<std::string> Pans() {
    std::vector<std::string> out;
    const lua::LuaTable t = Global("pans").AsTable();
    for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(static_cast<int>(i)));
    return out;
  }
  static void Finger(int id, TouchPhase phase, Vector2 at) {
    engine::Input::InjectTouch(id, phase, at);
    Step();
  }
};

// Two fingers dragging by turns: the second lands in the frame in which the
// first lifts. Each drag is reported with its own travel, from where its
// finger went down.
TEST_F(CameraPansOnClient, AFingerLandingAsAnotherLiftsPansFromWhereItLanded) {
  const Vector2 first{150.0f, 950.0f}, second{400.0f, 950.0f};
  Finger(0, TouchPhase::Began, first);
  Finger(0, TouchPhase::Moved, first + Vector2(150.0f, -50.0f));
  Finger(0, TouchPhase::Moved, first + Vector2(300.0f, -100.0f));
  engine::Input::InjectTouch(0, TouchPhase::Ended, first + Vector2(300.0f, -100.0f));
  Finger(1, TouchPhase::Began, second);
  Finger(1, TouchPhase::Moved, second + Vector2(0.0f, -150.0f));
  Finger(1, TouchPhase::Moved, second + Vector2(0.0f, -300.0f));
  Finger(1, TouchPhase::Ended, second + Vector2(0.0f, -300.0f));
  Step(2);
  EXPECT_EQ(Pans(), (std::vector<std::string>{"300,-100,0", "0,-300,0"}));
}

}  // namespace
