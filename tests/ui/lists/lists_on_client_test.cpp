// The recycling lists in the client's own frame (tests/ui/client_frame.h):
// the shipped list templates (UI_WarpList, UI_GroupList: elastic views with
// inertia) made by a script under the UI canvas as the demo makes them,
// driven by injected touches. After every release the list comes to rest
// (on its bound where it was pulled past one) and tells the script once:
// a tap, a drag, a list shorter than its view, a grouped list with its
// groups closed, a list on a panel sliding in, a list hidden mid-drag, a
// touch reported at no number, a glide with frames of no time in it; the shipped ring list (UI_RingList) hidden
// mid-drag, given fewer items than its window shows, and an item's object
// destroyed by a script as it removes the item; a fill callback
// that scrolls its own list, fixed-size or variable-size (the shipped
// notice panel's list); that list's lines set anew by a script, and its
// line template; a line of
// that list given a size of no number,
// negative or past any screen, and the list a gap of no number or a
// negative one, and a line of it taller than its view scrolled through; a
// fixed-size list asked to bring an index far below its window into view; a
// fixed-size list given a cell size and a
// grouped list a row height of no number; a fill that inits its own list again, round after
// round, ends in a script error, not in a crash. A script's rows under one
// content object keep the order the script gave them: moved, taken out and
// put back, destroyed many in a frame, each row's sibling index is its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"
#include "ui/lists/ui_diff_size_warp_content.h"
#include "ui/lists/ui_ring_wrap_content.h"
#include "ui/lists/ui_warp_content.h"
#include "ui/text/re_scroll_rect.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector2;

class ListsOnClient : public ui_test::ClientFrame {
 protected:
  // The script's `probe`: a shipped list template under the UI canvas, named
  // `name`, with `then` run after it.
  bool SpawnProbe(const std::string& prefab, const std::string& name, const std::string& then) {
    return Run("probe = GameObject.Instantiate(ClientFramework.LuaHelper.GetResManager():LoadPrefabFromResource('UIPrefab/" +
               prefab + "'), GameObject.Find('UICanvas').transform)\nprobe.name = '" + name + "'\n" + then);
  }
  // The shipped notice panel opened, its variable-size list in `list` and,
  // when asked for, the list's content in `content`.
  void OpenNoticeList(ui::UIDiffSizeWarpContent*& list, engine::RectTransform** content = nullptr) {
    GameObject* panel = OpenPanel("UI_ServerNotice2_Panel");
    ASSERT_NE(panel, nullptr);
    list = panel->GetComponentInChildren<ui::UIDiffSizeWarpContent>(true);
    ASSERT_NE(list, nullptr);
    if (content == nullptr) return;
    *content = list->ContentOf();
    ASSERT_NE(*content, nullptr);
  }
  // The login notice panel's variable-size list as the script's `list`,
  // filled anew: lines `gap` apart, added by `adds` (a chunk that calls
  // list:AddItem), and refreshed.
  bool FillNoticeList(const std::string& gap, const std::string& adds) {
    return Run(R"(
      local panel = GameObject.Find("UI_ServerNotice2_Panel")
      list = panel.transform:Find("BG0/Scroll_Content").gameObject:GetComponent("UIDiffSizeWarpContent")
      list.onInitializeItemLua = function(go, index) end
      list.needMoveTop = false
      list.spacing = Vector2.New(0, )" + gap + ")\n      list:ClearItems()\n" + adds + "\n      list:Refresh()\n");
  }
  // The shipped list of 100 items as `probe` and its list `list`, its rests
  // counted in `stops`: its scroll view two frames on (null if it did not come).
  engine::ScrollRect* SpawnLongList() {
    if (!SpawnProbe("UI_WarpList", "Probe_List", R"(
      stops = 0
      list = probe:GetComponent("UIWarpContent")
      list.onStopLua = function() stops = stops + 1 end
      list:Init(100)
    )"))
      return nullptr;
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    return go ? go->GetComponent<engine::ScrollRect>() : nullptr;
  }
  // Every shown child of a list's content, and the content itself, at a
  // finite place, and more than `least` of them shown.
  static void ExpectShownAtFinitePlaces(const engine::RectTransform& content, int least, const char* when) {
    SCOPED_TRACE(when);
    auto finite = [](const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    int shown = 0;
    for (int i = 0; i < content.childCount(); ++i) {
      const Transform* child = content.GetChild(i);
      if (!child->gameObject()->activeSelf()) continue;
      ++shown;
      EXPECT_TRUE(finite(child->localPosition())) << child->gameObject()->name();
    }
    EXPECT_GT(shown, least);
    EXPECT_TRUE(std::isfinite(content.sizeDelta().y)) << content.sizeDelta().y;
    EXPECT_TRUE(finite(content.localPosition()));
  }
  // A layout setting a script gives a shipped list, and the error line it
  // brings (its text after the list's name).
  struct BadSetting {
    const char* setting;
    const char* said;
  };
  // The shipped list `prefab` as `probe`, its `component` as `list` with its
  // rests counted, given the setting and then `init`: built and after a drag
  // of `drag` to its one rest, every shown child and the content stand at a
  // finite place, and the one error line names the setting.
  void ExpectLaidOutAtFinitePlaces(const char* prefab, const char* component, const char* init, int least,
                                   Vector2 drag, const BadSetting& r) {
    SCOPED_TRACE(r.setting);
    engine::LogCapture log;
    ASSERT_TRUE(SpawnProbe(prefab, "Probe_List",
                           std::string("stops = 0 list = probe:GetComponent('") + component + "') " +
                               "list.onStopLua = function() stops = stops + 1 end " + r.setting + " " + init));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    engine::RectTransform* content = scroll->content();
    ASSERT_NE(content, nullptr);
    ExpectShownAtFinitePlaces(*content, least, "built");
    Drag(go, drag);
    for (int f = 0; f < 300 && Number("stops") == 0; ++f) Step();
    EXPECT_EQ(Number("stops"), 1) << "the rest is told";
    ExpectShownAtFinitePlaces(*content, least, "dragged and let go");
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[") + component + "] Probe_List" + r.said));
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
};

TEST_F(ListsOnClient, EachReleaseOfAShippedListEndsInOneRest) {
  struct Row {
    const char* what;
    const char* make;  // the script that makes `probe` and its list `list`
    Vector2 touch;     // the finger's move in the list's units (up is positive); zero: a tap
    bool slide;        // the list slides in as a panel does while it is touched
  } rows[] = {
      {"a tap on a long list", "MakeWarp(100)", {0, 0}, false},
      {"a drag along a long list", "MakeWarp(100)", {0, 200}, false},
      {"a long list pulled past its top", "MakeWarp(100)", {0, -150}, false},
      {"a drag on a list shorter than its view", "MakeWarp(3)", {0, 150}, false},
      {"a list shorter than its view pulled down", "MakeWarp(3)", {0, -150}, false},
      {"a drag on a grouped list with its groups closed", "MakeGroup(false)", {0, 150}, false},
      {"a drag on a grouped list with a group open", "MakeGroup(true)", {0, 200}, false},
      {"a tap on a list sliding in", "MakeWarp(100)", {0, 0}, true},
      {"a drag on a short list sliding in", "MakeWarp(3)", {0, 150}, true},
  };
  ASSERT_TRUE(Run(R"(
    local rm = ClientFramework.LuaHelper.GetResManager()
    local function Spawn(name)
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/" .. name), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_List"
      begins, stops = 0, 0
      list = probe:GetComponent(name == "UI_GroupList" and "UIGroupWarpContent" or "UIWarpContent")
      list.onBeginDragLua = function() begins = begins + 1 end
      list.onStopLua = function() stops = stops + 1 end
    end
    function MakeWarp(count)
      Spawn("UI_WarpList")
      list:Init(count)
    end
    function MakeGroup(open)
      Spawn("UI_GroupList")
      list:Init({ 4, 6, 3 })
      if open then list:ClickHeader(1) end
    end
  )"));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(r.make));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Elastic) << "the template's own";
    EXPECT_TRUE(scroll->inertia);
    engine::RectTransform* content = scroll->content();
    ASSERT_NE(content, nullptr);
    if (r.slide) {
      // In from the left over half a second; the finger comes a few frames in.
      ASSERT_TRUE(Run("UiTweenPosition.Begin(probe, Vector3(-700, 0, 0), Vector3(0, 0, 0), 0.5)"));
      Step(8);
    }
    if (r.touch == Vector2(0.0f)) engine::Input::InjectTap(0, ScreenOf(go));
    else Drag(go, r.touch);
    int frames = 0;
    for (; frames < 300 && Number("stops") == 0; ++frames) Step();
    EXPECT_EQ(Number("stops"), 1) << "the rest is told within five seconds of the release";
    EXPECT_EQ(Number("begins"), 1);
    // At rest: nothing moves the content any more, and no second rest is told.
    const Vector2 rest = content->anchoredPosition();
    Step(120);
    EXPECT_EQ(content->anchoredPosition(), rest) << "still moving " << frames + 120 << " frames after the release";
    EXPECT_EQ(Number("stops"), 1);
    EXPECT_EQ(scroll->velocity(), Vector2(0.0f));
    // Inside its bounds: a list shorter than its view at its top.
    const float hidden = std::max(content->rect().height - scroll->viewport()->rect().height, 0.0f);
    EXPECT_GE(rest.y, -1e-3f);
    EXPECT_LE(rest.y, hidden + 1e-3f);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// A flick along a shipped list, and frames of no time in its glide (the
// engine's clock read the same tick twice): such a frame moves nothing and
// tells nothing of rest, so the script hears of the rest once, when the
// glide is over, and not in the frame after the one of no time.
TEST_F(ListsOnClient, AFrameOfNoTimeInAGlideIsNoRest) {
  struct Row {
    const char* what;
    const char* make;  // the script that makes `probe` and its list `list`
    int zeroFrames;    // frames of no time in a row
  } rows[] = {
      {"a long list, one frame of no time", "MakeWarp(100)", 1},
      {"a long list, three frames of no time", "MakeWarp(100)", 3},
      {"a grouped list with a group open", "MakeGroup()", 1},
  };
  ASSERT_TRUE(Run(R"(
    local rm = ClientFramework.LuaHelper.GetResManager()
    local function Spawn(name)
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/" .. name), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_List"
      stops = 0
      list = probe:GetComponent(name == "UI_GroupList" and "UIGroupWarpContent" or "UIWarpContent")
      list.onStopLua = function() stops = stops + 1 end
    end
    function MakeWarp(count)
      Spawn("UI_WarpList")
      list:Init(count)
    end
    function MakeGroup()
      Spawn("UI_GroupList")
      list:Init({ 8, 8, 8 })
      list:ClickHeader(1)
    end
  )"));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(r.make));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    engine::RectTransform* content = scroll->content();
    ASSERT_NE(content, nullptr);
    Drag(go, {0, 200}, 3);
    Step(4);  // the lift, and the glide under way
    ASSERT_NE(scroll->velocity(), Vector2(0.0f)) << "the flick glides";
    Step(r.zeroFrames, 0.0f);
    Step(2);
    EXPECT_EQ(Number("stops"), 0) << "no rest is told while the list glides";
    EXPECT_NE(scroll->velocity(), Vector2(0.0f));
    int frames = 0;
    for (; frames < 300 && Number("stops") == 0; ++frames) Step();
    EXPECT_EQ(Number("stops"), 1) << "the rest is told once the glide is over";
    EXPECT_EQ(scroll->velocity(), Vector2(0.0f)) << "told at rest";
    const Vector2 rest = content->anchoredPosition();
    Step(60);
    EXPECT_EQ(content->anchoredPosition(), rest);
    EXPECT_EQ(Number("stops"), 1);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// A shipped list pulled past its top and hidden by a script before the
// finger lifts: the lift reaches nothing, and the list shown again goes back
// onto its bound and comes to rest, where it stayed pulled past its top, the
// drag never over for it.
TEST_F(ListsOnClient, AListHiddenMidDragGoesBackOntoItsBoundWhenShownAgain) {
  engine::ScrollRect* scroll = SpawnLongList();
  ASSERT_NE(scroll, nullptr);
  GameObject* go = scroll->gameObject();
  engine::RectTransform* content = scroll->content();
  ASSERT_NE(content, nullptr);
  const Vector2 top = content->anchoredPosition();
  const Vector2 at = ScreenOf(go);
  const Vector2 by = ScreenOf(go, {0, -150}) - at;
  Hold(at, by, 6);
  ASSERT_LT(content->anchoredPosition().y, top.y - 10.0f) << "pulled past its top";
  ASSERT_TRUE(Run("probe:SetActive(false)"));
  Step();
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
  Step(3);
  ASSERT_TRUE(Run("probe:SetActive(true)"));
  Step(300);
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_NEAR(content->anchoredPosition().y, top.y, 1e-3f) << "back on its bound";
  EXPECT_EQ(scroll->velocity(), Vector2(0.0f));
  EXPECT_EQ(Number("stops"), 1) << "its rest is told";
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
  Step();
}

// The shipped ring list turned past its start and hidden by a script before
// the finger lifts: the lift reaches nothing, and the ring shown again
// springs back so that its first item meets the start of the view, where
// it stayed turned past it, the drag never over for it.
TEST_F(ListsOnClient, ARingHiddenMidDragSpringsBackWhenShownAgain) {
  ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring", R"(
    ring = probe:GetComponent("UIRingWrapContent")
    ring:InitItem(10)
  )"));
  Step(2);
  GameObject* go = GameObject::Find("Probe_Ring");
  ASSERT_NE(go, nullptr);
  auto* ring = go->GetComponent<ui::UIRingWrapContent>();
  ASSERT_NE(ring, nullptr);
  // Below the pivot on the right, moving up: the finger turns the ring
  // counter-clockwise, past its start.
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, ScreenOf(go, {150, -150}));
  Step();
  for (int i = 1; i <= 6; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved,
                               ScreenOf(go, {150.0f + 12.0f * static_cast<float>(i), -150.0f + 22.0f * static_cast<float>(i)}));
    Step();
  }
  ASSERT_TRUE(ring->isDragging());
  ASSERT_GT(ring->targetAngle(), 5.0f) << "turned past its start";
  ASSERT_TRUE(Run("probe:SetActive(false)"));
  Step();
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, ScreenOf(go, {222, -18}));
  Step(3);
  ASSERT_TRUE(Run("probe:SetActive(true)"));
  Step(240);
  EXPECT_FALSE(ring->isDragging());
  EXPECT_NEAR(ring->currentAngle(), 0.0f, 1e-3f) << "the first item back at the start of the view";
  // The next drag turns it.
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, ScreenOf(go, {150, 150}));
  Step();
  for (int i = 1; i <= 6; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved,
                               ScreenOf(go, {150.0f + 12.0f * static_cast<float>(i), 150.0f - 22.0f * static_cast<float>(i)}));
    Step();
  }
  EXPECT_TRUE(ring->isDragging());
  EXPECT_LT(ring->targetAngle(), -5.0f) << "turned on, clockwise";
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, ScreenOf(go, {222, 18}));
  Step(2);
  EXPECT_FALSE(ring->isDragging());
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring = nil, nil"));
  Step();
}

// The shipped ring list (a window of six items) given fewer items than its
// window shows, or none, by a script: it rests at its start, left alone or
// turned on by a finger and let go, its first item at the start of the view.
// Its spring-back sent it towards its end, which lay past the start, and
// from there back to the start, over and over: the ring never came to rest.
TEST_F(ListsOnClient, ARingShorterThanItsWindowRestsAtItsStart) {
  struct Row {
    const char* what;
    int items;
    bool turned;  // turned on (clockwise) by a finger first, and let go
  } rows[] = {
      {"no items", 0, false},           {"one item", 1, false},
      {"three items", 3, false},        {"five items", 5, false},
      {"one item turned on", 1, true},  {"three items turned on", 3, true},
      {"six items turned on", 6, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring",
                           "ring = probe:GetComponent('UIRingWrapContent') ring:InitItem(" + std::to_string(r.items) +
                               ")"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_Ring");
    ASSERT_NE(go, nullptr);
    auto* ring = go->GetComponent<ui::UIRingWrapContent>();
    ASSERT_NE(ring, nullptr);
    if (r.turned) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Began, ScreenOf(go, {150, 150}));
      Step();
      for (int i = 1; i <= 6; ++i) {
        engine::Input::InjectTouch(
            0, engine::TouchPhase::Moved,
            ScreenOf(go, {150.0f + 12.0f * static_cast<float>(i), 150.0f - 22.0f * static_cast<float>(i)}));
        Step();
      }
      EXPECT_LT(ring->targetAngle(), -5.0f) << "turned on, clockwise";
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, ScreenOf(go, {222, 18}));
      Step(120);
    }
    float farthest = 0.0f;
    for (int f = 0; f < 240; ++f) {
      Step();
      farthest = std::max(farthest, std::fabs(ring->currentAngle()));
    }
    EXPECT_EQ(farthest, 0.0f) << "at rest on its start for four seconds";
    EXPECT_EQ(ring->targetAngle(), 0.0f);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring = nil, nil"));
    Step();
  }
}

