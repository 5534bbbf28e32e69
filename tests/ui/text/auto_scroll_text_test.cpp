// The auto-scrolling lines: a line comes in every interval on its own
// world-position tween while the one before leaves; after a long frame every
// line that came in leaves once and one rests; disabled, nothing comes in.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui_fixture.h"
#include "ui/text/ui_auto_scroll_text.h"
#include "ui/tween/ui_tween_world_position.h"

namespace {

class AutoScrollTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    engine::GameObject* box = AddRect(canvasObject, "Chat", {0, 0}, {300, 40});
    engine::GameObject* line = AddRect(box, "Line", {0, 0}, {300, 40});
    line->AddComponent<engine::Text>();
    line->SetActive(true);
    content = AddRect(box, "Content", {0, 0}, {300, 40});
    scroll = box->AddComponent<ui::UIAutoScrollText>();
    scroll->chatText.set(line->transform());
    scroll->content.set(content->transform());
    scroll->bornPoint.set(AddRect(box, "Born", {0, -40}, {1, 1})->transform());
    scroll->gonePoint.set(AddRect(box, "Gone", {0, 40}, {1, 1})->transform());
    scroll->tempText = {"one", "two", "three"};
    Step(0.016f);
  }
  void Step(float dt) { engine::Engine::Get().Step(dt); }
  std::string Shown() const {
    engine::GameObject* l = scroll->currentLine();
    return l ? l->GetComponent<engine::Text>()->text() : std::string();
  }
  engine::GameObject* content = nullptr;
  ui::UIAutoScrollText* scroll = nullptr;
};

TEST_F(AutoScrollTest, LinesComeInOneByOneAndEachLeavesOnce) {
  Step(3.0f);
  Step(1.1f);  // the first line comes in, on its own world-position tween
  engine::GameObject* first = content->transform()->GetChild(0)->gameObject();
  auto* move = first->GetComponent<ui::UiTweenWorldPosition>();
  ASSERT_NE(move, nullptr);
  EXPECT_TRUE(move->enabled());
  EXPECT_FLOAT_EQ(move->duration(), 1.0f);
  Step(1.1f);
  EXPECT_FALSE(move->enabled());
  EXPECT_EQ(Shown(), "one");
  EXPECT_EQ(content->transform()->childCount(), 1);
  // A long frame runs three intervals at once: two lines come and go, the
  // third rests, and nothing is left behind.
  Step(9.0f);
  for (int i = 0; i < 3; ++i) Step(1.1f);
  EXPECT_EQ(scroll->movingLines(), 0);
  EXPECT_EQ(content->transform()->childCount(), 1);
  EXPECT_FALSE(Shown().empty());
}

TEST_F(AutoScrollTest, DisabledItStopsAndDestroyedItEnds) {
  Step(3.0f);
  Step(1.1f);
  Step(1.1f);
  ASSERT_EQ(Shown(), "one");
  scroll->SetEnabled(false);
  for (int i = 0; i < 4; ++i) Step(3.0f);
  EXPECT_EQ(content->transform()->childCount(), 1);
  EXPECT_EQ(Shown(), "one");
  scroll->SetEnabled(true);
  engine::Object::Destroy(scroll);
  for (int i = 0; i < 4; ++i) Step(3.0f);
  EXPECT_EQ(content->transform()->childCount(), 1);
}

}  // namespace
