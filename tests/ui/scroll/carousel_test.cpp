// The ring carousel on a 3D scene: five pages in a ring before the main
// camera, each with its own material colour and a collider. The ring's
// links and its instant arrangement, a turn that glides every page into its
// neighbour's pose, turns that overlap, a turn cut short by a disable,
// sideways-only turns, and taps through the gesture kit that only the front
// page itself answers. The callbacks are real script functions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/install.h"
#include "script/delay_lua_fun.h"
#include "script/script_fixture.h"
#include "ui/scroll/install_scroll.h"
#include "ui/scroll/ring_scroll_view.h"
#include "ui/scroll/scroll_view_item.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using ui::RingScrollView;
using ui::SlideType;

const std::vector<std::string> kNames = {"P0", "P1", "P2", "P3", "P4"};
// The ring's slots: P0 in front of the camera, the others behind it.
const Vector3 kSlots[] = {{0, 0, 0}, {3, 0, 2}, {2, 0, 5}, {-2, 0, 5}, {-3, 0, 2}};

class CarouselTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetDpi(254.0f);
    gestures::InstallGestures();
    ui::InstallScroll();
    Start();
    ASSERT_TRUE(Run("CALLS = {} "
                    "function OnCenter(go, finished, index) "
                    "  CALLS[#CALLS + 1] = (go and go.name or 'none') .. ':' .. tostring(finished) .. ':' .. index "
                    "end "
                    "function OnClick(go) CALLS[#CALLS + 1] = 'click:' .. go.name end"));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    GameObject* root = GameObject::Create("Carousel");
    for (int i = 0; i < 5; ++i) {
      GameObject* page = GameObject::Create(kNames[static_cast<std::size_t>(i)]);
      page->transform()->SetParent(root->transform(), false);
      page->transform()->SetPosition(kSlots[i]);
      page->transform()->SetRotation(engine::Quaternion(glm::radians(Vector3(0, 20.0f * i, 0))));
      auto material = std::make_shared<engine::Material>();
      material->SetColor("_EmissionColor", Color(0.2f * i, 0, 1, 1));
      page->AddComponent<engine::MeshRenderer>()->set_material(material);
      page->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
      pages.push_back(page);
    }
    ring = root->AddComponent<RingScrollView>();
    ring->CenterFunc = S().GetFunction("OnCenter");
    ring->ClickFunc = S().GetFunction("OnClick");
  }
  void TearDown() override {
    gestures::UninstallGestures();
    ScriptFixture::TearDown();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  static Color ColorOf(GameObject* page) {
    return page->GetComponent<engine::Renderer>()->material()->GetColor("_EmissionColor");
  }
  struct Pose {
    Vector3 position;
    Color color;
  };
  std::vector<Pose> Poses() const {
    std::vector<Pose> out;
    for (GameObject* p : pages) out.push_back({p->transform()->position(), ColorOf(p)});
    return out;
  }
  void ExpectEachPageAt(const std::vector<Pose>& before, int shift) {
    for (int i = 0; i < 5; ++i) {
      const Pose& want = before[static_cast<std::size_t>((i + shift + 5) % 5)];
      SCOPED_TRACE(kNames[static_cast<std::size_t>(i)]);
      EXPECT_LT(glm::length(pages[static_cast<std::size_t>(i)]->transform()->position() - want.position), 1e-4f);
      EXPECT_LT(glm::length(ColorOf(pages[static_cast<std::size_t>(i)]) - want.color), 1e-4f);
    }
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    lua::LuaTable t = S().GetGlobal("CALLS").AsTable();
    for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(static_cast<int>(i)));
    return out;
  }
  void Tap(GameObject* at) {
    const Vector3 p = camera->WorldToScreenPoint(at->transform()->position());
    engine::Input::InjectPointerDown(0, {p.x, p.y});
    Frames(1);
    engine::Input::InjectPointerUp(0, {p.x, p.y});
    Frames(3);
  }

  engine::Camera* camera = nullptr;
  std::vector<GameObject*> pages;
  RingScrollView* ring = nullptr;
};

TEST_F(CarouselTest, TheRingIsLinkedAndArrangedAtOnceForTheFrontPage) {
  const std::vector<Pose> before = Poses();
  ring->InitScroll(kNames, 0);
  ExpectEachPageAt(before, 0);
  auto* p0 = pages[0]->GetComponent<ui::ScrollViewItem>();
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p0->neighbor.left.get(), pages[4]);
  EXPECT_EQ(p0->neighbor.right.get(), pages[1]);
  EXPECT_EQ(ring->GetCenterObj(), pages[0]);
  // Page 2 to the front (d = -2): each page takes the pose of the page two before it.
  ring->InitScroll(kNames, 2);
  ExpectEachPageAt(before, -2);
  EXPECT_EQ(ring->GetCenterObj(), pages[2]);
  EXPECT_EQ(ring->centerIndex, 2);
  EXPECT_TRUE(Calls().empty()) << "an arrangement reports nothing";
}