// A shipped list under a finger that the device reports, for a move or for
// its lift, at a point of no number or at infinity: that report places
// nothing, and the list comes to rest inside its bounds, told once, and
// scrolls under the next drag, where its content went to no number for good.
TEST_F(ListsOnClient, ATouchReportedAtNoNumberLeavesAShippedListWhereItCanScroll) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* what;
    Vector2 bad;
    bool atLift;  // the lift is the bad report, else a move before it
  } rows[] = {
      {"a move at no number", {kNaN, kNaN}, false},
      {"a move at infinity", {0.0f, kInf}, false},
      {"a move at minus infinity", {-kInf, 0.0f}, false},
      {"a lift at no number", {kNaN, 0.0f}, true},
  };

  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    engine::ScrollRect* scroll = SpawnLongList();
    ASSERT_NE(scroll, nullptr);
    GameObject* go = scroll->gameObject();
    engine::RectTransform* content = scroll->content();
    ASSERT_NE(content, nullptr);
    const Vector2 at = ScreenOf(go);
    const Vector2 by = ScreenOf(go, {0, 100}) - at;
    Hold(at, by, 3);
    if (!r.atLift) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved, r.bad);
      Step();
      const Vector2 finger = engine::Input::GetTouch(0).position;
      EXPECT_TRUE(std::isfinite(finger.x) && std::isfinite(finger.y)) << "the touch the cameras read";
    }
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, r.atLift ? r.bad : at + by);
    for (int frames = 0; frames < 300 && Number("stops") == 0; ++frames) Step();
    const Vector2 rest = content->anchoredPosition();
    EXPECT_TRUE(std::isfinite(rest.x) && std::isfinite(rest.y)) << rest.x << ", " << rest.y;
    EXPECT_EQ(Number("stops"), 1);
    const float hidden = std::max(content->rect().height - scroll->viewport()->rect().height, 0.0f);
    EXPECT_GE(rest.y, -1e-3f);
    EXPECT_LE(rest.y, hidden + 1e-3f);
    // The next drag scrolls it.
    Drag(go, {0, 100});
    Step(300);
    EXPECT_GT(content->anchoredPosition().y, rest.y + 50.0f) << "the next drag scrolls the list";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// The shipped list's scroll view tells the owners on its end-drag slots of
