// What a development viewer and the immediate-mode GUI would draw, as
// records: debug lines and their lifetimes, the GUI pass and its labels;
// the global shader keywords; random directions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/objects/gameobject.h"
#include "engine/render/debug_lines.h"
#include "engine/render/gui.h"
#include "engine/render/shader.h"

namespace {

using engine::DebugLines;
using engine::GUI;
using engine::Vector3;

// Every test starts and ends with a reset world, because the tests compare exact counts of lines,
// labels and buttons, and anything left by an earlier test would be counted too.
class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  // Each step advances 0.1 s, the unit in which the line lifetimes below are counted.
  static void Step() { engine::Engine::Get().Step(0.1f); }
};

TEST_F(DebugDrawTest, ALineStandsForItsFrameOrForItsDuration) {
  Step();
  DebugLines::Draw(Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f), engine::Color(0, 1, 1, 1));
  // With 0.25 s to live, this line is still there after steps to 0.1 and 0.2 s and gone at 0.3 s.
  // The line above gives no duration, so it does not outlast the next step.
  DebugLines::Draw(Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), engine::Color(1.0f), 0.25f, false);
  ASSERT_EQ(DebugLines::lines().size(), 2u);
  EXPECT_EQ(DebugLines::lines()[0].color, engine::Color(0, 1, 1, 1));
  EXPECT_TRUE(DebugLines::lines()[0].depthTest);
  EXPECT_FALSE(DebugLines::lines()[1].depthTest);
  Step();  // 0.1 s later: only the lasting one
  ASSERT_EQ(DebugLines::lines().size(), 1u);
  // The lasting line has moved up to index 0, so it is recognised by its end point.
  EXPECT_EQ(DebugLines::lines()[0].end, Vector3(0.0f, 2.0f, 0.0f));
  Step();
  EXPECT_EQ(DebugLines::lines().size(), 1u);
  Step();  // 0.3 s after it was drawn
  EXPECT_TRUE(DebugLines::lines().empty());
}

struct Caption : engine::GuiBehaviour {
  std::string text = "hello";
  // Counts the calls to OnGUI, which shows that a step runs the pass once for an enabled
  // behaviour.
  int passes = 0;
  void OnGUI() override {
    ++passes;
    engine::GUIStyle style;
    style.fontSize = 30;
    style.normal.textColor = engine::Color(0, 1, 1, 1);
    GUI::Label(engine::Rect{10, 10, 300, 50}, text, style);
  }
};

TEST_F(DebugDrawTest, TheGuiPassRecordsTheLabelsOfEachFrame) {
  auto* a = engine::GameObject::Create("A")->AddComponent<Caption>();
  auto* b = engine::GameObject::Create("B")->AddComponent<Caption>();
  b->text = "second";
  Step();
  // An ASSERT, since the lines below index into the list. The labels come in the order in which
  // the objects were created.
  ASSERT_EQ(GUI::labels().size(), 2u);
  EXPECT_EQ(GUI::labels()[0].text, "hello");
  EXPECT_EQ(GUI::labels()[1].text, "second");
  EXPECT_EQ(GUI::labels()[0].position, (engine::Rect{10, 10, 300, 50}));
  EXPECT_EQ(GUI::labels()[0].fontSize, 30);
  EXPECT_EQ(GUI::labels()[0].textColor, engine::Color(0, 1, 1, 1));
  EXPECT_EQ(GUI::labels()[0].frame, engine::Time::frameCount());
  b->SetEnabled(false);
  a->text = "again";
  Step();
  ASSERT_EQ(GUI::labels().size(), 1u) << "each pass replaces the last";
  EXPECT_EQ(GUI::labels()[0].text, "again");
  // Two steps, two passes. This must be read before the object is destroyed below, as the pointer
  // is dead afterwards.
  EXPECT_EQ(a->passes, 2);
  engine::Object::DestroyImmediate(a->gameObject());
  Step();
  EXPECT_TRUE(GUI::labels().empty());
}

struct Panel : engine::GuiBehaviour {
  std::string clicks;  // the labels clicked, in the order of the passes
  void OnGUI() override {
    // Button returns true in the pass that sees the click complete. Appending, rather than setting
    // a flag, makes a click reported twice show up as "Fixed Fixed ".
    if (GUI::Button(engine::Rect{100, 60, 200, 80}, "Fixed")) clicks += "Fixed ";
    if (engine::GUILayout::Button("One")) clicks += "One ";
    if (engine::GUILayout::Button("Two")) clicks += "Two ";
  }
};

