// The pointer widgets on real frames under a screen canvas, driven by
// injected pointer input through the engine's event system: the click
// pass-through's stop rules, the click forwarder, the hand card's axis test
// and its drag, the drop before the end of the drag, and the hand card's
// click that only the nearest object behind it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "engine/ui_fixture.h"
#include "script/delay_lua_fun.h"
#include "ui/interaction/click_hand_card.h"
#include "ui/interaction/drag_hand_card.h"
#include "ui/interaction/drop_hand_card.h"
#include "ui/interaction/event_forward.h"
#include "ui/interaction/event_pass.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// Records each click it gets as "<object>.Click", and whether the passed
// flag was up meanwhile ("<object>.Click+").
struct ClickProbe : engine::Behaviour, engine::IPointerClickHandler {
  explicit ClickProbe(std::vector<std::string>* out) : log(out) {}
  std::vector<std::string>* log;
  void OnPointerClick(engine::PointerEventData&) override {
    log->push_back(gameObject()->name() + (ui::EventPass::IsPassedEvent ? ".Click+" : ".Click"));
  }
};
struct SubmitProbe : engine::Behaviour, engine::ISubmitHandler {
  explicit SubmitProbe(std::vector<std::string>* out) : log(out) {}
  std::vector<std::string>* log;
  void OnSubmit(engine::PointerEventData&) override { log->push_back(gameObject()->name() + ".Submit"); }
};

class PointerWidgets : public uitest::UiTest {
 protected:
  // A rect at the canvas centre that takes raycasts (an image) or not.
  GameObject* Layer(GameObject* parent, const std::string& name, bool image, Vector2 size = {200, 200}) {
    GameObject* go = AddRect(parent, name, {0, 0}, size);
    if (image) go->AddComponent<engine::Image>();
    return go;
  }
  void Tap(Vector2 at) {
    engine::Input::InjectTap(0, at);
    Step();
  }
  std::vector<std::string> log;
};

// What a click on a pass-through layer on top reaches beneath it. Objects
// are made bottom first, so each later one is drawn (and hit) above.
TEST_F(PointerWidgets, PassThroughHandsTheClickOnUntilAGraphicThatTakesRaycasts) {
  struct Case {
    const char* what;
    std::vector<std::string> expected;
  };
  // 1: a button directly beneath.
  {
    GameObject* button = Layer(canvasObject, "Button", true);
    button->AddComponent<ClickProbe>(&log);
    GameObject* top = Layer(canvasObject, "Top", true);
    top->AddComponent<ui::EventPass>();
    Tap(At(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"Button.Click+"})) << "a button directly beneath";
    EXPECT_FALSE(ui::EventPass::IsPassedEvent);
    engine::Object::DestroyImmediate(button);
    engine::Object::DestroyImmediate(top);
  }
  // 2: a raycast text inside a button: the button takes it, the walk stops
  // there, a button further down gets nothing.
  {
    log.clear();
    GameObject* low = Layer(canvasObject, "Low", true);
    low->AddComponent<ClickProbe>(&log);
    GameObject* button = Layer(canvasObject, "Button", false);
    button->AddComponent<ClickProbe>(&log);
    Layer(button, "Label", true);
    GameObject* top = Layer(canvasObject, "Top", true);
    top->AddComponent<ui::EventPass>();
    Tap(At(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"Button.Click+"})) << "a label inside a button";
    engine::Object::DestroyImmediate(low);
    engine::Object::DestroyImmediate(button);
    engine::Object::DestroyImmediate(top);
  }
  // 3: a plain background image between: nobody takes it.
  {
    log.clear();
    GameObject* low = Layer(canvasObject, "Low", true);
    low->AddComponent<ClickProbe>(&log);
    Layer(canvasObject, "Background", true);
    GameObject* top = Layer(canvasObject, "Top", true);
    top->AddComponent<ui::EventPass>();
    Tap(At(0, 0));
    EXPECT_TRUE(log.empty()) << "a background between";
  }
}

TEST_F(PointerWidgets, StackedPassThroughsHandTheClickToWhatLiesBeneathBoth) {
  // Two stacked pass-throughs over a button.
  GameObject* button = Layer(canvasObject, "Button", true);
  button->AddComponent<ClickProbe>(&log);
  GameObject* lower = Layer(canvasObject, "Lower", true);
  lower->AddComponent<ui::EventPass>();
  GameObject* upper = Layer(canvasObject, "Upper", true);
  upper->AddComponent<ui::EventPass>();
  Tap(At(0, 0));
  // Upper hands the click to Lower; Lower skips Upper (busy handing it on)
  // and hands it to the button, once.
  EXPECT_EQ(log, (std::vector<std::string>{"Button.Click+"}));
  // A child without a click handler of its own, hit in front: its click
  // reaches Upper (its parent), and it is part of Upper's layer for both.
  log.clear();
  Layer(upper, "Hole", true, {50, 50});
  Tap(At(0, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"Button.Click+"}));
  EXPECT_FALSE(ui::EventPass::IsPassedEvent);
}