// each drag's end once: at the lift, at a hide before the lift (the lift
// reaches nothing), and at the hide when the list is shown again before the
// lift, whose end is the same drag's.
TEST_F(ListsOnClient, AListsDragEndIsToldOnceWhereverTheDragEnds) {
  struct Row {
    const char* what;
    bool hide, showBeforeLift;
  } rows[] = {
      {"lifted", false, false},
      {"hidden before the lift", true, false},
      {"hidden and shown again before the lift", true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", R"(probe:GetComponent("UIWarpContent"):Init(100))"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* scroll = go->GetComponent<ui::ReScrollRect>();
    ASSERT_NE(scroll, nullptr) << "the template's scroll view tells its drags";
    int plain = 0, withParam = 0;
    scroll->OnPointerUp.AddListener([&] { ++plain; });
    scroll->OnPointerUpWithParam.AddListener([&](engine::PointerEventData&) { ++withParam; });
    const Vector2 at = ScreenOf(go);
    const Vector2 by = ScreenOf(go, {0, 150}) - at;
    Hold(at, by, 6);
    if (r.hide) {
      ASSERT_TRUE(Run("probe:SetActive(false)"));
      Step();
      EXPECT_EQ(plain, 1) << "the hide ends the drag";
      if (r.showBeforeLift) {
        ASSERT_TRUE(Run("probe:SetActive(true)"));
      }
      Step();
    }
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
    Step(3);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(withParam, 1);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe = nil"));
    Step();
  }
}

// A script that keeps the pointer event its scroll-view callback was handed
// (in a global, for a later call) reads it, and writes it, frames later:
// the event of a lift, and the made-up cancelled end of a drag whose list
// was hidden or destroyed before the lift. Each reads where the drag last
// was, and a field the script sets reads back as set.
TEST_F(ListsOnClient, AnEventAScriptKeptFromItsScrollCallbackReadsWhereTheDragLastWas) {
  struct Row {
    const char* what;
    const char* end;  // run mid-drag ("" for a lift)
  } rows[] = {
      {"lifted", ""},
      {"hidden before the lift", "probe:SetActive(false)"},
      {"destroyed before the lift", "GameObject.Destroy(probe)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", R"(
      kept = nil
      probe:GetComponent("UIWarpContent"):Init(100)
      probe:GetComponent("ReScrollRect").OnPointerUpWithParam = function(e) kept = e end
    )"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    const Vector2 at = ScreenOf(go);
    const Vector2 by = ScreenOf(go, {0, 150}) - at;
    Hold(at, by, 6);
    if (*r.end) {
      ASSERT_TRUE(Run(r.end));
      Step();
    }
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
    Step(5);
    ASSERT_TRUE(Run(R"(
      keptX, keptY = kept.position.x, kept.position.y
      kept.position = Vector2.New(12, 34)
      setX, setY = kept.position.x, kept.position.y
    )"));
    EXPECT_NEAR(Number("keptX"), (at + by).x, 1e-3);
    EXPECT_NEAR(Number("keptY"), (at + by).y, 1e-3);
    EXPECT_EQ(Number("setX"), 12.0);
    EXPECT_EQ(Number("setY"), 34.0);
    ASSERT_TRUE(Run("if not IsNull(probe) then GameObject.Destroy(probe) end probe, kept = nil, nil"));
    Step();
  }
}

// An event a script made and handed to the scroll view itself comes back to
// its callback as the script's own object: the same value, with what the
// script set on it, and what the callback sets reaches the script's event.
TEST_F(ListsOnClient, AnEventAScriptHandsItsScrollViewComesBackToItsCallbackAsItsOwn) {
  ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", R"(
    probe:GetComponent("UIWarpContent"):Init(100)
    local scroll = probe:GetComponent("ReScrollRect")
    scroll.OnExitWithParam = function(e) got = e gotX = e.position.x e.position = Vector2.New(5, 6) end
    ev = PointerEventData.New()
    ev.position = Vector2.New(3, 4)
    scroll:OnPointerExit(ev)
    same = rawequal(got, ev)
    evX, evY = ev.position.x, ev.position.y
  )"));
  EXPECT_TRUE(Global("same").AsBool());
  EXPECT_EQ(Number("gotX"), 3.0);
  EXPECT_EQ(Number("evX"), 5.0);
  EXPECT_EQ(Number("evY"), 6.0);
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, got, ev = nil, nil, nil"));
  Step();
}

// A script's fill callback that scrolls its own list (it brings another
// item into view while an item is being filled): the window pass that the
// scroll starts binds the new window, and the pass the fill came from ends
// there, so that only the lines of the window hold objects. The outer pass
// went on over the new window's bounds from where it stood and bound every
// record between them, objects that no later pass gave back.
TEST_F(ListsOnClient, AFillThatScrollsItsListLeavesOnlyTheNewWindowBound) {
  struct Row {
    const char* what;
    const char* before;  // where the list stands first
    const char* jump;    // run from the fill of item 0 (or of the first item filled)
    const char* start;   // what makes the window pass whose fill jumps
  } rows[] = {
      {"back to the top, a fill aims far down", "list:AimAtFirstPos(150)", "list:AimAtFirstPos(150)", "list:ResetPos()"},
      {"a fill at the top brings a far item into view", "", "list:SetItemInView(40)", "list:Init(300)"},
      {"a fill at the top aims at the centre far down", "", "list:AimAtCenterPos(240)", "list:Init(300)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", std::string(R"(
      jump = false
      list = probe:GetComponent("UIWarpContent")
      list.onInitializeItemLua = function(go, index)
        if jump then
          jump = false
          )") + r.jump + R"(
        end
      end
      list:Init(300)
    )"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* list = go->GetComponent<ui::UIWarpContent>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Run(std::string(r.before) + "\njump = true\n" + r.start));
    EXPECT_FALSE(Global("jump").AsBool()) << "the fill ran";
    Step(2);
    const int line = list->GetCurrentScrollPerLineIndex();
    EXPECT_GT(line, 10) << "the fill's scroll took the list down";
    EXPECT_EQ(line, list->GetFirstVisibleLine());
    const int first = line * list->maxPerLine;
    const int end = std::min((line + list->viewCount) * list->maxPerLine, list->itemCount());
    std::vector<int> bound;
    for (std::size_t p = 0; p < list->Items().size(); ++p)
      if (list->Items()[p].ItemPoolCtrl) bound.push_back(static_cast<int>(p));
    std::vector<int> window;
    for (int p = first; p < end; ++p) window.push_back(p);
    EXPECT_EQ(bound, window) << "exactly the window's records are bound";
    EXPECT_EQ(list->Pool()->GetActiveCount(), static_cast<int>(window.size())) << "no object out of the pool for nothing";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// A script's aim at an item number below the first (the least number a
// script can give among them) aims at the list's first line, as any number
// up to 1 does. The line was found from the number less one, which past the
// least int wrapped round to the greatest: the list went to its end.
TEST_F(ListsOnClient, AnAimAtTheLeastNumberGoesToTheFirstLine) {
  ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", R"(
    list = probe:GetComponent("UIWarpContent")
    list:Init(300)
  )"));
  Step(2);
  GameObject* go = GameObject::Find("Probe_List");
  ASSERT_NE(go, nullptr);
  auto* list = go->GetComponent<ui::UIWarpContent>();
  ASSERT_NE(list, nullptr);
  for (const char* aim : {"AimAtFirstPos", "AimAtEndPos", "AimAtCenterPos"}) {
    SCOPED_TRACE(aim);
    for (const char* k : {"1", "0", "-2147483647", "-2147483648"}) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(Run("list:AimAtFirstPos(200)"));
      Step(2);
      ASSERT_GT(list->GetFirstVisibleLine(), 10);
      ASSERT_TRUE(Run(std::string("list:") + aim + "(" + k + ")"));
      Step(2);
      EXPECT_EQ(list->GetFirstVisibleLine(), 0);
    }
  }
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
  Step();
}

// The same for the variable-size list of the shipped notice panel: a fill
// that moves the list (it adds a line and keeps the end of the list in
// view) or clears it lays the list out from inside the layout that made the
// fill; one that sets the lines anew takes every object back and lays out
// nothing. Afterwards only the records of the window the list stands at
// hold objects, and the content shows no object besides them. The outer
// layout went on over its own window and gave objects to records that no
// later layout gave back: they stood in the list over the lines shown after
// the move, or over the emptied list; over lines set anew it left the
// filled line without an object and the lines after it untracked.
TEST_F(ListsOnClient, AFillThatMovesOrClearsAVariableSizeListLeavesOnlyItsWindowShown) {
  struct Row {
    const char* what;
    const char* jump;  // run from the fill of the first record filled
  } rows[] = {
      {"a fill adds a line and moves to the end", "list.needMoveTop = true list:AddItem(120, Vector2.New(400, 30))"},
      {"a fill clears the list", "list:ClearItems()"},
      {"a fill sets the lines anew", "list.lstData = list.lstData"},
  };
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(std::string(R"(
      local panel = GameObject.Find("UI_ServerNotice2_Panel")
      list = panel.transform:Find("BG0/Scroll_Content").gameObject:GetComponent("UIDiffSizeWarpContent")
      jump = false
      list.onInitializeItemLua = function(go, index)
        if jump then
          jump = false
          )") + r.jump + R"(
        end
      end
      list.needMoveTop = false
      list:ClearItems()
      for i = 0, 119 do list:AddItem(i, Vector2.New(400, 30 + (i % 3) * 20)) end
    )"));
    Step(2);
    // The lines set anew: the next layout fills the records at the top again.
    ASSERT_TRUE(Run("jump = true list.lstData = list.lstData list:Refresh()"));
    EXPECT_FALSE(Global("jump").AsBool()) << "the fill ran";
    Step(2);
    const int count = static_cast<int>(list->Items().size());
    const int first = list->GetFirstIndex();
    const int end = count == 0 ? 0 : std::min(first + list->GetShowCount() + 1, count);
    std::vector<int> shown, window;
    for (int p = 0; p < count; ++p)
      if (list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl) shown.push_back(p);
    for (int p = first; p < end; ++p) window.push_back(p);
    EXPECT_EQ(shown, window) << "exactly the window's records hold objects";
    int standing = 0;
    for (int i = 0; i < content->childCount(); ++i)
      if (content->GetChild(i)->gameObject()->activeSelf()) ++standing;
    EXPECT_EQ(standing, static_cast<int>(window.size())) << "no object stands in the list for no record";
  }
  ASSERT_TRUE(Run("list = nil"));
}

// The sizes of the variable-size list's items and its spacing come from the
// scripts: items too small to fill the view all stand in it, and each shown item holds an
// object. Past the most the list shows at once it shows that many, with one
// error line that later layouts do not repeat; at the limit it shows them
// all without a word.
TEST_F(ListsOnClient, AVariableSizeWindowPastTheListsLimitShowsTheLimitsObjectsWithAnError) {
  constexpr int kLimit = 5000;  // the window's limit
  struct Row {
    int count;   // items a hundredth of a unit high
    bool said;   // an error line says the window was cut
  } rows[] = {{kLimit + 1, true}, {kLimit, false}};
  ui::UIDiffSizeWarpContent* list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.count);
    engine::LogCapture log;
    ASSERT_TRUE(FillNoticeList(
        "0", "for i = 0, " + std::to_string(r.count - 1) + " do list:AddItem(i, Vector2.New(400, 0.01)) end"));
    Step(2);
    int shown = 0;
    for (const ui::ListItemData& d : list->Items())
      if (d.ItemPoolCtrl) ++shown;
    EXPECT_EQ(shown, kLimit);
    EXPECT_EQ(list->Pool()->GetActiveCount(), kLimit);
    EXPECT_EQ(log.Count(engine::LogType::Error), r.said ? 1u : 0u);
    if (r.said) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "5001 items in view, more than the 5000 objects a list shows "
                                                       "at once; it shows 5000"));
    }
  }
  ASSERT_TRUE(Run("list:ClearItems() list.spacing = Vector2.New(0, 8) list = nil"));
}