// A click is a press and a release of the primary pointer, both inside the
// button; GUI pixels run down from the screen's top, the screen's up.
TEST_F(DebugDrawTest, AButtonIsClickedWhenThePrimaryPointerGoesDownAndUpInsideIt) {
  using engine::Input;
  auto* p = engine::GameObject::Create("P")->AddComponent<Panel>();
  // One frame has to run before the buttons are recorded and their places can be checked.
  Step();
  const float h = static_cast<float>(engine::Screen::height());
  const float w = static_cast<float>(engine::Screen::width());
  ASSERT_EQ(GUI::buttons().size(), 3u);
  EXPECT_EQ(GUI::buttons()[0].position, (engine::Rect{100, 60, 200, 80}));
  // The automatic layout stacks its buttons from the top-left corner, as wide as the screen.
  EXPECT_EQ(GUI::buttons()[1].position, (engine::Rect{4, 4, w - 8, 21}));
  // The first button starts at 4 and is 21 high; with a gap of 4 the second starts at 4 + 21 + 4 =
  // 29.
  EXPECT_EQ(GUI::buttons()[2].position, (engine::Rect{4, 29, w - 8, 21}));
  EXPECT_EQ(GUI::labels().size(), 0u);
  // Subtracting from h turns a GUI row into a screen row. inFixed is GUI (200, 100), within
  // 100..300 by 60..140; inTwo is GUI (50, 40), within the rows 29..50; outside, at x = 700, is
  // right of Fixed and below both layout buttons.
  const engine::Vector2 inFixed{200, h - 100}, outside{700, h - 400}, inTwo{50, h - 40};
  struct Case {
    const char* what;
    std::function<void()> input;  // over two frames: before the first and before the second
    std::function<void()> then;
    const char* clicks;
  };
  const std::vector<Case> cases = {
      {"a tap", [&] { Input::InjectTap(0, inFixed); }, [] {}, "Fixed "},
      {"a tap in the layout", [&] { Input::InjectTap(0, inTwo); }, [] {}, "Two "},
      {"the mouse's own button", [&] { Input::InjectTap(-1, inFixed); }, [] {}, "Fixed "},
      {"a press held over a frame", [&] { Input::InjectPointerDown(0, inFixed); },
       [&] { Input::InjectPointerUp(0, inFixed); }, "Fixed "},
      {"a release outside", [&] { Input::InjectPointerDown(0, inFixed); },
       [&] { Input::InjectPointerUp(0, outside); }, ""},
      {"a press outside", [&] { Input::InjectPointerDown(0, outside); },
       [&] { Input::InjectPointerMove(0, inFixed), Input::InjectPointerUp(0, inFixed); }, ""},
      {"from one button to another", [&] { Input::InjectPointerDown(0, inTwo); },
       [&] { Input::InjectPointerUp(0, inFixed); }, ""},
      {"a cancelled touch", [&] { Input::InjectPointerDown(0, inFixed); }, [&] { Input::InjectPointerCancel(0); }, ""},
      {"a second finger", [&] { Input::InjectTap(1, inFixed); }, [] {}, ""},
  };
  // The cases share one panel and one input state with no reset between them, so a case that puts
  // a pointer down must also lift or cancel it, or the next would start with it held.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->clicks.clear();
    c.input();
    Step();
    c.then();
    Step();
    // A frame without new input, so that a late or repeated click would still be caught.
    Step();
    EXPECT_EQ(p->clicks, c.clicks);
  }
}

TEST_F(DebugDrawTest, KeywordsAreGlobalSwitches) {
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("WATER_EDGEBLEND_ON"));
  engine::Shader::EnableKeyword("WATER_EDGEBLEND_ON");
  // Enabled twice but disabled once below: a keyword is on or off, not counted.
  engine::Shader::EnableKeyword("WATER_EDGEBLEND_ON");
  EXPECT_TRUE(engine::Shader::IsKeywordEnabled("WATER_EDGEBLEND_ON"));
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("OTHER"));
  engine::Shader::DisableKeyword("WATER_EDGEBLEND_ON");
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("WATER_EDGEBLEND_ON"));
  engine::Shader::EnableKeyword("KEPT");
  engine::ResetWorld();
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("KEPT"));
}

TEST_F(DebugDrawTest, RandomDirectionsLieOnTheUnitSphereAllRound) {
  Vector3 sum(0.0f);
  for (int i = 0; i < 4000; ++i) {
    const Vector3 d = engine::Random::onUnitSphere();
    ASSERT_NEAR(glm::length(d), 1.0f, 1e-6);
    sum += d;
  }
  // The mean of 4000 even directions has a length of about 1/sqrt(4000) = 0.016, so 0.05 leaves
  // room for chance, while directions from one half of the sphere alone would give about 0.5.
  EXPECT_LT(glm::length(sum / 4000.0f), 0.05f) << "no side is favoured";
}

}  // namespace
