// The scroll view with drag reports under injected pointer traces through
// the event system: the order of its slots against the base's own drag
// handling, one report per movement, the pointer leaving it, several
// targets in one slot, and a direct call from code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/text/re_scroll_rect.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using Log = std::vector<std::string>;

class ReScrollRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(800, 600);
    GameObject* canvas = GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    GameObject* view = GameObject::Create("View", true);
    view->transform()->SetParent(canvas->transform(), false);
    view->rectTransform()->SetSizeDelta({400, 300});
    view->AddComponent<engine::Image>();
    sr = view->AddComponent<ui::ReScrollRect>();
    sr->horizontal = false;
    sr->inertia = false;
    sr->movementType = engine::ScrollRect::MovementType::Unrestricted;
    GameObject* content = GameObject::Create("Content", true);
    content->transform()->SetParent(view->transform(), false);
    content->rectTransform()->SetSizeDelta({400, 1000});
    sr->set_content(content->rectTransform());
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  // Binds every slot to a note in `log`; the notes of the slots with a
  // parameter carry the event's y.
  void BindAll() {
    auto note = [this](const char* what) { return [this, what] { log.push_back(what); }; };
    auto noteWith = [this](const char* what) {
      return [this, what](engine::PointerEventData& e) {
        log.push_back(std::string(what) + "@" + std::to_string(static_cast<int>(e.position.y)));
      };
    };
    sr->OnPointerDown.Assign(note("begin"));
    sr->OnPointerDownWithParam.Assign(noteWith("begin"));
    sr->OnPointerDrag.Assign(note("drag"));
    sr->OnPointerDragWithParam.Assign(noteWith("drag"));
    sr->OnPointerUp.Assign(note("end"));
    sr->OnPointerUpWithParam.Assign(noteWith("end"));
    sr->OnExit.Assign(note("exit"));
    sr->OnExitWithParam.Assign(noteWith("exit"));
  }
  ui::ReScrollRect* sr = nullptr;
  Log log;
};

TEST_F(ReScrollRectTest, ADragReportsItsBeginEachMoveAndItsEndAfterTheBase) {
  BindAll();
  float yAtBegin = 0.0f;
  sr->OnPointerDownWithParam.AddListener([&](engine::PointerEventData&) {
    yAtBegin = sr->content()->anchoredPosition().y;
  });
  // A press and a release without movement: no drag reports; the lifted
  // finger leaves the rectangle.
  engine::Input::InjectPointerDown(0, Vector2(400, 300));
  Step();
  engine::Input::InjectPointerUp(0, Vector2(400, 300));
  Step();
  EXPECT_EQ(log, (Log{"exit", "exit@300"}));
  log.clear();
  engine::Input::InjectPointerDown(0, Vector2(400, 300));
  Step();
  for (int y : {340, 380, 420}) {
    engine::Input::InjectPointerMove(0, Vector2(400, static_cast<float>(y)));
    Step();
  }
  engine::Input::InjectPointerUp(0, Vector2(400, 420));
  Step();
  ASSERT_GE(log.size(), 8u);
  ASSERT_EQ(log.back(), "exit@420");
  log.resize(log.size() - 2);
  EXPECT_EQ(log[0], "begin");
  EXPECT_EQ(log[1].substr(0, 6), "begin@");
  EXPECT_EQ(log[log.size() - 2], "end");
  EXPECT_EQ(log.back(), "end@420");
  // Every movement of the drag reports twice, the plain slot first.
  int drags = 0;
  for (std::size_t i = 2; i + 2 < log.size(); i += 2) {
    EXPECT_EQ(log[i], "drag");
    EXPECT_EQ(log[i + 1].substr(0, 5), "drag@");
    ++drags;
  }
  EXPECT_GE(drags, 2);
  EXPECT_FLOAT_EQ(yAtBegin, 0.0f) << "the begin report comes before the content moved";
  EXPECT_GT(sr->content()->anchoredPosition().y, 0.0f) << "the base scrolled as usual";
}

TEST_F(ReScrollRectTest, LeavingTheRectangleReportsTheExit) {
  BindAll();
  engine::Input::InjectPointerDown(0, Vector2(400, 300));
  Step();
  engine::Input::InjectPointerMove(0, Vector2(400, 200));
  Step();
  engine::Input::InjectPointerMove(0, Vector2(20, 20));
  Step();
  // The finger left the rectangle: the plain exit slot, then the one with the event.
  const auto at = std::find(log.begin(), log.end(), "exit");
  ASSERT_NE(at, log.end());
  ASSERT_NE(at + 1, log.end());
  EXPECT_EQ(*(at + 1), "exit@20");
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit"), 1);
  engine::Input::InjectPointerUp(0, Vector2(20, 20));
  Step();
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit"), 1) << "nothing left to leave";
  EXPECT_EQ(log.back(), "end@20");
}

TEST_F(ReScrollRectTest, ASlotCallsItsTargetsInOrderAndAssignReplacesThem) {
  Log order;
  sr->OnPointerUp.AddListener([&] { order.push_back("first"); });
  sr->OnPointerUp.AddListener([&] { order.push_back("second"); });
  engine::PointerEventData e;
  sr->OnEndDrag(e);  // a direct call from code gets the same reports
  EXPECT_EQ(order, (Log{"first", "second"}));
  sr->OnPointerUp.Assign([&] { order.push_back("only"); });
  sr->OnEndDrag(e);
  EXPECT_EQ(order, (Log{"first", "second", "only"}));
  // Empty slots: the exit does nothing at all.
  sr->OnPointerExit(e);
  EXPECT_EQ(order.size(), 3u);
}

}  // namespace