// The sizes of the variable-size list's items come from the scripts: a size
// of no number, below 0 or past any screen (a text measured wrongly, a
// height worked out from nothing) is taken as 0 with an error line, and the
// lines around it keep their places, each below the one before it. A height
// of no number made every place from that line on no number, and a negative
// one stacked the following lines above the list's top.
TEST_F(ListsOnClient, AVariableSizeLineOfABadSizeIsTakenAsNoneAndTheOthersKeepTheirPlaces) {
  struct Row {
    const char* height;  // the third line's height, as the script works it out
    const char* said;
  } rows[] = {
      {"0/0", ": the size (400, nan) of item 2 is out of 0 to 1e+06; it is taken as (400, 0)"},
      {"-200", ": the size (400, -200) of item 2 is out of 0 to 1e+06; it is taken as (400, 0)"},
      {"math.huge", ": the size (400, inf) of item 2 is out of 0 to 1e+06; it is taken as (400, 0)"},
      {"1e30", ": the size (400, 1e+30) of item 2 is out of 0 to 1e+06; it is taken as (400, 0)"},
  };
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  constexpr int kLines = 40;
  constexpr float kHeight = 30.0f, kSpacing = 8.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.height);
    engine::LogCapture log;
    ASSERT_TRUE(FillNoticeList("8", std::string(R"(
      for i = 0, 39 do
        local h = 30
        if i == 2 then h = )") + r.height + R"( end
        list:AddItem(i, Vector2.New(400, h))
      end)"));
    Step(2);
    ASSERT_EQ(static_cast<int>(list->Items().size()), kLines);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, (kLines - 1) * (kHeight + kSpacing) + kSpacing);
    EXPECT_FLOAT_EQ(list->Items()[2].itemSize.y, 0.0f);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIDiffSizeWarpContent] Scroll_Content") + r.said));
    // Scrolled down the list and back: the lines in view stand one below the
    // other at their places, each of its own height.
    for (const float at : {0.5f, 1.0f}) {
      list->ScrollRectOf()->set_verticalNormalizedPosition(at);
      Step(2);
      float last = 1.0f;
      int shown = 0;
      for (int p = 0; p < kLines; ++p) {
        const ui::ListItemData& d = list->Items()[static_cast<std::size_t>(p)];
        if (!d.ItemPoolCtrl) continue;
        ++shown;
        const engine::RectTransform* rt = d.ItemPoolCtrl->gameObject()->rectTransform();
        const float y = rt->anchoredPosition().y;
        const float want = p <= 2 ? -p * (kHeight + kSpacing) : -(p - 1) * (kHeight + kSpacing) - kSpacing;
        EXPECT_FLOAT_EQ(y, want) << "line " << p << " at " << at;
        EXPECT_LT(y, last) << "line " << p << " at " << at;
        EXPECT_TRUE(std::isfinite(rt->sizeDelta().y) && rt->sizeDelta().y >= 0.0f) << "line " << p << " at " << at;
        last = y;
      }
      const bool top = at == 1.0f;
      EXPECT_EQ(static_cast<bool>(list->Items()[0].ItemPoolCtrl), top) << "the window follows the scroll view, at " << at;
      EXPECT_GE(shown, 3) << "at " << at;
      EXPECT_LE(shown, 12) << "at " << at;
    }
  }
  ASSERT_TRUE(Run("list:ClearItems() list = nil"));
}

// The gap after each line of the variable-size list is the scripts' too:
// a gap of no number, endless or past a float's reach is taken as none,
// with one error line for that number, and the lines stand one below the
// other at their places wherever the list is scrolled. A gap of no number
// put every line at no number and the content's height with them.
TEST_F(ListsOnClient, AVariableSizeListGivenAGapOfNoNumberLaysItsLinesAtTheirPlaces) {
  struct Row {
    const char* gap;  // the script's spacing.y
    const char* said;
  } rows[] = {
      {"0/0", ": its spacing.y of nan, out of -1e+06 to 1e+06, is taken as 0"},
      {"1/0", ": its spacing.y of inf, out of -1e+06 to 1e+06, is taken as 0"},
      {"-1/0", ": its spacing.y of -inf, out of -1e+06 to 1e+06, is taken as 0"},
      {"1e38", ": its spacing.y of 1e+38, out of -1e+06 to 1e+06, is taken as 0"},
  };
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  constexpr int kLines = 40;
  constexpr float kHeight = 30.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.gap);
    engine::LogCapture log;
    ASSERT_TRUE(FillNoticeList(r.gap, "for i = 0, 39 do list:AddItem(i, Vector2.New(400, 30)) end"));
    Step(2);
    ASSERT_EQ(static_cast<int>(list->Items().size()), kLines);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, kLines * kHeight);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIDiffSizeWarpContent] Scroll_Content") + r.said));
    for (const float at : {0.5f, 0.0f, 1.0f}) {
      list->ScrollRectOf()->set_verticalNormalizedPosition(at);
      Step(2);
      EXPECT_TRUE(std::isfinite(content->anchoredPosition().y)) << "at " << at;
      int shown = 0;
      for (int p = 0; p < kLines; ++p) {
        const ui::ListItemData& d = list->Items()[static_cast<std::size_t>(p)];
        if (!d.ItemPoolCtrl) continue;
        ++shown;
        EXPECT_FLOAT_EQ(d.ItemPoolCtrl->gameObject()->rectTransform()->anchoredPosition().y, -p * kHeight)
            << "line " << p << " at " << at;
      }
      EXPECT_EQ(static_cast<bool>(list->Items()[0].ItemPoolCtrl), at == 1.0f) << "the window follows the view, at " << at;
      EXPECT_EQ(static_cast<bool>(list->Items()[kLines - 1].ItemPoolCtrl), at == 0.0f) << "at " << at;
      // The lines that fill the view, and one more at either end.
      const int fill = static_cast<int>(std::ceil(list->ViewSize().y / kHeight));
      EXPECT_GE(shown, fill) << "at " << at;
      EXPECT_LE(shown, fill + 3) << "at " << at;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << "one line for the number";
  }
  ASSERT_TRUE(Run("list:ClearItems() list.spacing = Vector2.New(0, 8) list = nil"));
}

// The gap after each line of the variable-size list may be negative (lines
// drawn over one another). A line never starts above the one before it: a
// gap that takes back more than a line's height stacks it on that line. At
// the top, half way and scrolled to the end, every line whose place reaches
// into the view holds an object at its place, and the content's height is
// never negative. The places used to run back up the list, which broke the
// window's searches: at a gap of a line's height or more only the last line
// had an object though all stood in view, and the content's height fell
// below zero.
TEST_F(ListsOnClient, AVariableSizeListGivenANegativeGapShowsEveryLineInView) {
  constexpr int kLines = 40;
  constexpr float kHeight = 30.0f;
  const float gaps[] = {0.0f, -10.0f, -30.0f, -31.0f, -50.0f};
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  for (const float gap : gaps) {
    SCOPED_TRACE(gap);
    engine::LogCapture log;
    ASSERT_TRUE(FillNoticeList(std::to_string(gap), "for i = 0, 39 do list:AddItem(i, Vector2.New(400, 30)) end"));
    Step(2);
    ASSERT_EQ(static_cast<int>(list->Items().size()), kLines);
    // Each line stands one step below the one before it, a step never less than none.
    const float step = std::max(kHeight + gap, 0.0f);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, kLines * step);
    const float view = list->ViewSize().y;
    ASSERT_GT(view, kHeight);
    for (const float at : {1.0f, 0.5f, 0.0f}) {
      list->ScrollRectOf()->set_verticalNormalizedPosition(at);
      Step(2);
      const float top = content->anchoredPosition().y;
      EXPECT_GE(top, 0.0f) << "at " << at;
      int inView = 0;
      for (int p = 0; p < kLines; ++p) {
        const ui::ListItemData& d = list->Items()[static_cast<std::size_t>(p)];
        const float place = p * step;
        if (d.ItemPoolCtrl) {
          EXPECT_FLOAT_EQ(d.ItemPoolCtrl->gameObject()->rectTransform()->anchoredPosition().y, -place)
              << "line " << p << " at " << at;
        }
        if (place + kHeight <= top || place >= top + view) continue;
        ++inView;
        EXPECT_TRUE(d.ItemPoolCtrl) << "line " << p << " is in view at " << at << " (view " << top << " to "
                                    << top + view << ")";
      }
      EXPECT_GE(inView, 1) << "at " << at;
      if (at == 0.0f) {
        EXPECT_TRUE(list->Items()[kLines - 1].ItemPoolCtrl) << "the end shows the last line";
      }
      EXPECT_EQ(list->Pool()->GetActiveCount(), [&] {
        int held = 0;
        for (const ui::ListItemData& d : list->Items()) held += d.ItemPoolCtrl ? 1 : 0;
        return held;
      }()) << "no object stands for no line, at " << at;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  }
  ASSERT_TRUE(Run("list:ClearItems() list.spacing = Vector2.New(0, 8) list = nil"));
}