TEST_F(PointerWidgets, PassThroughKeepsTheDoubleTapGuardOfTheScriptsThrottle) {
  // A throttled handler beneath: it runs only while the window is shut.
  struct Throttled : engine::Behaviour, engine::IPointerClickHandler {
    int* runs;
    explicit Throttled(int* r) : runs(r) {}
    void OnPointerClick(engine::PointerEventData&) override {
      if (script::DelayLuaFun::IsInCountDown()) return;
      ++*runs;
      script::DelayLuaFun::SetNow();
    }
  };
  int runs = 0;
  GameObject* button = Layer(canvasObject, "Button", true);
  button->AddComponent<Throttled>(&runs);
  GameObject* top = Layer(canvasObject, "Top", true);
  top->AddComponent<ui::EventPass>();
  // The pass-through's own object ran a throttled handler in this click
  // (opened the window now): the passed click still gets through.
  Step(0.5f);
  script::DelayLuaFun::SetNow();
  engine::PointerEventData e;
  e.position = At(0, 0);
  top->GetComponent<ui::EventPass>()->OnPointerClick(e);
  EXPECT_EQ(runs, 1);
  // A second tap 0.1 s later finds the window the first one opened: held back.
  Step(0.1f);
  top->GetComponent<ui::EventPass>()->OnPointerClick(e);
  EXPECT_EQ(runs, 1);
  Step(0.2f);
  top->GetComponent<ui::EventPass>()->OnPointerClick(e);
  EXPECT_EQ(runs, 2);
}

TEST_F(PointerWidgets, ForwarderSendsTheClickToItsTargetOnlyAndThenTheSuccessAction) {
  GameObject* parent = Layer(canvasObject, "Parent", false);
  parent->AddComponent<ClickProbe>(&log);
  GameObject* target = Layer(parent, "Target", false);
  GameObject* top = Layer(canvasObject, "Forwarder", true);
  auto* fwd = top->AddComponent<ui::EventForward>();
  int successes = 0;
  fwd->SuccessAction = [&] { ++successes; };
  // No target: nothing.
  Tap(At(0, 0));
  EXPECT_TRUE(log.empty());
  // A target whose only handler sits on its parent: nothing, no success.
  fwd->Target = engine::Ref<GameObject>(target);
  Tap(At(0, 0));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(successes, 0);
  // A handler on the target; a success action that empties itself.
  target->AddComponent<ClickProbe>(&log);
  fwd->SuccessAction = [&] {
    ++successes;
    fwd->SuccessAction = nullptr;
  };
  Step(0.3f);
  Tap(At(0, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"Target.Click"}));
  EXPECT_EQ(successes, 1);
  // Within 0.2 s of a throttled script callback: nothing is forwarded.
  script::DelayLuaFun::SetNow();
  Step(0.1f);
  Tap(At(0, 0));
  EXPECT_EQ(log.size(), 1u);
  // At 0.2 s and after the window is shut; the action ran only once.
  Step(0.15f);
  Tap(At(0, 0));
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(successes, 1);
  EXPECT_FALSE(ui::EventPass::IsPassedEvent);
}

TEST_F(PointerWidgets, HandCardAxisTestFollowsTheAllowedAxes) {
  struct Case {
    bool x, y;
    float minDrag;
    Vector2 move;
    bool card;
  };
  const Case cases[] = {
      {true, true, 1.0f, {0, 0}, true},      // both axes: at once
      {true, false, 1.0f, {3, 1}, true},     // along x, across below the limit
      {true, false, 1.0f, {3, 2}, false},    // across reaches the limit
      {true, false, 1.0f, {0.5f, 0}, false}, // not far enough
      {true, false, 1.0f, {1, 0}, true},     // exactly far enough
      {false, true, 1.0f, {1, 3}, true},
      {false, true, 1.0f, {2, 3}, false},
      {false, false, 0.0f, {0, 0}, true},    // neither axis, no minimum
      {false, false, 1.0f, {50, 50}, false},
  };
  GameObject* go = Layer(canvasObject, "Card", true);
  auto* card = go->AddComponent<ui::DragHandCard>();
  for (const Case& c : cases) {
    card->isDragX = c.x;
    card->isDragY = c.y;
    card->minDragOffset = c.minDrag;
    engine::PointerEventData e;
    e.position = {100, 100};
    card->OnBeginDrag(e);
    EXPECT_EQ(card->AxisTest(Vector2(100, 100) + c.move), c.card)
        << c.x << c.y << " (" << c.move.x << ", " << c.move.y << ")";
  }
}

