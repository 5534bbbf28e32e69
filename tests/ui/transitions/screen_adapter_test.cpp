// The screen-fitting placement on real rect transforms under a canvas
// scaler: the four placements and their clamps, the panel too wide or too
// big for any side, the screen rectangle's arithmetic, and a new measure
// after the screen changes size or orientation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "ui/transitions/ui_screen_adapter.h"

namespace {

using engine::Vector2;
using ui::UIAnchorType;
using ui::UIScreenAdapter;

// Gives each test a fresh world with one 1920 x 1080 canvas whose reference resolution is the
// same, so one canvas unit is one pixel until a test changes the screen or the match. The expected
// positions can then be worked out by hand: the screen runs from -960 to 960 across and from -540
// to 540 up, with the canvas centre at zero.
class ScreenAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1920, 1080);
    root_ = engine::GameObject::Create("UICanvas", true);
    Rect(root_)->SetSizeDelta({1920.0f, 1080.0f});
    root_->AddComponent<engine::Canvas>();
    scaler_ = root_->AddComponent<engine::CanvasScaler>();
    scaler_->referenceResolution = {1920.0f, 1080.0f};
    target_ = Box("Icon", {0.0f, 0.0f}, {100.0f, 100.0f});
    // The panel starts well away from the spots the placement rows expect, so a placement that did
    // nothing would show up as a wrong position.
    panel_ = Box("Tip", {-300.0f, -300.0f}, {200.0f, 100.0f});
    adapter_ = panel_->AddComponent<UIScreenAdapter>();
  }
  void TearDown() override {
    // The orientation is set through a static call and one test turns it to portrait. It is put
    // back here so that the next test starts in landscape again.
    engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft);
    engine::ResetWorld();
  }
  // The cast is unchecked. It relies on the object having been created with the second argument of
  // Create set to true, as the objects of this fixture are.
  static engine::RectTransform* Rect(engine::GameObject* go) {
    return static_cast<engine::RectTransform*>(go->transform());
  }
  engine::GameObject* Box(const char* name, Vector2 pos, Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(root_->transform(), false);
    Rect(go)->SetSizeDelta(size);
    Rect(go)->SetAnchoredPosition(pos);
    return go;
  }
  // Moves the target, resizes the panel and runs one placement. The panel's own position is
  // deliberately left as the last call put it, so repeated calls also show whether the old place
  // leaks into the new one.
  Vector2 Place(Vector2 targetPos, Vector2 panelSize = {200.0f, 100.0f}) {
    Rect(target_)->SetAnchoredPosition(targetPos);
    Rect(panel_)->SetSizeDelta(panelSize);
    adapter_->AdaptScreen(target_);
    return Rect(panel_)->anchoredPosition();
  }

  engine::GameObject* root_ = nullptr;
  engine::CanvasScaler* scaler_ = nullptr;
  engine::GameObject* target_ = nullptr;
  engine::GameObject* panel_ = nullptr;
  UIScreenAdapter* adapter_ = nullptr;
};

// The sides are tried in a fixed order and the first that fits along its own axis wins; the other
// axis is then only shifted. With a 100-unit target at the origin and a panel 200 wide, right
// means 50 + 100 = 150. With the target at 850 the panel's right edge would reach 1100, past 960,
// so it goes left to 850 - 150 = 700. With the target at y -500 the panel's lower edge is at -550,
// so it moves up by 10 to -490.
TEST_F(ScreenAdapterTest, ThePanelGoesRightElseLeftElseAboveElseBelowAndIsClampedAlongTheOtherAxis) {
  struct Row {
    const char* what;
    Vector2 target, panel, expected;
  } rows[] = {
      {"right", {0, 0}, {200, 100}, {150, 0}},
      {"left when the right side sticks out", {850, 0}, {200, 100}, {700, 0}},
      {"right, moved up by the overhang below", {0, -500}, {200, 100}, {150, -490}},
      {"right, moved down by the overhang above", {0, 500}, {200, 100}, {150, 490}},
      {"above, too wide: aligned on the left limit", {0, 0}, {2000, 100}, {40, 100}},
      {"below when above sticks out", {0, 500}, {2000, 100}, {40, 400}},
      {"too wide with the left edge inside: right edge on the limit", {600, 0}, {1930, 100}, {-5, 100}},
  };
  // The last row is 1930 wide and centred at 600, so its edges are -365 and 1565. Only the right
  // one is out, and moving by -605 gives -5. The left edge then lies at -970, outside the screen,
  // and is not corrected a second time.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Vector2 p = Place(r.target, r.panel);
    EXPECT_FLOAT_EQ(p.x, r.expected.x);
    EXPECT_FLOAT_EQ(p.y, r.expected.y);
    // The panel's previous place does not enter the result.
    const Vector2 again = Place(r.target, r.panel);
    EXPECT_EQ(again, p);
  }
}

// At 2000 x 2000 the panel is larger than the screen on both axes, so none of the four sides can
// hold it. The placement then leaves the old position untouched instead of choosing the least bad
// side.
TEST_F(ScreenAdapterTest, APanelThatFitsNowhereStays) {
  Rect(panel_)->SetAnchoredPosition({-300.0f, -300.0f});
  const Vector2 p = Place({0, 0}, {2000, 2000});
  EXPECT_EQ(p, Vector2(-300.0f, -300.0f));
}