// A notice's paragraph may be taller than the view. Scrolled down through
// it a little at a time, as a drag does, every line whose place reaches
// into the view holds an object at its place. The window used to count the
// lines it shows from the tall line's top, not from the view's, and was
// laid out again only when its first line changed: the lines coming in
// below the tall one stood without objects until it left the view.
TEST_F(ListsOnClient, AVariableSizeListScrolledThroughALineTallerThanItsViewShowsTheLinesBelowIt) {
  constexpr int kLines = 40;
  constexpr float kTall = 600.0f, kHeight = 30.0f, kSpacing = 8.0f;
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  ASSERT_TRUE(FillNoticeList("8", R"(
    list:AddItem(0, Vector2.New(400, 600))
    for i = 1, 39 do list:AddItem(i, Vector2.New(400, 30)) end)"));
  Step(2);
  auto place = [&](int p) { return p == 0 ? 0.0f : kTall + kSpacing + (p - 1) * (kHeight + kSpacing); };
  auto height = [&](int p) { return p == 0 ? kTall : kHeight; };
  const float view = list->ViewSize().y;
  ASSERT_GT(view, 0.0f);
  ASSERT_LT(view, kTall);
  const float range = content->sizeDelta().y - view;
  ASSERT_GT(range, kTall);
  // Down through the tall line in steps of a fifth of the view.
  for (float top = 0.0f; top <= kTall; top += view / 5.0f) {
    list->ScrollRectOf()->set_verticalNormalizedPosition(1.0f - top / range);
    Step(2);
    const float at = content->anchoredPosition().y;
    int inView = 0;
    for (int p = 0; p < kLines; ++p) {
      const ui::ListItemData& d = list->Items()[static_cast<std::size_t>(p)];
      if (d.ItemPoolCtrl) {
        EXPECT_FLOAT_EQ(d.ItemPoolCtrl->gameObject()->rectTransform()->anchoredPosition().y, -place(p)) << "line " << p;
      }
      if (place(p) + height(p) <= at || place(p) >= at + view) continue;
      ++inView;
      EXPECT_TRUE(d.ItemPoolCtrl) << "line " << p << " is in view (view " << at << " to " << at + view << ")";
    }
    EXPECT_GE(inView, 1) << "at " << at;
  }
  ASSERT_TRUE(Run("list:ClearItems() list = nil"));
}

// A script that sets the variable-size list's lines anew (lstData) and
// refreshes it, the shipped notice panel's list scrolled to the end of a
// long notice, sees the new lines in the view and can scroll just as far as
// they reach. The content kept the height of the lines it had before: the
// few new lines stood far above the place the view was left at, and the
// list looked empty; set longer, the list could not be scrolled to its
// last lines.
TEST_F(ListsOnClient, AVariableSizeListWhoseLinesAreSetAnewIsAsTallAsTheyAre) {
  struct Row {
    const char* what;
    int lines;  // set anew, each 40 high
  } rows[] = {{"fewer lines", 5}, {"more lines", 200}};
  constexpr float kHeight = 40.0f, kSpacing = 8.0f;
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A long notice, shown from its end.
    ASSERT_TRUE(FillNoticeList("8", R"(
      list.needMoveTop = true
      for i = 0, 119 do list:AddItem(i, Vector2.New(400, 30 + (i % 3) * 20)) end)"));
    Step(2);
    const float view = list->ViewSize().y;
    ASSERT_GT(view, 0.0f);
    ASSERT_GT(content->anchoredPosition().y, 10.0f * view) << "the end of the long notice is in view";
    ASSERT_TRUE(Run("local lines = {}\nfor i = 0, " + std::to_string(r.lines - 1) + R"( do
        local line = ListItemData.New()
        line.index = i
        line.itemSize = Vector2.New(400, 40)
        lines[#lines + 1] = line
      end
      list.lstData = lines
      list:Refresh()
    )"));
    Step(3);
    const float tall = static_cast<float>(r.lines) * (kHeight + kSpacing);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, tall) << "as tall as the lines set";
    // Scrolled to its end, the last line stands in the view.
    list->ScrollRectOf()->set_verticalNormalizedPosition(0.0f);
    Step(3);
    const float at = content->anchoredPosition().y;
    EXPECT_FLOAT_EQ(at, std::max(tall - view, 0.0f)) << "the view ends at the content's end";
    int inView = 0;
    for (int p = 0; p < r.lines; ++p) {
      const float top = static_cast<float>(p) * (kHeight + kSpacing);
      if (top + kHeight <= at || top >= at + view) continue;
      ++inView;
      EXPECT_TRUE(list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl) << "line " << p << " in view";
    }
    EXPECT_GE(inView, std::min(r.lines, 5)) << "the lines in view at " << at;
    EXPECT_TRUE(list->Items().back().ItemPoolCtrl) << "the last line is shown";
  }
  ASSERT_TRUE(Run("list:ClearItems() list.needMoveTop = false list = nil"));
}

// A script that gives the variable-size list another line template (the
// shipped notice panel's list, its line template copied and made narrower)
// and starts it over sees its lines made from that template, named after
// it; the lines set anew without starting over take it too. The list went
// on handing out copies of the template it had first, named after the new one.
TEST_F(ListsOnClient, AVariableSizeListGivenAnotherTemplateShowsLinesOfThatTemplate) {
  struct Row {
    const char* what;
    const char* fill;  // run once the template is set
  } rows[] = {
      {"started over", "list:ClearItems() for i = 0, 19 do list:AddItem(i, Vector2.New(400, 40)) end list:Refresh()"},
      {"lines set anew", "list.lstData = list.lstData list:Refresh()"},
  };
  ui::UIDiffSizeWarpContent* list = nullptr;
  engine::RectTransform* content = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenNoticeList(list, &content));
  const float width = 123.0f;  // the other template's, no other line's
  int round = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(FillNoticeList("8", "for i = 0, 19 do list:AddItem(i, Vector2.New(400, 40)) end"));
    Step(2);
    const std::string name = "Item_Other" + std::to_string(++round);
    ASSERT_TRUE(Run("other = GameObject.Instantiate(list.itemPrefab, list.itemPrefab.transform.parent) other.name = '" +
                    name + "'"));
    GameObject* other = GameObject::Find(name);
    ASSERT_NE(other, nullptr);
    other->rectTransform()->SetSizeDelta(Vector2(width, other->rectTransform()->sizeDelta().y));
    ASSERT_TRUE(Run(std::string("original = list.itemPrefab list.itemPrefab = other ") + r.fill));
    Step(2);
    int shown = 0;
    for (const ui::ListItemData& d : list->Items()) {
      if (!d.ItemPoolCtrl) continue;
      ++shown;
      const GameObject* go = d.ItemPoolCtrl->gameObject();
      EXPECT_EQ(go->name(), name + std::to_string(d.index));
      EXPECT_FLOAT_EQ(go->rectTransform()->sizeDelta().x, width) << go->name() << " is a copy of the new template";
    }
    EXPECT_GT(shown, 3);
    int standing = 0;
    for (int i = 0; i < content->childCount(); ++i)
      if (content->GetChild(i)->gameObject()->activeSelf()) ++standing;
    EXPECT_EQ(standing, shown) << "no line of the old template stands in the list";
    ASSERT_TRUE(Run("list.itemPrefab = original list:ClearItems() GameObject.Destroy(other) other, original = nil, nil"));
    Step();
  }
  ASSERT_TRUE(Run("list = nil"));
}

// The item count comes from the scripts. The shipped list makes objects
// only for its window but keeps a record of every item: told of more items
// than its limit it keeps the limit's, says so in one error line and still
// shows its window; an item added past the limit is refused the same way.
// A count of 2^31 - 1 asked for tens of gigabytes of records at once.
TEST_F(ListsOnClient, AnItemCountPastTheListsLimitKeepsTheLimitsRecordsWithAnError) {
  ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", R"(
    list = probe:GetComponent("UIWarpContent")
    filled = 0
    list.onInitializeItemLua = function(go, index) filled = filled + 1 end
  )"));
  GameObject* go = GameObject::Find("Probe_List");
  ASSERT_NE(go, nullptr);
  auto* list = go->GetComponent<ui::UIWarpContent>();
  ASSERT_NE(list, nullptr);
  constexpr int kLimit = ui::UIWarpContent::kMaxItems;
  for (const char* count : {"1000001", "2147483647"}) {
    SCOPED_TRACE(count);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("filled = 0 list:Init(") + count + ")"));
    // Checked before the next, larger count, which would otherwise fill the memory.
    ASSERT_EQ(list->itemCount(), kLimit);
    ASSERT_EQ(list->Items().size(), static_cast<std::size_t>(kLimit));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIWarpContent] Probe_List: ") + count +
                                                         " items asked, more than the 1000000 a list keeps; it keeps 1000000"));
    Step(2);
    EXPECT_GT(Number("filled"), 0);
    EXPECT_LE(list->Pool()->GetActiveCount(), list->viewCount * list->maxPerLine) << "objects for its window alone";
  }
  engine::LogCapture log;
  ASSERT_TRUE(Run("list:AddItem(1000000)"));
  EXPECT_EQ(list->itemCount(), kLimit);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[UIWarpContent] Probe_List: an item added to 1000000, more than the "
                                                   "1000000 a list keeps; it is not added"));
  // Within the limit a count and an added item are taken as they are, without a word.
  log.Clear();
  ASSERT_TRUE(Run("list:Init(999999) list:AddItem(999999)"));
  EXPECT_EQ(list->itemCount(), kLimit);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
  Step();
}

