// What a development viewer and the immediate-mode GUI would draw, as
// records: debug lines and their lifetimes, the GUI pass and its labels;
// the global shader keywords; random directions.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/objects/gameobject.h"
#include "engine/render/debug_lines.h"
#include "engine/render/gui.h"
#include "engine/render/shader.h"

namespace {

using engine::DebugLines;
using engine::GUI;
using engine::Vector3;

class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Step() { engine::Engine::Get().Step(0.1f); }
};

TEST_F(DebugDrawTest, ALineStandsForItsFrameOrForItsDuration) {
  Step();
  DebugLines::Draw(Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f), engine::Color(0, 1, 1, 1));
  DebugLines::Draw(Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), engine::Color(1.0f), 0.25f, false);
  ASSERT_EQ(DebugLines::lines().size(), 2u);
  EXPECT_EQ(DebugLines::lines()[0].color, engine::Color(0, 1, 1, 1));
  EXPECT_TRUE(DebugLines::lines()[0].depthTest);
  EXPECT_FALSE(DebugLines::lines()[1].depthTest);
  Step();  // 0.1 s later: only the lasting one
  ASSERT_EQ(DebugLines::lines().size(), 1u);
  EXPECT_EQ(DebugLines::lines()[0].end, Vector3(0.0f, 2.0f, 0.0f));
  Step();
  EXPECT_EQ(DebugLines::lines().size(), 1u);
  Step();  // 0.3 s after it was drawn
  EXPECT_TRUE(DebugLines::lines().empty());
}

struct Caption : engine::GuiBehaviour {
  std::string text = "hello";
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
  EXPECT_EQ(a->passes, 2);
  engine::Object::DestroyImmediate(a->gameObject());
  Step();
  EXPECT_TRUE(GUI::labels().empty());
}

TEST_F(DebugDrawTest, KeywordsAreGlobalSwitches) {
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("WATER_EDGEBLEND_ON"));
  engine::Shader::EnableKeyword("WATER_EDGEBLEND_ON");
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
  EXPECT_LT(glm::length(sum / 4000.0f), 0.05f) << "no side is favoured";
}

}  // namespace