// The scale is reference units per pixel. The 1081 row separates the two candidate ratios at a
// match of 0.5: the width ratio 1920 / 1081 is expected, not the height ratio or a blend of both.
TEST_F(ScreenAdapterTest, TheScreenRectangleInReferenceUnits) {
  struct Row {
    int w, h;
    float match;
    float s;  // the expected scale
  } rows[] = {{1920, 1080, 0.0f, 1.0f}, {1081, 1081, 0.5f, 1920.0f / 1081.0f}, {1280, 720, 1.0f, 1.5f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w);
    engine::Screen::SetResolution(r.w, r.h);  // also makes the next use measure again
    scaler_->matchWidthOrHeight = r.match;
    const engine::Rect rect = adapter_->ScreenRect();
    // Half the size is an integer division before scaling. For 1081 pixels the corner is at -540,
    // not -540.5, while the full width stays 1081, so the rectangle is half a pixel off centre for
    // odd sizes.
    EXPECT_FLOAT_EQ(rect.x, r.s * static_cast<float>(-(r.w / 2)));
    EXPECT_FLOAT_EQ(rect.y, r.s * static_cast<float>(-(r.h / 2)));
    EXPECT_FLOAT_EQ(rect.width, r.s * static_cast<float>(r.w));
    EXPECT_FLOAT_EQ(rect.height, r.s * static_cast<float>(r.h));
    EXPECT_EQ(adapter_->root(), root_->transform());
  }
}

// The first placement makes the adapter measure the landscape screen, so the second can only pass
// if that measure is dropped. In portrait the scale is 1920 / 1080, which makes the screen about
// 3413 units high; a panel reaching down to -550 is then far inside and needs no shift.
TEST_F(ScreenAdapterTest, APlacementAfterTheScreenTurnsMeasuresTheScreenAgain) {
  EXPECT_EQ(Place({0, -500}), Vector2(150.0f, -490.0f));
  // Turned to portrait: the screen is taller in reference units, so the
  // panel no longer sticks out below.
  engine::Screen::SetResolution(1080, 1920);
  engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
  EXPECT_EQ(Place({0, -500}), Vector2(150.0f, -500.0f));
  EXPECT_FLOAT_EQ(adapter_->ScreenRect().height, 1920.0f * (1920.0f / 1080.0f));
}

// The offset is what must be added to the bounds to bring them inside. A centre of -900 with a
// half width of 100 puts the left edge at -1000, 40 past the limit, hence +40; the mirrored case
// gives -40.
TEST_F(ScreenAdapterTest, TheClampOffsetAndTheAnchorVectors) {
  const engine::Rect screen{-960.0f, -540.0f, 1920.0f, 1080.0f};
  struct Row {
    engine::Vector3 centre, extents;
    Vector2 expected;
  } rows[] = {
      {{0, 0, 0}, {100, 50, 0}, {0, 0}},
      {{-900, 0, 0}, {100, 50, 0}, {40, 0}},
      {{900, 0, 0}, {100, 50, 0}, {-40, 0}},
      {{-860, 490, 0}, {100, 50, 0}, {0, 0}},  // touching both limits needs nothing
      {{0, 0, 0}, {1000, 50, 0}, {40, 0}},     // out on both sides: the left edge wins
  };
  for (const Row& r : rows) {
    engine::Bounds b;
    b.center = r.centre;
    b.extents = r.extents;
    EXPECT_EQ(UIScreenAdapter::GetClampOffset(screen, b), r.expected);
  }
  EXPECT_EQ(UIScreenAdapter::GetClampOffset(engine::Rect{}, engine::Bounds{}), Vector2(0.0f, 0.0f));
  engine::Bounds b;
  b.extents = {3.0f, 2.0f, 0.0f};
  // The vector leads from the named anchor point to the centre of the bounds. From the top left
  // corner of a box with half sizes 3 and 2 that is 3 to the right and 2 down; a side such as
  // Bottom has no horizontal part.
  EXPECT_EQ(UIScreenAdapter::GetAnchorToCenter(b, UIAnchorType::TopLeft), Vector2(3.0f, -2.0f));
  EXPECT_EQ(UIScreenAdapter::GetAnchorToCenter(b, UIAnchorType::BottomRight), Vector2(-3.0f, 2.0f));
  EXPECT_EQ(UIScreenAdapter::GetAnchorToCenter(b, UIAnchorType::Bottom), Vector2(0.0f, 2.0f));
}

TEST_F(ScreenAdapterTest, NoTargetOrNoScalerIsAnErrorToTheCaller) {
  EXPECT_THROW(adapter_->AdaptScreen(nullptr), std::invalid_argument);
  // This object has no parent, so no canvas scaler lies above it. The target passed is valid,
  // which keeps the first check from hiding the second.
  engine::GameObject* loose = engine::GameObject::Create("Loose", true);
  auto* a = loose->AddComponent<UIScreenAdapter>();
  EXPECT_THROW(a->AdaptScreen(target_), std::runtime_error);
}

}  // namespace