// The window's settings come from the scripts too: viewCount lines of
// maxPerLine items are bound at once, up to the item count. Past the most
// the list binds at once it binds that many, with one error line for those
// settings; within it, or held in by the count, it binds them all without a
// word.
TEST_F(ListsOnClient, AWindowPastTheListsLimitBindsTheLimitsObjectsWithAnError) {
  constexpr int kLimit = 5000;  // the window's limit
  struct Row {
    const char* settings;  // the script's viewCount and maxPerLine
    int count;             // the items
    int bound;             // the objects the window binds
    bool said;             // an error line says the window was cut
  } rows[] = {
      {"list.viewCount = 1667", 10000, kLimit, true},  // 1667 lines of the shipped 3: one past
      {"list.viewCount = 2147483647", 10000, kLimit, true},
      {"list.viewCount = 1 list.maxPerLine = 5001", 100000, kLimit, true},
      {"list.viewCount = 1000 list.maxPerLine = 5", 10000, kLimit, false},
      {"list.viewCount = 2147483647", 100, 100, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.settings);
    ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", std::string(R"(
      list = probe:GetComponent("UIWarpContent")
      filled = 0
      list.onInitializeItemLua = function(go, index) filled = filled + 1 end
    )") + r.settings));
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* list = go->GetComponent<ui::UIWarpContent>();
    ASSERT_NE(list, nullptr);
    engine::LogCapture log;
    ASSERT_TRUE(Run("list:Init(" + std::to_string(r.count) + ")"));
    Step();
    EXPECT_EQ(list->Pool()->GetActiveCount(), r.bound);
    EXPECT_GE(Number("filled"), r.bound);
    EXPECT_EQ(log.Count(engine::LogType::Error), r.said ? 1u : 0u);
    if (r.said) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "objects a list binds at once; it binds 5000"));
    }
    // Scrolled on, the window stays within the limit and says nothing more.
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    scroll->set_verticalNormalizedPosition(0.5f);
    Step();
    EXPECT_GT(list->GetCurrentScrollPerLineIndex(), 0);
    EXPECT_LE(list->Pool()->GetActiveCount(), r.bound);
    EXPECT_EQ(log.Count(engine::LogType::Error), r.said ? 1u : 0u);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// The same for the shipped ring list: it keeps a record of every item and
// walks them all on each refresh, so a count past its limit keeps the
// limit's records with one error line and still shows its window, and an
// item added past the limit is refused the same way.
TEST_F(ListsOnClient, AnItemCountPastTheRingsLimitKeepsTheLimitsRecordsWithAnError) {
  ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring", R"(
    ring = probe:GetComponent("UIRingWrapContent")
    filled = 0
    ring.onInitializeItemLua = function(self, go, index) filled = filled + 1 end
  )"));
  GameObject* go = GameObject::Find("Probe_Ring");
  ASSERT_NE(go, nullptr);
  auto* ring = go->GetComponent<ui::UIRingWrapContent>();
  ASSERT_NE(ring, nullptr);
  constexpr int kLimit = 1000000;  // the ring's limit
  for (const char* count : {"1000001", "2147483647"}) {
    SCOPED_TRACE(count);
    engine::LogCapture log;
    const int made = ring->objectsMade();
    ASSERT_TRUE(Run(std::string("filled = 0 ring:InitItem(") + count + ")"));
    // Checked before the next, larger count, which would otherwise fill the memory.
    ASSERT_EQ(ring->itemCount(), kLimit);
    ASSERT_EQ(ring->Items().size(), static_cast<std::size_t>(kLimit));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIRingWrapContent] Probe_Ring: ") + count +
                                                         " items asked, more than the 1000000 a ring keeps; it keeps 1000000"));
    Step(2);
    EXPECT_GT(Number("filled"), 0);
    EXPECT_LE(ring->objectsMade() - made, ring->m_ViewItemNum + 1) << "objects for its window alone";
  }
  engine::LogCapture log;
  ASSERT_TRUE(Run("ring:AddItem()"));
  EXPECT_EQ(ring->itemCount(), kLimit);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[UIRingWrapContent] Probe_Ring: an item added to 1000000, more than "
                                                   "the 1000000 a ring keeps; it is not added"));
  // Within the limit a count and an added item are taken as they are, without a word.
  log.Clear();
  ASSERT_TRUE(Run("ring:InitItem(999999) ring:AddItem()"));
  EXPECT_EQ(ring->itemCount(), kLimit);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring = nil, nil"));
  Step();
}

// The ring's window comes from the scripts too (ViewItemNum). Past the
// most slots it shows at once it shows that many, with one error line for
// that setting; within it, or held in by the count, it shows them all
// without a word. A ring shows an object for each record in its window.
TEST_F(ListsOnClient, ARingWindowPastItsLimitShowsTheLimitsObjectsWithAnError) {
  constexpr int kLimit = 5000;  // the ring window's limit
  struct Row {
    int view;    // the script's ViewItemNum
    int count;   // the items
    int shown;   // the objects shown
    bool said;   // an error line says the window was cut
  } rows[] = {
      {5001, 10000, kLimit, true},  // one past: 5001 objects at the start of the ring
      {2147483647, 10000, kLimit, true},
      {5000, 10000, kLimit, false},
      {2147483647, 100, 100, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.view);
    ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring", R"(
      ring = probe:GetComponent("UIRingWrapContent")
      ring.onInitializeItemLua = function(self, go, index) end
    )"));
    GameObject* go = GameObject::Find("Probe_Ring");
    ASSERT_NE(go, nullptr);
    auto* ring = go->GetComponent<ui::UIRingWrapContent>();
    ASSERT_NE(ring, nullptr);
    auto shown = [&] {
      return std::count_if(ring->Items().begin(), ring->Items().end(), [](const auto& d) { return bool(d.ItemObj); });
    };
    engine::LogCapture log;
    ASSERT_TRUE(Run("ring.ViewItemNum = " + std::to_string(r.view) + " ring:InitItem(" + std::to_string(r.count) + ")"));
    Step();
    EXPECT_EQ(shown(), r.shown);
    EXPECT_EQ(ring->objectsMade(), r.shown);
    EXPECT_EQ(log.Count(engine::LogType::Error), r.said ? 1u : 0u);
    if (r.said) { EXPECT_TRUE(log.Contains(engine::LogType::Error, "a ring shows at once; it shows 5000")); }
    // Refreshed again, it says nothing more.
    ASSERT_TRUE(Run("ring:DelItem(0)"));
    EXPECT_EQ(shown(), std::min(r.shown, r.count - 1));
    EXPECT_EQ(log.Count(engine::LogType::Error), r.said ? 1u : 0u);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring = nil, nil"));
    Step();
  }
}

// A script that takes an item off the shipped ring by destroying the
// object its fill was given and removing the item (DelItem) in the same
// frame: the object goes at the end of the frame, so the item that enters
// the window in its place is not given it. The ring kept the hidden object
// as a spare and gave it to the next item, and that item stood empty from
// the next frame on.
TEST_F(ListsOnClient, AnItemsObjectAScriptDestroyedIsNotHandedToTheNextItemOfTheRing) {
  struct Row {
    const char* what;
    const char* take;  // the script's change in one frame (`given` holds each index's object)
  } rows[] = {
      {"the first item", "GameObject.Destroy(given[0]) ring:DelItem(0)"},
      {"an item inside the window", "GameObject.Destroy(given[3]) ring:DelItem(3)"},
      // The items after a removed one are filled again at their new index.
      {"two items, one after the other", "GameObject.Destroy(given[0]) ring:DelItem(0) "
                                         "GameObject.Destroy(given[0]) ring:DelItem(0)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring", R"(
      ring = probe:GetComponent("UIRingWrapContent")
      given = {}
      ring.onInitializeItemLua = function(self, go, index) given[index] = go end
      ring:InitItem(20)
    )"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_Ring");
    ASSERT_NE(go, nullptr);
    auto* ring = go->GetComponent<ui::UIRingWrapContent>();
    ASSERT_NE(ring, nullptr);
    auto shown = [&] {
      return std::count_if(ring->Items().begin(), ring->Items().end(),
                           [](const auto& d) { return d.ItemObj && d.ItemObj->activeSelf(); });
    };
    const auto before = shown();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(Run(r.take));
    Step(2);
    EXPECT_EQ(shown(), before) << "every item in the window keeps a shown object";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring, given = nil, nil, nil"));
    Step();
  }
}

