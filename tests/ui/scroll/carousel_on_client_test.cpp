// The ring carousel in the client's own frame (tests/ui/client_frame.h): the
// shipped UI_Carousel (five pages in a ring before the scene's main
// camera) made and driven by a script through the binding, as the demo
// makes it. A script that links the ring again while it turns, for another
// page in front or on fewer pages, finds that page in front once the turn
// is over, and every page on one of the ring's slots. A turn's length of
// no number or endless from a script ends after the carousel's own length.
// A turn while a script holds the game at a time scale of 0, or slows it,
// ends with the page it brings in front told and in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "ui/client_frame.h"
#include "ui/scroll/ring_scroll_view.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class CarouselOnClient : public ui_test::ClientFrame {
 protected:
  // The scene's camera that the ring stands before, as a town scene has it.
  static GameObject* SceneCamera() {
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<engine::Camera>();
    eye->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    return eye;
  }
};

TEST_F(CarouselOnClient, ARingLinkedAgainDuringATurnEndsWithTheAskedPageInFront) {
  struct Row {
    const char* what;
    const char* turn;    // the turn the script starts
    int frames;          // frames of the turn before the ring is linked again
    const char* relink;  // the script's InitScroll during the turn
    const char* front;   // the page in front once the turn is over
  } rows[] = {
      {"early in a turn right, page 2 in front", "ring:StartSliding(SlideType.Right)", 3,
       "ring:InitScroll(names, 2)", "Page2"},
      {"late in a turn left, page 0 in front", "ring:StartSliding(SlideType.Left)", 15,
       "ring:InitScroll(names, 0)", "Page0"},
      {"half way, on three of the pages, the third in front", "ring:StartSliding(SlideType.Right)", 9,
       "ring:InitScroll({ 'Page0', 'Page1', 'Page2' }, 2)", "Page2"},
  };
  GameObject* eye = SceneCamera();
  ASSERT_EQ(engine::Camera::main(), eye->GetComponent<engine::Camera>());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      carousel = GameObject.Instantiate(ClientFramework.LuaHelper.GetResManager():LoadPrefabFromResource('UIPrefab/UI_Carousel'))
      carousel.name = 'Probe_Carousel'
      ring = carousel:GetComponent('RingScrollView')
      ends = {}
      ring.CenterFunc = function(page, finished, index)
        if finished then ends[#ends + 1] = page and page.name or 'none' end
      end
      names = { 'Page0', 'Page1', 'Page2', 'Page3', 'Page4' }
      ring:InitScroll(names, 0)
    )"));
    Step();
    GameObject* root = GameObject::Find("Probe_Carousel");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->transform()->childCount(), 5);
    std::vector<Vector3> slots;
    for (int i = 0; i < 5; ++i) slots.push_back(root->transform()->GetChild(i)->position());
    ASSERT_TRUE(Run(r.turn));
    Step(r.frames);
    ASSERT_TRUE(Run(r.relink));
    Step(40);
    ASSERT_TRUE(Run("front = ring:GetCenterObj() front = front and front.name or 'none' turns = #ends"));
    EXPECT_EQ(String("front"), r.front) << "the page asked in front";
    EXPECT_EQ(Number("turns"), 1) << "the turn's end is told once";
    for (int i = 0; i < 5; ++i) {
      const Vector3 at = root->transform()->GetChild(i)->position();
      float nearest = 1e9f;
      for (const Vector3& s : slots) nearest = std::min(nearest, glm::length(at - s));
      EXPECT_LT(nearest, 1e-4f) << root->transform()->GetChild(i)->gameObject()->name() << " off the ring's slots";
    }
    ASSERT_TRUE(Run("GameObject.Destroy(carousel) carousel, ring = nil, nil"));
    Step();
  }
  GameObject::Destroy(eye);
  Step();
}

