// A tween as its object's template gives it: the timing, the easing and its
// curve, the style, both ends, and the object told when a run finishes;
// a copy of the object keeps all of them, its receiver its own child.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "ui/tween/install_tweens.h"
#include "ui/tween/ui_tween_position.h"
#include "ui/tween/ui_tween_shake.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class TweenTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ui::InstallTweens();
  }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(TweenTemplates, ATemplateGivesTheEasingTheStyleTheEndsAndTheReceiverAndACopyKeepsThem) {
  auto t = engine::Template::Parse(R"({"name": "Mover", "rect": true, "components": [{"type": "UiTweenPosition",
      "duration": 2, "method": 1, "style": 2, "from": [0, 0, 0], "to": [8, 0, 0],
      "animationCurve": [[0, 0, 1, 1], [1, 1, 1, 1]],
      "eventReceiver": "Receiver", "callWhenFinished": "OnMoved"}],
      "children": [{"name": "Receiver"}]})");
  ASSERT_TRUE(t);
  GameObject* go = engine::Object::Instantiate(*t);
  ASSERT_NE(go, nullptr);
  GameObject* copy = engine::Object::Instantiate(go);
  for (GameObject* g : {go, copy}) {
    SCOPED_TRACE(g->name());
    auto* tw = g->GetComponent<ui::UiTweenPosition>();
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(tw->method(), ui::EaseType::easeInQuad);
    EXPECT_EQ(tw->style(), ui::UiTweener::Style::PingPong);
    EXPECT_EQ(tw->from(), Vector3(0, 0, 0));
    EXPECT_EQ(tw->to(), Vector3(8, 0, 0));
    EXPECT_EQ(tw->animationCurve.keys().size(), 2u);
    ASSERT_TRUE(tw->eventReceiver);
    EXPECT_EQ(tw->eventReceiver->name(), "Receiver");
    EXPECT_EQ(tw->eventReceiver->transform()->parent(), g->transform());
    EXPECT_EQ(tw->callWhenFinished, "OnMoved");
  }
  // Half the duration in: the eased factor of the quadratic ease-in is a quarter.
  engine::Engine::Get().Step(0.0f);
  engine::Engine::Get().Step(1.0f);
  auto* rect = dynamic_cast<engine::RectTransform*>(go->transform());
  ASSERT_NE(rect, nullptr);
  EXPECT_NEAR(rect->anchoredPosition().x, 2.0f, 1e-3f);
}

TEST_F(TweenTemplates, AShakeTakesItsLimitSpaceAndKindAndAnEaseOutOfRangeIsIgnored) {
  auto t = engine::Template::Parse(R"({"name": "Shaker", "components": [{"type": "UiTweenShake",
      "limit": [1, 2, 3], "space": 0, "shakeType": 1, "method": 99}]})");
  ASSERT_TRUE(t);
  GameObject* go = engine::Object::Instantiate(*t);
  auto* s = go->GetComponent<ui::UiTweenShake>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->limit, Vector3(1, 2, 3));
  EXPECT_EQ(s->space, 0);
  EXPECT_EQ(s->shakeType, ui::UiTweenShake::eShake::Rotation);
  EXPECT_EQ(s->method(), ui::EaseType::linear);
}

}  // namespace