// A script that clears a shipped list's rows itself (GameObject.Destroy on
// the objects its fill was given) and fills the list again in the same
// frame: the destroyed objects go at the end of the frame, so the list
// gives none of them to a row again; every row filled again keeps its
// object, and the pool counts each object out once. The list took the
// destroyed objects back into its pool and handed them out again, and the
// rows they were given stood empty from the next frame on.
TEST_F(ListsOnClient, RowsAScriptDestroyedAreNotHandedOutAgainByTheNextFill) {
  struct Row {
    const char* what;
    const char* prefab;
    const char* make;     // sets `list` and fills it, its fill adding each object to `round`
    const char* destroy;  // which of the round's objects the script destroys
    const char* again;    // fills the list again
  } rows[] = {
      {"a fixed-size list, every row", "UI_WarpList",
       "list = probe:GetComponent('UIWarpContent') "
       "list.onInitializeItemLua = function(go, index) round[#round + 1] = go end list:Init(30)",
       "for _, go in ipairs(round) do GameObject.Destroy(go) end", "list:Init(30)"},
      {"a fixed-size list, its first row", "UI_WarpList",
       "list = probe:GetComponent('UIWarpContent') "
       "list.onInitializeItemLua = function(go, index) round[#round + 1] = go end list:Init(30)",
       "GameObject.Destroy(round[1])", "list:Init(30)"},
      {"a grouped list, every row", "UI_GroupList",
       "list = probe:GetComponent('UIGroupWarpContent') "
       "list.onInitializeItemLua = function(go, name, index, open) round[#round + 1] = go end "
       "list:Init({ 3, 3 }) list:ClickHeader(0)",
       "for _, go in ipairs(round) do GameObject.Destroy(go) end", "list:Init({ 3, 3 }) list:ClickHeader(0)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(SpawnProbe(r.prefab, "Probe_List", std::string("round = {} ") + r.make));
    Step(2);
    ASSERT_TRUE(Run(std::string(r.destroy) + "\nround = {}\n" + r.again));
    Step(2);
    ASSERT_TRUE(Run(R"(
      lost, distinct, seen = 0, 0, {}
      for _, go in ipairs(round) do
        if IsNull(go) or not go.activeSelf then lost = lost + 1 end
        if not seen[go] then seen[go] = true distinct = distinct + 1 end
      end
    )"));
    EXPECT_GT(Number("distinct"), 0);
    EXPECT_EQ(Number("lost"), 0) << "every row filled again keeps its object";
    // Each shown object is one row's (a grouped list fills its opened header twice).
    engine::Transform* content = GameObject::Find("Probe_List")->transform()->Find("Viewport/Content");
    ASSERT_NE(content, nullptr);
    int shown = 0;
    for (int i = 0; i < content->childCount(); ++i) shown += content->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, Number("distinct")) << "the objects shown are the rows filled";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list, round = nil, nil, nil"));
    Step();
  }
}

// The shipped fixed-size list given a cell size or gap of no number, endless
// or past a float's reach by a script: it lays its cells out with the
// setting's default, with one error line for that number, and a drag along
// it ends in one rest with every bound cell and the content at a finite
// place. Its cells and its content stood at no number, and the list never
// came to rest.
TEST_F(ListsOnClient, AFixedSizeListGivenACellSizeOfNoNumberLaysItsCellsAtFinitePlaces) {
  const BadSetting rows[] = {
      {"list.cellHeight = 0/0", ": its cellHeight of nan, out of -1e+06 to 1e+06, is taken as 200"},
      {"list.cellHeight = 1e38", ": its cellHeight of 1e+38, out of -1e+06 to 1e+06, is taken as 200"},
      {"list.cellWidth = 1/0", ": its cellWidth of inf, out of -1e+06 to 1e+06, is taken as 200"},
      {"list.cellHeightSpace = -1/0", ": its cellHeightSpace of -inf, out of -1e+06 to 1e+06, is taken as 0"},
      {"list.cellWidthSpace = 0/0", ": its cellWidthSpace of nan, out of -1e+06 to 1e+06, is taken as 0"},
  };
  for (const BadSetting& r : rows) ExpectLaidOutAtFinitePlaces("UI_WarpList", "UIWarpContent", "list:Init(100)", 0, {0, 200}, r);
}

// A script asking the shipped fixed-size list to bring into view an index
// below its window, down to the least an int holds: nothing moves and no
// cell is bound anew. Near the least int the index less the window's line
// count ran past an int's reach and came out as a far item below, and the
// content was thrown thousands of millions of cells down.
TEST_F(ListsOnClient, AFixedSizeListAskedToBringAnIndexFarBelowItsWindowIntoViewStaysWhereItIs) {
  const char* indices[] = {"-2147483648", "-2147483647", "-2147483644", "-2147483000", "-1"};
  for (const char* index : indices) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(SpawnProbe("UI_WarpList", "Probe_List", "list = probe:GetComponent('UIWarpContent') list:Init(300)"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_List");
    ASSERT_NE(go, nullptr);
    auto* list = go->GetComponent<ui::UIWarpContent>();
    ASSERT_NE(list, nullptr);
    engine::RectTransform* content = go->GetComponent<engine::ScrollRect>()->content();
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(Run("list:SetItemInView(20)"));
    Step(2);
    const Vector2 before = content->anchoredPosition();
    const int line = list->GetFirstVisibleLine();
    EXPECT_GT(line, 0) << "an index past the window brings the list down";
    std::vector<int> bound;
    for (std::size_t p = 0; p < list->Items().size(); ++p)
      if (list->Items()[p].ItemPoolCtrl) bound.push_back(static_cast<int>(p));
    ASSERT_TRUE(Run(std::string("list:SetItemInView(") + index + ")"));
    EXPECT_EQ(content->anchoredPosition().x, before.x);
    EXPECT_EQ(content->anchoredPosition().y, before.y) << "the content stays";
    Step(2);
    EXPECT_EQ(list->GetFirstVisibleLine(), line);
    std::vector<int> after;
    for (std::size_t p = 0; p < list->Items().size(); ++p)
      if (list->Items()[p].ItemPoolCtrl) after.push_back(static_cast<int>(p));
    EXPECT_EQ(after, bound) << "the same cells stay bound";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// The shipped grouped list given a row height of no number, endless or past
// a float's reach by a script: its rows are laid out with the setting's
// default, with one error line for that number, and a drag along it with a
// group open ends in one rest with every shown row and the content at a
// finite place. Its rows from the first of that height on and its content
// stood at no number.
TEST_F(ListsOnClient, AGroupedListGivenARowHeightOfNoNumberLaysItsRowsAtFinitePlaces) {
  const BadSetting rows[] = {
      {"list.cellHeight = 0/0", ": its cellHeight of nan, out of -1e+06 to 1e+06, is taken as 0"},
      {"list.cellHeight = 1e38", ": its cellHeight of 1e+38, out of -1e+06 to 1e+06, is taken as 0"},
      {"list.headerHeight = 1/0", ": its headerHeight of inf, out of -1e+06 to 1e+06, is taken as 0"},
      {"list.headerHeight = 0/0", ": its headerHeight of nan, out of -1e+06 to 1e+06, is taken as 0"},
  };
  // More than the three headers shown: the open group's rows too.
  for (const BadSetting& r : rows)
    ExpectLaidOutAtFinitePlaces("UI_GroupList", "UIGroupWarpContent", "list:Init({ 4, 6, 3 }) list:ClickHeader(0)", 3,
                                {0, 150}, r);
}

// The shipped ring list given an angle or a radius of no number, endless or
// past a float's reach by a script: it lays its items out as with the
// setting's default, with one error line for that number, and a finger
// turns it with every item and the content at a finite place. Its items
// stood at no number (an item angle of 1e38 put its fifth item past a
// float's reach).
TEST_F(ListsOnClient, ARingGivenAnAngleOfNoNumberLaysItsItemsAtFinitePlaces) {
  struct Row {
    const char* setting;
    const char* said;  // the error line's text after the ring's name
  } rows[] = {
      {"ring.OneItemAngle = 0/0", ": its OneItemAngle of nan, out of -1e+06 to 1e+06, is taken as 0"},
      {"ring.OneItemAngle = 1e38", ": its OneItemAngle of 1e+38, out of -1e+06 to 1e+06, is taken as 0"},
      {"ring.ItemOffsetAngle = 1/0", ": its ItemOffsetAngle of inf, out of -1e+06 to 1e+06, is taken as 0"},
      {"ring.StartAngle = 0/0", ": its StartAngle of nan, out of -1e+06 to 1e+06, is taken as 0"},
      {"ring.StartOffsetAngle = -1/0", ": its StartOffsetAngle of -inf, out of -1e+06 to 1e+06, is taken as 0"},
      {"ring.Radius = 0/0", ": its Radius of nan, out of -1e+06 to 1e+06, is taken as 10"},
  };
  auto finite = [](const engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting);
    engine::LogCapture log;
    ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring",
                           std::string("ring = probe:GetComponent('UIRingWrapContent') ") + r.setting +
                               " ring:InitItem(10)"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_Ring");
    ASSERT_NE(go, nullptr);
    auto* ring = go->GetComponent<ui::UIRingWrapContent>();
    ASSERT_NE(ring, nullptr);
    auto expectFinite = [&](const char* when) {
      SCOPED_TRACE(when);
      int shown = 0;
      for (const auto& item : ring->Items()) {
        if (!item.ItemObj || !item.ItemObj->activeSelf()) continue;
        ++shown;
        EXPECT_TRUE(finite(item.ItemObj->transform()->localPosition())) << item.Index;
        EXPECT_TRUE(finite(item.ItemObj->transform()->position())) << item.Index;
      }
      EXPECT_GT(shown, 0);
      EXPECT_TRUE(std::isfinite(ring->currentAngle())) << ring->currentAngle();
    };
    expectFinite("built");
    EXPECT_EQ(ring->Items().size(), 10u);
    // Turned clockwise by a finger and let go: it springs back where it must.
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, ScreenOf(go, {150, 150}));
    Step();
    for (int i = 1; i <= 6; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved,
                                 ScreenOf(go, {150.0f + 12.0f * static_cast<float>(i), 150.0f - 22.0f * static_cast<float>(i)}));
      Step();
    }
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, ScreenOf(go, {222, 18}));
    Step(120);
    expectFinite("turned and let go");
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIRingWrapContent] Probe_Ring") + r.said));
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring = nil, nil"));
    Step();
  }
}

