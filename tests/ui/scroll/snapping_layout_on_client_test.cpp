// The snapping scroll layout in the client's own frame (tests/ui/client_frame.h):
// a horizontal scroll view of five items under the real UI root, the layout
// put on it and set up by a script through the binding, dragged by injected
// touches. After the release the item nearest the mark is pulled onto it and
// the script is told, also when a script hid the view before the lift, and
// also when the first frame of the pull is a long one (a load's hitch), and
// when a script pauses the game by its time scale before the pull is done.
// A flick glides on through frames of no time (the engine's clock read the
// same tick twice) and comes to rest on the item it comes to without them.
// A pull that the view's end holds short of the mark ends there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"
#include "ui/scroll/scroll_view_layout.h"

namespace {

using engine::GameObject;
using engine::Vector2;

class SnappingLayoutOnClient : public ui_test::ClientFrame {
 protected:
  struct Probe {
    GameObject* view = nullptr;
    engine::ScrollRect* scroll = nullptr;
    GameObject* content = nullptr;
    GameObject* mark = nullptr;
    ui::ScrollViewLayout* layout = nullptr;
  };

  // A horizontal scroll view 400 wide of `items` items 200 apart, the first
  // at `first` on content 200 wide an item, a mark at the view's middle, and
  // the layout put on it and set up by a script ("snap", "snapView";
  // "refreshed" counts the script's calls, reset).
  Probe MakeProbe(int items, float first, bool inertia) {
    Probe p;
    p.view = UiObject("Probe_Snap", {0.0f, 0.0f}, {400.0f, 200.0f});
    p.view->AddComponent<engine::Image>();
    p.scroll = p.view->AddComponent<engine::ScrollRect>();
    p.scroll->vertical = false;
    p.scroll->inertia = inertia;
    p.scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    const float width = 200.0f * static_cast<float>(items);
    p.content = UiObject("Content", {0.0f, 0.0f}, {width, 200.0f}, p.view);
    p.scroll->set_content(p.content->rectTransform());
    for (int i = 0; i < items; ++i)
      UiObject("Item" + std::to_string(i), {first + 200.0f * static_cast<float>(i), 0.0f}, {180.0f, 180.0f},
               p.content);
    UiObject("Mark", {0.0f, 0.0f}, {10.0f, 10.0f}, p.view);
    EXPECT_TRUE(Run(R"(
      refreshed = 0
      local go = GameObject.Find("Probe_Snap")
      snapView = go
      snap = go:AddComponent("ScrollViewLayout")
      snap.scroll = go:GetComponent("ScrollRect")
      snap.anchorObject = go.transform:Find("Mark").gameObject
      snap.lerpType = ScrollViewLayout.LerpType.Horizontal
      snap.CanLerp = true
      snap:SetRefreshFunc(function() refreshed = refreshed + 1 end)
    )"));
    Step(2);
    p.layout = p.view->GetComponent<ui::ScrollViewLayout>();
    p.mark = GameObject::Find("Probe_Snap/Mark");
    EXPECT_TRUE(Run("refreshed = 0"));
    return p;
  }

  // How far the item is from the mark, in the view's units.
  static float OffTheMark(const Probe& p, int item) {
    GameObject* it = p.content->transform()->GetChild(item)->gameObject();
    const float off = p.mark->transform()->position().x - it->transform()->position().x;
    const float unit = p.view->transform()->TransformVector(engine::Vector3(1.0f, 0.0f, 0.0f)).x;
    return std::fabs(off / unit);
  }
};

TEST_F(SnappingLayoutOnClient, AReleasedDragPullsTheNearestItemOntoTheMark) {
  struct Row {
    const char* what;
    bool hiddenMidDrag;  // hidden before the lift, which reaches nothing, and shown again
    float hitch;         // the length of the frame after the lift, in seconds
    int paused;          // frames a script holds the game at a time scale of 0 after the lift
  } rows[] = {
      {"lifted on the view", false, 1.0f / 60.0f, 0},
      {"hidden before the lift", true, 1.0f / 60.0f, 0},
      {"a frame of three seconds after the lift", false, 3.0f, 0},
      {"the game paused after the lift", false, 1.0f / 60.0f, 30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Probe p = MakeProbe(5, -400.0f, false);
    ASSERT_NE(p.layout, nullptr);
    ASSERT_NE(p.mark, nullptr);
    GameObject* view = p.view;
    ui::ScrollViewLayout* layout = p.layout;
    // Item 2 stands on the mark; 130 units to the left puts item 3 nearest, 70 off.
    const Vector2 at = ScreenOf(view);
    const Vector2 by = ScreenOf(view, {-130.0f, 0.0f}) - at;
    Hold(at, by, 6);
    ASSERT_TRUE(layout->isDragging());
    if (r.hiddenMidDrag) {
      ASSERT_TRUE(Run("snapView:SetActive(false)"));
      Step();
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
      Step(3);
      ASSERT_TRUE(Run("snapView:SetActive(true)"));
    } else {
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
    }
    if (r.paused > 0) {
      ASSERT_TRUE(Run("Time.timeScale = 0"));
      Step(r.paused);
      EXPECT_TRUE(layout->isSettling()) << "nothing has moved while the game stands";
      EXPECT_EQ(Number("refreshed"), 0) << "the script is not told of a pull that has not moved";
      ASSERT_TRUE(Run("Time.timeScale = 1"));
    }
    Step(1, r.hitch);
    Step(120);
    EXPECT_FALSE(layout->isDragging());
    EXPECT_FALSE(layout->isSettling()) << "the pull has settled";
    EXPECT_EQ(layout->getClosestIndex(), 3);
    EXPECT_LT(OffTheMark(p, 3), 5.0f) << "the nearest item is on the mark, where it was 70 off";
    EXPECT_EQ(Number("refreshed"), 1) << "the script is told once";
    ASSERT_TRUE(Run("GameObject.Destroy(snapView) snap, snapView = nil, nil"));
    Step();
  }
}

TEST_F(SnappingLayoutOnClient, AFlickGlidesOnThroughFramesOfNoTime) {
  struct Row {
    const char* what;
    int zeroFrames;  // frames of no time in a row, a few frames into the glide
  } rows[] = {
      {"no frame of no time", 0},
      {"one frame of no time", 1},
      {"three frames of no time", 3},
  };
  int reference = -1;  // where the flick comes to rest without frames of no time
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Probe p = MakeProbe(30, -3000.0f, true);
    ASSERT_NE(p.layout, nullptr);
    ASSERT_NE(p.mark, nullptr);
    GameObject* view = p.view;
    ui::ScrollViewLayout* layout = p.layout;
    const int start = layout->getClosestIndex();
    EXPECT_EQ(start, 15) << "the item on the mark";
    // A quick flick to the left: 600 units over three frames, then lifted.
    const Vector2 at = ScreenOf(view);
    const Vector2 by = ScreenOf(view, {-600.0f, 0.0f}) - at;
    Hold(at, by, 3);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
    Step(4);
    ASSERT_GT(std::fabs(p.scroll->velocity().x), 100.0f) << "the flick glides";
    Step(r.zeroFrames, 0.0f);
    Step(300);
    EXPECT_FALSE(layout->isSettling()) << "the pull has settled";
    const int rest = layout->getClosestIndex();
    EXPECT_LT(OffTheMark(p, rest), 5.0f) << "an item is on the mark";
    EXPECT_EQ(Number("refreshed"), 1) << "the script is told once";
    if (r.zeroFrames == 0) {
      reference = rest;
      EXPECT_GT(rest, start + 4) << "the glide carries the flick on past where the finger left it";
    } else {
      EXPECT_EQ(rest, reference) << "the glide went on through the frames of no time";
    }
    ASSERT_TRUE(Run("GameObject.Destroy(snapView) snap, snapView = nil, nil"));
    Step();
  }
}

// A script that jumps the layout to an item (LerpToIndex) while a flick
// still glides, or while the pull onto the mark is under way, leaves that
// item on the mark: the glide ends with the jump, and the script is told of
// the pull's end once. The glide went on from the item jumped to, and the
// pull brought whatever item it came to onto the mark.
TEST_F(SnappingLayoutOnClient, AJumpToAnItemWhileTheFlickGlidesLeavesThatItemOnTheMark) {
  struct Row {
    const char* what;
    float flick;  // the finger's move, in the view's units, over three frames
    int after;    // frames after the lift before the jump
  } rows[] = {
      {"a jump while a flick glides", -600.0f, 4},
      {"a jump while a slow drag's pull is under way", -60.0f, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Probe p = MakeProbe(30, -3000.0f, true);
    ASSERT_NE(p.layout, nullptr);
    ASSERT_NE(p.mark, nullptr);
    ui::ScrollViewLayout* layout = p.layout;
    ASSERT_EQ(layout->getClosestIndex(), 15);
    const Vector2 at = ScreenOf(p.view);
    const Vector2 by = ScreenOf(p.view, {r.flick, 0.0f}) - at;
    Hold(at, by, r.flick < -100.0f ? 3 : 30);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
    Step(r.after);
    ASSERT_TRUE(Run("snap:LerpToIndex(5)"));
    EXPECT_LT(OffTheMark(p, 5), 5.0f) << "on the mark at once";
    Step(300);
    EXPECT_FALSE(layout->isSettling()) << "the pull has settled";
    EXPECT_EQ(layout->getClosestIndex(), 5);
    EXPECT_LT(OffTheMark(p, 5), 5.0f) << "the item jumped to stays on the mark";
    EXPECT_EQ(Number("refreshed"), 1) << "the script is told once";
    ASSERT_TRUE(Run("GameObject.Destroy(snapView) snap, snapView = nil, nil"));
    Step();
  }
}

// A release whose nearest item lies at an end of the content, past where
// the view lets the content go to bring it onto the mark (no room before
// the first item): the view holds the content at its end, and the pull ends
// there with the item as near the mark as the end allows, the view's glide
// given back and the script told once. The pull and the view's own hold
// kept the content at its end (an elastic view: past it) for good: the
// script was never told, and the view's flicks no longer glided.
TEST_F(SnappingLayoutOnClient, APullThatTheViewsEndHoldsEndsThere) {
  using Movement = engine::ScrollRect::MovementType;
  struct Row {
    const char* what;
    Movement movement;
    float off;  // where item 0 comes to rest from the mark, in the view's units
  } rows[] = {
      {"a view without bounds", Movement::Unrestricted, 0.0f},
      {"a view clamped at its ends", Movement::Clamped, 50.0f},
      {"an elastic view", Movement::Elastic, 50.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Items at -350 .. 450 on content 1000 wide: the content goes 300 either
    // way, which leaves item 0 50 short of the mark.
    const Probe p = MakeProbe(5, -350.0f, true);
    ASSERT_NE(p.layout, nullptr);
    ASSERT_NE(p.mark, nullptr);
    ui::ScrollViewLayout* layout = p.layout;
    Step(60);
    ASSERT_FALSE(layout->isSettling());
    ASSERT_EQ(layout->getClosestIndex(), 2);
    ASSERT_TRUE(Run("refreshed = 0"));
    p.scroll->movementType = r.movement;
    Drag(p.view, {400.0f, 0.0f});
    Step(300);
    EXPECT_FALSE(layout->isSettling()) << "the pull has ended";
    EXPECT_EQ(layout->getClosestIndex(), 0);
    EXPECT_NEAR(OffTheMark(p, 0), r.off, 2.0f) << "as near the mark as the view lets it come";
    EXPECT_TRUE(p.scroll->inertia) << "the view's glide is given back";
    EXPECT_EQ(Number("refreshed"), 1) << "the script is told once";
    const float rest = OffTheMark(p, 0);
    Step(60);
    EXPECT_EQ(OffTheMark(p, 0), rest) << "still moving after the pull's end";
    EXPECT_EQ(Number("refreshed"), 1);
    ASSERT_TRUE(Run("GameObject.Destroy(snapView) snap, snapView = nil, nil"));
    Step();
  }
}

}  // namespace