// A script's front page past either end of the ring stands for the page it
// names counted round the ring (-1 the last page), also at the ends of the
// int range: the distance from the page in front to it was taken in an int,
// and for page -2^31 it overflowed and put the page beside it in front.
TEST_F(CarouselTest, AFrontPagePastTheRingsEndsIsThePageItNamesRoundTheRing) {
  const std::vector<Pose> before = Poses();
  ASSERT_TRUE(Run(R"(
    carousel = GameObject.Find("Carousel"):GetComponent("RingScrollView")
    pageNames = {"P0", "P1", "P2", "P3", "P4"}
  )"));
  struct Row {
    const char* front;
    int page;
  } rows[] = {{"-1", 4}, {"7", 2}, {"-2147483648", 2}, {"2147483647", 2}, {"-2147483647", 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.front);
    ring->InitScroll(kNames, 0);
    ASSERT_TRUE(Run(std::string("carousel:InitScroll(pageNames, ") + r.front + ")"));
    ExpectEachPageAt(before, -r.page);
    EXPECT_EQ(ring->GetCenterObj(), pages[static_cast<std::size_t>(r.page)]);
  }
}

TEST_F(CarouselTest, ATurnGlidesEveryPageIntoItsNeighboursPoseAndReportsBothEnds) {
  ring->InitScroll(kNames, 0);
  const std::vector<Pose> before = Poses();
  ring->StartSliding(SlideType::Right);
  EXPECT_TRUE(ring->isSliding());
  ring->StartSliding(SlideType::Left);  // dropped while turning
  Frames(9);
  // Half way: the front page is on its way to P1's slot.
  EXPECT_GT(pages[0]->transform()->position().x, 0.5f);
  EXPECT_LT(pages[0]->transform()->position().x, 2.5f);
  Frames(12);
  EXPECT_FALSE(ring->isSliding());
  ExpectEachPageAt(before, 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P0:false:0", "P4:true:4"}));
  // Up and Down turn nothing.
  const std::vector<Pose> after = Poses();
  ring->StartSliding(SlideType::Up);
  Frames(30);
  ring->StartSliding(SlideType::Down);
  Frames(30);
  ExpectEachPageAt(after, 0);
}

TEST_F(CarouselTest, OverlappingTurnsNeverPutTwoPagesOnOneSlot) {
  ring->InitScroll(kNames, 0);
  const std::vector<Pose> before = Poses();
  ring->playTime = 0.05f;  // the next turn may begin while the pages glide
  ring->StartSliding(SlideType::Right);
  Frames(5);
  ASSERT_FALSE(ring->isSliding());
  ring->StartSliding(SlideType::Right);
  Frames(30);
  ExpectEachPageAt(before, 2);
  std::set<std::pair<float, float>> slots;
  for (GameObject* p : pages) slots.insert({p->transform()->position().x, p->transform()->position().z});
  EXPECT_EQ(slots.size(), 5u);
}

// A centre callback that puts another in its place and then runs the
// script stack out: the line logged for it says so without naming the
// callback that took its place, which reports the turn's end.
TEST_F(CarouselTest, ACentreCallbackThatReplacesItselfAndRunsTheStackOutIsNotNamedAfterItsSuccessor) {
  ring->InitScroll(kNames, 0);
  ASSERT_TRUE(Run("carousel = GameObject.Find('Carousel'):GetComponent('RingScrollView')\n"
                  "local function deeper(n) return 1 + deeper(n + 1) end\n"
                  "carousel.CenterFunc = function()\n"
                  "  carousel.CenterFunc = function(go, finished, index)\n"
                  "    CALLS[#CALLS + 1] = go.name .. ':' .. tostring(finished) .. ':' .. index\n"
                  "  end\n"
                  "  deeper(1)\n"
                  "end"));
  {
    engine::LogCapture log;
    ring->StartSliding(SlideType::Right);
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    const std::string line = log.lines()[0].text;
    EXPECT_NE(line.find("stack overflow"), std::string::npos) << line;
    EXPECT_EQ(line.find("[string \"test\"]:4"), std::string::npos) << line;
  }
  EXPECT_EQ(lua_gettop(S().L()), lua::kHandlerSlot);
  Frames(21);
  EXPECT_FALSE(ring->isSliding());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P4:true:4"}));
}

TEST_F(CarouselTest, ATurnUnderWayAtDisableEndsAtOnce) {
  ring->InitScroll(kNames, 0);
  const std::vector<Pose> before = Poses();
  ring->StartSliding(SlideType::Left);
  Frames(4);
  ring->SetEnabled(false);
  EXPECT_FALSE(ring->isSliding());
  ExpectEachPageAt(before, -1);
  Frames(30);
  ExpectEachPageAt(before, -1);
  EXPECT_EQ(Calls().size(), 2u) << "the start and the end of the turn";
}

TEST_F(CarouselTest, OnlyTheFrontPageItselfAnswersATap) {
  ring->InitScroll(kNames, 0);
  // Another object that bears the front page's name, off to the side.
  GameObject* decoy = GameObject::Create("P0");
  decoy->transform()->SetPosition({-6, 0, 0});
  decoy->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
  Frames(2);
  Tap(decoy);
  Frames(60);
  EXPECT_TRUE(Calls().empty());
  Tap(pages[1]);  // not in front
  Frames(60);
  EXPECT_TRUE(Calls().empty());
  Tap(pages[0]);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"click:P0"}));
  Frames(60);
  ring->HideColliders();
  Tap(pages[0]);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(CarouselTest, ATapIgnoredDuringAPanLeavesTheSharedDebounceAlone) {
  ring->InitScroll(kNames, 0);
  Frames(30);
  ASSERT_FALSE(script::DelayLuaFun::IsInCountDown());
  gestures::GkPanRecognizer pan(0.5f);
  ring->OnPanRecognized(pan);
  ASSERT_TRUE(ring->isPanning());
  Tap(pages[0]);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(script::DelayLuaFun::IsInCountDown()) << "the ignored tap did not stamp the window";
}

}  // namespace
