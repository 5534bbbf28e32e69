// The curve layout: the vertical spread around the reference height, the
// curve sampled from each item's distance to it, the screen classes, and a
// list without active items left alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/richtext/animation_curve_helper.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using ui::AnimationCurveHelper;

// Runs the curve layout on a small world built afresh for the test: a list carrying the helper, a
// reference at its default height, and items added by the test. SetAnimationCurveData spreads the
// active items vertically at once, and the engine's steps then move them sideways by the curve.
// Because the curve returns its own time, the x checks expose the sampled time directly. Items
// have to be in place before SetAnimationCurveData, since their x at that call is the base for
// later offsets.
class CurveLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1920, 1080);
    list = GameObject::Create("List");
    helper = list->AddComponent<AnimationCurveHelper>();
    // value = time, so an item's offset reads the time it sampled.
    helper->positionCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
    reference = GameObject::Create("Reference");
  }
  void TearDown() override { engine::ResetWorld(); }
  GameObject* Item(float x, bool active = true) {
    GameObject* go = GameObject::Create("Item", true);
    go->transform()->SetParent(list->transform(), false);
    go->rectTransform()->SetSizeDelta(engine::Vector2(300, 100));
    // The height 7 and depth 3 match no laid-out position, so a test can tell a moved item from
    // one left alone.
    go->transform()->SetPosition(Vector3(x, 7, 3));
    go->SetActive(active);
    return go;
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  GameObject* list = nullptr;
  GameObject* reference = nullptr;
  AnimationCurveHelper* helper = nullptr;
};

TEST_F(CurveLayout, FiveItemsOnAWideScreenSpreadAndSampleTheCurveByDistance) {
  std::vector<GameObject*> items;
  for (int i = 0; i < 5; ++i) items.push_back(Item(1.0f));
  helper->SetAnimationCurveData(reference);
  // Neighbours lie 1.2 apart, and the first of five starts at 3 - 0.05.
  const float ys[] = {2.95f, 1.75f, 0.55f, -0.65f, -1.85f};
  // The time is half the square of (1 - distance / 5): at height 2.95 that is 0.41 * 0.41 / 2 =
  // 0.08405.
  const float times[] = {0.08405f, 0.21125f, 0.39605f, 0.37845f, 0.19845f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(items[i]->transform()->position().y, ys[i], 1e-5) << i;
  Step();
  Step();
  for (int i = 0; i < 5; ++i) {
    const Vector3 p = items[i]->transform()->position();
    // The wide screen shifts x by -1.7. Two steps have run, so an offset added to the previous x
    // would show here.
    EXPECT_NEAR(p.x, 1.0f + times[i] - 1.7f, 1e-4) << i;
    EXPECT_NEAR(p.y, ys[i], 1e-5) << "items keep their height";
    EXPECT_EQ(p.z, 0.0f);
  }
  // Scrolled 5 units up: the top item is 5 or more away and samples time 0.
  items[0]->transform()->SetPosition(Vector3(0, 8, 0));
  Step();
  // The x of 0 just set is ignored: the result is the base 1 - 1.7 = -0.7.
  EXPECT_NEAR(items[0]->transform()->position().x, 1.0f - 1.7f, 1e-5) << "no accumulation, time 0";
}

TEST_F(CurveLayout, TheAnchorIndexByCountAndTheScreenClass) {
  struct Row {
    int n;
    int w, h;
    float firstY;  // a × 100 ÷ 100 − 0.05
  };
  // The first height stops growing with the count: six and seven items both start at 4 - 0.05, and
  // nine start one unit lower on the narrow screen.
  const Row rows[] = {{1, 1920, 1080, -0.05f}, {2, 1920, 1080, 0.95f}, {6, 1920, 1080, 3.95f},
                      {7, 1920, 1080, 3.95f},  {9, 1024, 768, 2.95f},  {9, 2732, 2048, 3.95f}};
  for (const Row& r : rows) {
    engine::Screen::SetResolution(r.w, r.h);
    while (list->transform()->childCount() > 0) engine::Object::DestroyImmediate(list->transform()->GetChild(0)->gameObject());
    std::vector<GameObject*> items;
    for (int i = 0; i < r.n; ++i) items.push_back(Item(0.0f));
    helper->SetAnimationCurveData(reference);
    EXPECT_NEAR(items[0]->transform()->position().y, r.firstY, 1e-5) << r.n << " at " << r.w << "x" << r.h;
    if (r.n == 2) {
      EXPECT_NEAR(items[1]->transform()->position().y, -0.2f - 0.05f, 1e-5);
    }
  }
  engine::Screen::SetResolution(1024, 768);
  EXPECT_TRUE(AnimationCurveHelper::IsNarrowScreen());
  engine::Screen::SetResolution(2048, 1536);
  EXPECT_TRUE(AnimationCurveHelper::IsNarrowScreen());
  // Nearly the same aspect as the two sizes above, about 1.334 against 1.333, yet it counts as
  // wide.
  engine::Screen::SetResolution(2732, 2048);
  EXPECT_FALSE(AnimationCurveHelper::IsNarrowScreen());
}

TEST_F(CurveLayout, OneItemOnANarrowScreenAndInactiveChildrenLeftAlone) {
  engine::Screen::SetResolution(1024, 768);
  GameObject* hidden = Item(4.0f, false);
  GameObject* only = Item(2.0f);
  helper->SetAnimationCurveData(reference);
  EXPECT_EQ(helper->items().size(), 1u);
  EXPECT_EQ(hidden->transform()->position(), Vector3(4, 7, 3));
  EXPECT_NEAR(only->transform()->position().y, -0.05f, 1e-6);
  Step();
  // Distance 0.05 gives 0.99 * 0.99 / 2 = 0.49005, and the narrow screen shifts by -1.5 instead of
  // -1.7.
  EXPECT_NEAR(only->transform()->position().x, 2.0f + 0.49005f - 1.5f, 1e-5);
  EXPECT_EQ(hidden->transform()->position(), Vector3(4, 7, 3));
  // Disabled: the step stops and enabling does not start it again.
  helper->SetEnabled(false);
  helper->SetEnabled(true);
  // A running step would pull x back to about 0.99, so a 9 that survives proves the layout stayed
  // stopped.
  only->transform()->SetPosition(Vector3(9, -0.05f, 0));
  Step();
  EXPECT_EQ(only->transform()->position().x, 9.0f);
}

TEST_F(CurveLayout, AListWithoutActiveItemsIsLeftAsItWas) {
  engine::LogCapture log;
  GameObject* hidden = Item(4.0f, false);
  // A non-zero height lets the referenceY check show that the early exit comes before the
  // reference is recorded.
  reference->transform()->SetPosition(Vector3(0, 3, 0));
  helper->SetAnimationCurveData(reference);
  EXPECT_FALSE(helper->isRunning());
  EXPECT_EQ(helper->referenceY(), 0.0f);
  EXPECT_TRUE(helper->items().empty());
  EXPECT_EQ(hidden->transform()->position(), Vector3(4, 7, 3));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "has no active item"));
}

}  // namespace