// A fill callback that inits its own list again: each fill runs the list's
// Init, whose first fill runs the script again, each round one more native
// frame under the last (script, Init, fill, script...). Past a few hundred
// rounds the call into the script is refused with a script error and its
// traceback, and the rounds unwind as from any failed fill: the client lives
// on and the list fills again afterwards. The native stack ran out about
// 5,000 rounds deep and the process died. Run in a child process, so that a
// crash fails this test alone.
TEST_F(ListsOnClient, AFillThatInitsItsOwnListEndsInAScriptErrorNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<std::string> errors;
        engine::Debug::SetSink([&errors](engine::LogType t, std::string_view m) {
          if (t == engine::LogType::Error) errors.emplace_back(m);
        });
        bool ran = SpawnProbe("UI_WarpList", "Probe_List", R"(
          rounds = 0
          list = probe:GetComponent("UIWarpContent")
          list.onInitializeItemLua = function(go, index)
            rounds = rounds + 1
            if rounds < 100000 then list:Init(10) end
          end
          list:Init(10)
        )");
        const double deep = Number("rounds");
        std::size_t refused = 0;
        for (const std::string& e : errors)
          refused += e.find("script callbacks nested too deep") != std::string::npos &&
                     e.find("stack traceback:") != std::string::npos;
        // The list works on: a plain fill fills the three items.
        ran = ran && Run("rounds = 0 list.onInitializeItemLua = function() rounds = rounds + 1 end list:Init(3)");
        const double after = Number("rounds");
        std::fprintf(stderr, "rounds %g, refusals %zu, fills after %g\n", deep, refused, after);
        // At most the window's items are refused, at the deepest Init.
        std::_Exit(ran && refused >= 1 && refused <= 20 && deep >= 100 && deep <= 1000 && after == 3 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "rounds");
}

TEST_F(ListsOnClient, AScriptsRowsKeepTheOrderItGaveThemAndKnowTheirPlaces) {
  constexpr int kRows = 300;
  ASSERT_TRUE(Run(R"(
    content = GameObject.New("Probe_Rows", "RectTransform").transform
    content:SetParent(GameObject.Find('UICanvas').transform)
    spare = GameObject.New("Probe_Spare", "RectTransform").transform
    for i = 0, )" + std::to_string(kRows - 1) + R"( do
      GameObject.New("Row" .. i, "RectTransform").transform:SetParent(content)
    end
    -- The rows' names in order, as the scripts see them.
    function Read()
      local names = {}
      for i = 0, content.childCount - 1 do names[#names + 1] = content:GetChild(i).gameObject.name end
      ORDER = table.concat(names, ",")
    end
  )"));
  GameObject* contentObject = GameObject::Find("Probe_Rows");
  ASSERT_NE(contentObject, nullptr);
  Transform* content = contentObject->transform();
  std::vector<int> order;
  for (int i = 0; i < kRows; ++i) order.push_back(i);
  auto move = [&order](int from, int to) {
    const int n = order[static_cast<std::size_t>(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + std::clamp(to, 0, static_cast<int>(order.size())), n);
  };
  // Each change is made as the list widgets make theirs (natively), or by a
  // script where the scripts can (reparenting, destroying).
  struct Change {
    const char* what;
    std::function<bool()> make;
    std::function<void()> model;
  } changes[] = {
      {"the first row last", [&] { content->GetChild(0)->SetAsLastSibling(); return true; }, [&] { move(0, kRows); }},
      {"the last row first", [&] { content->GetChild(content->childCount() - 1)->SetAsFirstSibling(); return true; },
       [&] { move(kRows - 1, 0); }},
      {"row 250 to 3", [&] { content->GetChild(250)->SetSiblingIndex(3); return true; }, [&] { move(250, 3); }},
      {"row 7 to 280", [&] { content->GetChild(7)->SetSiblingIndex(280); return true; }, [&] { move(7, 280); }},
      {"row 9 to -4", [&] { content->GetChild(9)->SetSiblingIndex(-4); return true; }, [&] { move(9, 0); }},
      {"five rows taken out and put back by a script",
       [&] {
         return Run("for i = 1, 5 do local row = content:GetChild(0) row:SetParent(spare) row:SetParent(content) end");
       },
       [&] {
         for (int i = 0; i < 5; ++i) move(0, kRows);
       }},
      // Half the rows destroyed in one frame, first first; then a move in the next.
      {"half the rows destroyed by a script in one frame",
       [&] { return Run("for i = 0, content.childCount - 1, 2 do GameObject.Destroy(content:GetChild(i).gameObject) end"); },
       [&] {
         std::vector<int> kept;
         for (std::size_t i = 1; i < order.size(); i += 2) kept.push_back(order[i]);
         order = kept;
       }},
      {"row 100 first", [&] { content->GetChild(100)->SetAsFirstSibling(); return true; }, [&] { move(100, 0); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    c.model();
    Step();
    ASSERT_TRUE(Run("Read()"));
    std::string want;
    for (int n : order) want += (want.empty() ? "Row" : ",Row") + std::to_string(n);
    EXPECT_EQ(String("ORDER"), want);
    int misplaced = 0;
    for (int i = 0; i < content->childCount(); ++i) misplaced += content->GetChild(i)->GetSiblingIndex() != i ? 1 : 0;
    EXPECT_EQ(misplaced, 0);
  }
  ASSERT_TRUE(Run("GameObject.Destroy(content.gameObject) GameObject.Destroy(spare.gameObject) content, spare = nil, nil"));
  Step();
}


// A script that aims its list at an item while the list still glides from
// a flick (or springs back from a pull past its top) puts the item where it
// asked, and the list stays there: the glide the finger left ends with the
// aim, and the list tells its rest there once. The glide went on from the
// place aimed at and carried the list hundreds of units past it.
TEST_F(ListsOnClient, AnAimWhileTheListGlidesStaysWhereItAimed) {
  struct Row {
    const char* what;
    float flick;  // the finger's move up, in the list's units, over three frames
  } rows[] = {
      {"a flick down the list", 300.0f},
      {"a pull past the list's top", -200.0f},
  };
  for (const Row& r : rows) {
    for (const char* aim : {"AimAtFirstPos", "AimAtEndPos", "AimAtCenterPos"}) {
      SCOPED_TRACE(std::string(r.what) + ", " + aim);
      engine::ScrollRect* scroll = SpawnLongList();
      ASSERT_NE(scroll, nullptr);
      GameObject* go = GameObject::Find("Probe_List");
      ASSERT_NE(go, nullptr);
      auto* list = go->GetComponent<ui::UIWarpContent>();
      ASSERT_NE(list, nullptr);
      Drag(go, {0.0f, r.flick}, 3);
      Step(3);
      ASSERT_NE(scroll->velocity(), Vector2(0.0f)) << "still gliding";
      ASSERT_TRUE(Run(std::string("stops = 0 list:") + aim + "(70)"));
      const Vector2 aimed = scroll->content()->anchoredPosition();
      const int line = list->GetFirstVisibleLine();
      EXPECT_GT(line, 10) << "item 70 (line 23 of 34) is near the view";
      Step(180);
      EXPECT_NEAR(scroll->content()->anchoredPosition().y, aimed.y, 1e-3f) << "carried off by the glide";
      EXPECT_EQ(list->GetFirstVisibleLine(), line);
      EXPECT_EQ(Number("stops"), 1) << "its rest is told once";
      ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
      Step();
    }
  }
}

// The shipped ring list turned by one finger while a second finger comes
// down on it, moves and lifts: the ring goes on following the first finger
// alone, as though the second were not there, and its drag ends when the
// first finger lifts. The second finger's drag took the first one's over:
// the ring jumped to the angle between the second finger's press and the
// first finger, and the second finger's lift ended the drag under the first.
TEST_F(ListsOnClient, ARingTurnedByOneFingerIgnoresASecondFinger) {
  ASSERT_TRUE(SpawnProbe("UI_RingList", "Probe_Ring", R"(
    ring = probe:GetComponent("UIRingWrapContent")
    ring:InitItem(30)
  )"));
  Step(2);
  GameObject* go = GameObject::Find("Probe_Ring");
  ASSERT_NE(go, nullptr);
  auto* ring = go->GetComponent<ui::UIRingWrapContent>();
  ASSERT_NE(ring, nullptr);
  // The first finger above the pivot on the right, moving down: a clockwise turn.
  auto first = [&](int i) {
    return ScreenOf(go, {150.0f + 12.0f * static_cast<float>(i), 150.0f - 22.0f * static_cast<float>(i)});
  };
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, first(0));
  Step();
  for (int i = 1; i <= 6; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, first(i));
    Step();
  }
  ASSERT_TRUE(ring->isDragging());
  const float turned = ring->targetAngle();
  ASSERT_LT(turned, -5.0f) << "turned clockwise";
  // The second finger below the pivot on the left, moving up, while the first rests.
  for (int i = 0; i <= 6; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Stationary, first(6));
    engine::Input::InjectTouch(1, i == 0 ? engine::TouchPhase::Began : engine::TouchPhase::Moved,
                               ScreenOf(go, {-150.0f + 5.0f * static_cast<float>(i), -150.0f + 25.0f * static_cast<float>(i)}));
    Step();
  }
  EXPECT_NEAR(ring->targetAngle(), turned, 1e-3f) << "the first finger has not moved";
  engine::Input::InjectTouch(0, engine::TouchPhase::Stationary, first(6));
  engine::Input::InjectTouch(1, engine::TouchPhase::Ended, ScreenOf(go, {-120, 0}));
  Step();
  EXPECT_TRUE(ring->isDragging()) << "the first finger still holds the ring";
  EXPECT_NEAR(ring->targetAngle(), turned, 1e-3f);
  // The first finger turns on from where it was.
  for (int i = 7; i <= 9; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, first(i));
    Step();
  }
  EXPECT_LT(ring->targetAngle(), turned) << "turned on, clockwise";
  EXPECT_GT(ring->targetAngle(), turned - 45.0f) << "by the first finger's move alone";
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, first(9));
  Step(2);
  EXPECT_FALSE(ring->isDragging());
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, ring = nil, nil"));
  Step();
}

}  // namespace
