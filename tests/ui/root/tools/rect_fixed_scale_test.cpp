// The fixed-scale rect on real rect transforms, from code and from templates.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "ui/root/tools/install_tools.h"
#include "ui/root/tools/rect_fixed_scale.h"

namespace {

using ui::RectFixedScale;

class FixedScale : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ui::RegisterUiToolsComponents();
  }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(FixedScale, EnablingSetsTheFollowingSideFromTheRatio) {
  struct Case {
    bool baseOnWidth;
    engine::Vector2 stand, size, expected;
  };
  const Case cases[] = {
      {true, {1280, 720}, {960, 100}, {960, 540}},
      {false, {1280, 720}, {100, 360}, {640, 360}},
      {true, {0, 720}, {960, 100}, {960, 100}},   // no design width: left as it is
      {false, {1280, 0}, {100, 360}, {100, 360}},  // no design height: the same
  };
  for (const auto& c : cases) {
    auto* go = engine::GameObject::Create("Rect", true);
    go->rectTransform()->SetSizeDelta(c.size);
    auto* f = go->AddComponent<RectFixedScale>();
    f->StandSize = c.stand;
    f->BaseOnWidth = c.baseOnWidth;
    EXPECT_EQ(go->rectTransform()->sizeDelta(), c.size);  // nothing until enabled with the design size
    f->SetEnabled(false);
    f->SetEnabled(true);
    EXPECT_EQ(go->rectTransform()->sizeDelta(), c.expected);
    f->SetEnabled(false);
    f->SetEnabled(true);  // a second enable keeps the size
    EXPECT_EQ(go->rectTransform()->sizeDelta(), c.expected);
  }
}

TEST_F(FixedScale, AnInactiveStartAppliesWhenTheObjectBecomesActive) {
  auto tpl = engine::Template::Parse(R"({"name":"Rect","rect":true,"active":false,"sizeDelta":[960,100],
      "components":[{"type":"RectFixedScale","StandSize":[1280,720],"BaseOnWidth":true}]})");
  ASSERT_TRUE(tpl);
  auto* go = engine::Object::Instantiate(*tpl);
  EXPECT_EQ(go->rectTransform()->sizeDelta(), engine::Vector2(960, 100));
  go->SetActive(true);
  EXPECT_EQ(go->rectTransform()->sizeDelta(), engine::Vector2(960, 540));
  // Later size changes are not followed until the next enable.
  go->rectTransform()->SetSizeDelta({640, 100});
  engine::Engine::Get().Step(0.1f);
  EXPECT_EQ(go->rectTransform()->sizeDelta(), engine::Vector2(640, 100));
  auto* copy = engine::Object::Instantiate(go);
  EXPECT_EQ(copy->rectTransform()->sizeDelta(), engine::Vector2(640, 360));
}

}  // namespace