// A card dragged through the event system onto a drop target: the target's
// drop callback runs before the card's end callback, the icon follows the
// pointer and is gone after the drag; the card stays.
TEST_F(PointerWidgets, DroppedCardCallsTheDropBeforeTheEndOfItsDrag) {
  GameObject* slot = AddRect(canvasObject, "Slot", {200, 0}, {100, 100});
  slot->AddComponent<engine::Image>();
  GameObject* glow = AddRect(slot, "Glow", {0, 0}, {10, 10});
  auto* target = slot->AddComponent<ui::DropHandCard>();
  target->set_highlight(glow);
  GameObject* cardGo = AddRect(canvasObject, "Card", {-200, 0}, {80, 120});
  cardGo->AddComponent<engine::Image>();
  auto* card = cardGo->AddComponent<ui::DragHandCard>();
  card->DragParam = 7;
  card->DropParam = 9;
  // Held as a handle: the icon is destroyed once the drag ends.
  engine::Ref<GameObject> icon;
  card->DragBeginFun = [&](int a, int b, GameObject* i) {
    log.push_back("begin " + std::to_string(a) + " " + std::to_string(b));
    icon = i;
  };
  card->DragEndFun = [&](int a, int b) { log.push_back("end " + std::to_string(a) + " " + std::to_string(b)); };
  target->OnPointerEnterFun = [&](int a, int) { log.push_back("enter " + std::to_string(a)); };
  target->GetDropFun = [&](int a, int b) { log.push_back("drop " + std::to_string(a) + " " + std::to_string(b)); };
  target->SetEnabled(false);
  target->SetEnabled(true);
  EXPECT_FALSE(glow->activeSelf());  // hidden whenever the target is enabled
  Step();

  engine::Input::InjectPointerDown(0, At(-200, 0));
  Step();
  engine::Input::InjectPointerMove(0, At(-150, 0));
  Step();
  ASSERT_TRUE(icon);
  EXPECT_NE(icon.get(), cardGo);
  EXPECT_EQ(icon->transform()->parent(), cardGo->transform());  // without SetParent, under the card
  EXPECT_NEAR(icon->transform()->position().x, At(-150, 0).x, 1e-3f);
  engine::Input::InjectPointerMove(0, At(200, 0));
  Step();
  EXPECT_TRUE(glow->activeSelf());
  engine::Input::InjectPointerUp(0, At(200, 0));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"begin 7 9", "enter 7", "drop 7 9", "end 7 9"}));
  EXPECT_FALSE(glow->activeSelf());
  Step();
  EXPECT_FALSE(icon);
  EXPECT_TRUE(cardGo->activeInHierarchy());
}

TEST_F(PointerWidgets, ACardThatDragsItselfSurvivesItsDragAndCanBeTouchedAgain) {
  GameObject* hand = AddRect(canvasObject, "Hand", {0, 0}, {400, 200});
  GameObject* cardGo = AddRect(hand, "Card", {0, 0}, {80, 120});
  cardGo->AddComponent<engine::Image>();
  auto* card = cardGo->AddComponent<ui::DragHandCard>();
  card->isSelf = true;
  int ends = 0;
  card->DragEndFun = [&](int, int) { ++ends; };
  for (int round = 0; round < 2; ++round) {
    const float from = 60.0f * static_cast<float>(round), to = from + 60.0f;
    engine::Input::InjectPointerDown(0, At(from, 0));
    Step();
    engine::Input::InjectPointerMove(0, At(to, 0));
    Step();
    // Without a parent of its own it stays under its hand, not under itself.
    EXPECT_EQ(cardGo->transform()->parent(), hand->transform());
    engine::Input::InjectPointerUp(0, At(to, 0));
    Step();
    Step();
    ASSERT_TRUE(engine::Ref<GameObject>(cardGo)) << round;
    EXPECT_EQ(ends, round + 1);
    EXPECT_EQ(engine::Input::RaycastUI(At(to, 0)), cardGo) << "the card takes touches again";
  }
}

TEST_F(PointerWidgets, HandCardClickReachesOnlyTheNearestObjectBehindIt) {
  GameObject* far = Layer(canvasObject, "Far", true);
  far->AddComponent<ClickProbe>(&log);
  GameObject* near = Layer(canvasObject, "Near", true);
  near->AddComponent<ClickProbe>(&log);
  near->AddComponent<SubmitProbe>(&log);
  GameObject* cardGo = Layer(canvasObject, "Card", true, {100, 100});
  auto* card = cardGo->AddComponent<ui::ClickHandCard>();
  card->OnPointerClickParam1 = 3;
  card->OnPointerClickFun = [&](int a, int b) { log.push_back("card " + std::to_string(a) + " " + std::to_string(b)); };
  Tap(At(0, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"Near.Submit", "Near.Click", "card 3 0"}));
  // Where the card's own object is not hit, nothing is passed on; the
  // callback still runs.
  log.clear();
  engine::PointerEventData e;
  e.position = At(90, 90);
  card->OnPointerClick(e);
  EXPECT_EQ(log, (std::vector<std::string>{"card 3 0"}));
}

}  // namespace