// A script that turns the ring from the ring's own report of a turn's start
// (one handler for both reports, the screen turning on a held button): the
// turn under way refuses it, as any turn asked during a turn. The start
// report called the turn again before the turn was under way, so the ring
// turned into itself until the script stack ran out, and turned by as
// many pages in one frame.
TEST_F(CarouselOnClient, ATurnAskedFromTheTurnsOwnStartReportIsRefused) {
  GameObject* eye = SceneCamera();
  ASSERT_TRUE(Run(R"(
    carousel = GameObject.Instantiate(ClientFramework.LuaHelper.GetResManager():LoadPrefabFromResource('UIPrefab/UI_Carousel'))
    carousel.name = 'Probe_Carousel'
    ring = carousel:GetComponent('RingScrollView')
    names = { 'Page0', 'Page1', 'Page2', 'Page3', 'Page4' }
    ring:InitScroll(names, 0)
  )"));
  Step();
  // The page a single turn right brings in front.
  ASSERT_TRUE(Run("ring:StartSliding(SlideType.Right)"));
  Step(40);
  ASSERT_TRUE(Run(R"(
    once = ring:GetCenterObj().name
    ring:InitScroll(names, 0)
    starts, ends = 0, 0
    ring.CenterFunc = function(page, finished, index)
      if finished then ends = ends + 1 return end
      starts = starts + 1
      ring:StartSliding(SlideType.Right)
    end
    ring:StartSliding(SlideType.Right)
  )"));
  Step(40);
  ASSERT_TRUE(Run("front = ring:GetCenterObj().name"));
  EXPECT_EQ(Number("starts"), 1) << "the turn's start is told once";
  EXPECT_EQ(Number("ends"), 1);
  EXPECT_EQ(String("front"), String("once")) << "the ring turned by one page";
  ASSERT_TRUE(Run("GameObject.Destroy(carousel) carousel, ring = nil, nil"));
  Step();
  GameObject::Destroy(eye);
  Step();
}

// A turn's length of no number or endless from a script: the turn ends
// after the carousel's own 0.3 s, its end told once, with one error line
// that names the setting, and the next turn turns as ever. No time passed
// was ever longer than it, so the first turn never ended and every later
// swipe was refused as one asked during a turn.
TEST_F(CarouselOnClient, ATurnOfALengthOfNoNumberOrEndlessEndsAfterTheCarouselsOwnLength) {
  struct Row {
    const char* length;
    const char* said;  // in the error line
  } rows[] = {
      {"0/0", "its playTime of nan, out of -1e+06 to 1e+06, is taken as 0.3"},
      {"math.huge", "its playTime of inf, out of -1e+06 to 1e+06, is taken as 0.3"},
      {"-math.huge", "its playTime of -inf, out of -1e+06 to 1e+06, is taken as 0.3"},
  };
  GameObject* eye = SceneCamera();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.length);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string(R"(
      carousel = GameObject.Instantiate(ClientFramework.LuaHelper.GetResManager():LoadPrefabFromResource('UIPrefab/UI_Carousel'))
      carousel.name = 'Probe_Carousel'
      ring = carousel:GetComponent('RingScrollView')
      ends = 0
      ring.CenterFunc = function(page, finished, index)
        if finished then ends = ends + 1 end
      end
      ring:InitScroll({ 'Page0', 'Page1', 'Page2', 'Page3', 'Page4' }, 0)
      ring.playTime = )") + r.length + R"(
      ring:StartSliding(SlideType.Right)
    )"));
    Step(40);
    EXPECT_EQ(Number("ends"), 1) << "the turn ended";
    ASSERT_TRUE(Run("ring:StartSliding(SlideType.Right)"));
    Step(40);
    EXPECT_EQ(Number("ends"), 2) << "the next turn turned and ended";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[RingScrollView] Probe_Carousel: ") + r.said));
    ASSERT_TRUE(Run("GameObject.Destroy(carousel) carousel, ring = nil, nil"));
    Step();
  }
  GameObject::Destroy(eye);
  Step();
}

// A turn right brings Page4, the page left of the one in front, onto the
// front slot. The turn's end is timed on the unscaled clock: the pages'
// glides keep that clock too, so that the end report names the page the
// turn brought in front and every page stands on its slot by then, whatever
// the game's time scale. The glides ran on the scaled clock: held at 0 the
// pages never moved and the end report named the page that had stood in
// front; slowed, the report came with the pages part way.
TEST_F(CarouselOnClient, ATurnUnderAnyTimeScaleEndsWithThePageItBringsInFront) {
  struct Row {
    const char* what;
    const char* scale;  // the game's time scale while the ring turns
  } rows[] = {
      {"the game running", "1"},
      {"the game held by its time scale", "0"},
      {"the game slowed", "0.25"},
  };
  GameObject* eye = SceneCamera();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      carousel = GameObject.Instantiate(ClientFramework.LuaHelper.GetResManager():LoadPrefabFromResource('UIPrefab/UI_Carousel'))
      carousel.name = 'Probe_Carousel'
      ring = carousel:GetComponent('RingScrollView')
      ends = {}
      ring:InitScroll({ 'Page0', 'Page1', 'Page2', 'Page3', 'Page4' }, 0)
    )"));
    Step();
    GameObject* root = GameObject::Find("Probe_Carousel");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->transform()->childCount(), 5);
    std::vector<Vector3> slots;
    for (int i = 0; i < 5; ++i) slots.push_back(root->transform()->GetChild(i)->position());
    ASSERT_TRUE(Run("front = ring:GetCenterObj().name"));
    ASSERT_EQ(String("front"), "Page0");
    // Where every page stands when the end is told.
    std::vector<Vector3> atEnd;
    auto* ring = root->GetComponent<ui::RingScrollView>();
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(Run(std::string("Time.timeScale = ") + r.scale + R"(
      ring.CenterFunc = function(page, finished, index)
        if finished then ends[#ends + 1] = page and page.name or 'none' end
      end
      ring:StartSliding(SlideType.Right)
    )"));
    for (int frame = 0; frame < 40 && ring->isSliding(); ++frame) Step();
    EXPECT_FALSE(ring->isSliding()) << "the turn ended";
    for (int i = 0; i < 5; ++i) atEnd.push_back(root->transform()->GetChild(i)->position());
    ASSERT_TRUE(Run("turns = #ends told = ends[1] or 'none'"));
    EXPECT_EQ(Number("turns"), 1) << "the turn's end is told once";
    EXPECT_EQ(String("told"), "Page4") << "the end names the page the turn brought in front";
    ASSERT_TRUE(Run("front = ring:GetCenterObj().name"));
    EXPECT_EQ(String("front"), "Page4");
    for (int i = 0; i < 5; ++i) {
      float nearest = 1e9f;
      for (const Vector3& s : slots) nearest = std::min(nearest, glm::length(atEnd[static_cast<std::size_t>(i)] - s));
      EXPECT_LT(nearest, 1e-4f) << root->transform()->GetChild(i)->gameObject()->name()
                                << " off the ring's slots when the end is told";
    }
    // Back at the game's own pace, nothing moves on after the end.
    ASSERT_TRUE(Run("Time.timeScale = 1"));
    Step(40);
    for (int i = 0; i < 5; ++i)
      EXPECT_LT(glm::length(root->transform()->GetChild(i)->position() - atEnd[static_cast<std::size_t>(i)]), 1e-4f)
          << root->transform()->GetChild(i)->gameObject()->name() << " moved after the turn's end";
    ASSERT_TRUE(Run("GameObject.Destroy(carousel) carousel, ring = nil, nil"));
    Step();
  }
  GameObject::Destroy(eye);
  Step();
}

}  // namespace
