// The other interaction widgets on real frames: the joystick driven by
// injected touches through the gesture kit (power clamp, modes, release,
// abandoned drags, drags that begin over other UI), the replace-display
// queue, the smooth sorted row, the dropdown helper and the long-press
// trigger at time scale 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "engine/ui_fixture.h"
#include "script/long_press_event_trigger.h"
#include "ui/interaction/drop_down_helper.h"
#include "ui/interaction/joystick_axes.h"
#include "ui/interaction/smooth_translate_sort_obj.h"
#include "ui/interaction/ui_joystick_ctrl.h"
#include "ui/interaction/ui_replace_display_item.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using Mode = ui::UI_Joystick_Ctrl::JoystickModeEnum;

class Widgets : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    GameObject* es = GameObject::Create("EventSystem");
    es->AddComponent<engine::EventSystem>();
  }
  // A joystick over the whole screen, its background (160 wide) at the centre.
  ui::UI_Joystick_Ctrl* MakeJoystick(Mode mode) {
    GameObject* root = AddRect(canvasObject, "Joystick", {0, 0}, {800, 600});
    auto* joy = root->AddComponent<ui::UI_Joystick_Ctrl>();
    joy->m_eMode = mode;
    bg = AddRect(root, "Bg", {0, 0}, {160, 160});
    GameObject* fg = AddRect(bg, "Fg", {0, 0}, {40, 40});
    GameObject* point = AddRect(bg, "Point", {0, 0}, {0, 10});
    joy->SetImage(bg->AddComponent<engine::Image>(), fg->AddComponent<engine::Image>(),
                  point->AddComponent<engine::Image>());
    for (auto* img : root->GetComponentsInChildren<engine::Image>()) img->raycastTarget = false;
    return joy;
  }
  void Touch(int finger, engine::TouchPhase phase, Vector2 at) {
    engine::Input::InjectTouch(finger, phase, at);
    Step();
  }
  static float H() { return ui::JoystickAxes::GetAxis("Horizontal"); }
  static float V() { return ui::JoystickAxes::GetAxis("Vertical"); }
  GameObject* bg = nullptr;
};

TEST_F(Widgets, JoystickClampsItsPowerAndWritesTheAxesUntilRelease) {
  struct Case {
    Mode mode;
    float bgX;  // where the background stands after the drag
  };
  // The pan is recognized at x 20 (the finger's first move); a drag on to
  // x 300 is 280 beyond the background's start, 200 beyond its rim.
  const Case cases[] = {{Mode::JME_Fix, 0.0f}, {Mode::JME_Free, 20.0f}, {Mode::JME_Follow, 220.0f}};
  for (const Case& c : cases) {
    ui::UI_Joystick_Ctrl* joy = MakeJoystick(c.mode);
    Step();
    Touch(0, engine::TouchPhase::Began, At(0, 0));
    Touch(0, engine::TouchPhase::Moved, At(20, 0));
    ASSERT_TRUE(joy->isTouching()) << static_cast<int>(c.mode);
    Touch(0, engine::TouchPhase::Moved, At(300, 0));
    EXPECT_NEAR(joy->Power(), 100.0f, 1e-3f);
    EXPECT_NEAR(joy->Direction().x, 1.0f, 1e-6f);
    EXPECT_EQ(joy->Direction().y, 0.0f);
    EXPECT_NEAR(H(), 1.0f, 1e-5f);
    EXPECT_NEAR(V(), 0.0f, 1e-6f);
    EXPECT_NEAR(bg->transform()->localPosition().x, c.bgX, 1e-3f) << static_cast<int>(c.mode);
    // Held still: still reporting, same values.
    Touch(0, engine::TouchPhase::Stationary, At(300, 0));
    EXPECT_NEAR(H(), 1.0f, 1e-5f);
    Touch(0, engine::TouchPhase::Ended, At(300, 0));
    Step();
    EXPECT_FALSE(joy->isTouching());
    EXPECT_EQ(H(), 0.0f);
    EXPECT_EQ(V(), 0.0f);
    EXPECT_EQ(joy->Direction(), Vector3(0.0f));
    EXPECT_NEAR(joy->Power(), 100.0f, 1e-3f);  // the power keeps its last value
    engine::Object::DestroyImmediate(joy->gameObject());
    Step();
  }
}

TEST_F(Widgets, JoystickPowerIsTheShareOfTheRadiusAndUpIsVertical) {
  ui::UI_Joystick_Ctrl* joy = MakeJoystick(Mode::JME_Fix);
  Step();
  Touch(0, engine::TouchPhase::Began, At(0, 0));
  Touch(0, engine::TouchPhase::Moved, At(0, 40));
  EXPECT_NEAR(joy->Power(), 50.0f, 1e-3f);
  EXPECT_NEAR(joy->Direction().z, 1.0f, 1e-6f);
  EXPECT_NEAR(V(), 0.5f, 1e-5f);
  EXPECT_NEAR(H(), 0.0f, 1e-6f);
  Touch(0, engine::TouchPhase::Moved, At(-30, -40));  // 50 away, down and left
  EXPECT_NEAR(joy->Power(), 62.5f, 1e-3f);
  EXPECT_NEAR(H(), -0.6f * 0.625f, 1e-5f);
  EXPECT_NEAR(V(), -0.8f * 0.625f, 1e-5f);
}

TEST_F(Widgets, JoystickKeepsADragThroughADisableAndIgnoresDragsBegunOverOtherUI) {
  ui::UI_Joystick_Ctrl* joy = MakeJoystick(Mode::JME_Fix);
  GameObject* button = AddRect(canvasObject, "Button", {-300, 200}, {100, 100});
  button->AddComponent<engine::Image>();
  Step();
  // Disabled during a drag: the drag's state stays (knob, direction,
  // power, touching), only the axes go back to 0.
  Touch(0, engine::TouchPhase::Began, At(0, 0));
  Touch(0, engine::TouchPhase::Moved, At(100, 0));
  EXPECT_NEAR(H(), 1.0f, 1e-5f);
  GameObject* knob = bg->transform()->Find("Fg")->gameObject();
  const Vector3 knobAt = knob->transform()->localPosition();
  joy->SetEnabled(false);
  EXPECT_EQ(H(), 0.0f);
  EXPECT_TRUE(joy->isTouching());
  EXPECT_NEAR(joy->Direction().x, 1.0f, 1e-6f);
  EXPECT_NEAR(joy->Power(), 100.0f, 1e-3f);
  Touch(0, engine::TouchPhase::Ended, At(100, 0));
  joy->SetEnabled(true);
  Step();
  EXPECT_TRUE(joy->isTouching()) << "only the end of the next drag resets it";
  EXPECT_EQ(knob->transform()->localPosition(), knobAt);
  // The next drag goes on from that state and its end resets everything.
  Touch(0, engine::TouchPhase::Began, At(0, 0));
  Touch(0, engine::TouchPhase::Moved, At(0, 40));
  EXPECT_NEAR(V(), 0.5f, 1e-5f);
  Touch(0, engine::TouchPhase::Ended, At(0, 40));
  Step();
  EXPECT_FALSE(joy->isTouching());
  EXPECT_EQ(joy->Direction(), Vector3(0.0f));
  EXPECT_EQ(knob->transform()->localPosition(), Vector3(0.0f));
  // A drag that begins on the button does not steer.
  Touch(1, engine::TouchPhase::Began, At(-300, 200));
  Touch(1, engine::TouchPhase::Moved, At(-200, 200));
  EXPECT_FALSE(joy->isTouching());
  EXPECT_EQ(H(), 0.0f);
  Touch(1, engine::TouchPhase::Ended, At(-200, 200));
  Step();
  // The next drag, begun on the joystick's own area, steers again.
  Touch(0, engine::TouchPhase::Began, At(0, 0));
  Touch(0, engine::TouchPhase::Moved, At(-100, 0));
  EXPECT_NEAR(H(), -1.0f, 1e-5f);
}

TEST_F(Widgets, ReplaceQueueShowsAFewAtATimeWithALimitAndACancel) {
  GameObject* box = AddRect(canvasObject, "Box", {0, 0}, {100, 100});
  GameObject* prefab = AddRect(canvasObject, "Item", {0, 0}, {10, 10});
  auto* q = box->AddComponent<ui::UIReplaceDisplayItem>();
  q->set_prefab(prefab);
  q->MaxCount = 2;
  q->RemainSeconds = 5.0f;
  q->MinSeconds = 1.0f;
  q->MaxWaitCount = 2;
  std::vector<std::string> log;
  int shown = 0;
  q->OnShowNext = [&](GameObject*) { log.push_back("show" + std::to_string(++shown)); };
  q->OnHide = [&](GameObject*) { log.push_back("hide"); };
  Step();
  q->AddOne();
  q->AddOne();
  q->AddOne();
  EXPECT_EQ(q->shown().size(), 2u);
  EXPECT_EQ(q->waitCount(), 1);
  q->AddOne();
  q->AddOne();  // beyond the limit of two waiting: dropped
  EXPECT_EQ(q->waitCount(), 2);
  // After MinSeconds both old copies are replaced, oldest first, in one frame.
  for (int i = 0; i < 11; ++i) Step(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"show1", "show2", "hide", "show3", "hide", "show4"}));
  EXPECT_EQ(q->waitCount(), 0);
  q->AddOne();
  EXPECT_EQ(q->waitCount(), 1);
  q->CancelWaiting();
  for (int i = 0; i < 11; ++i) Step(0.1f);
  EXPECT_EQ(log.size(), 6u);  // nothing more: the request was cancelled
  // Copies are kept for reuse: two shown, none made beyond them.
  EXPECT_EQ(box->transform()->childCount(), 2);
}

TEST_F(Widgets, SmoothSortPutsVisibleCardsInTheirSlotsAndAnImmediateSortStopsSlides) {
  GameObject* row = AddRect(canvasObject, "Row", {0, 0}, {800, 200});
  auto* sort = row->AddComponent<ui::SmoothTranslateSortObj>();
  GameObject* a = AddRect(row, "A", {0, 0}, {10, 10});
  GameObject* hidden = AddRect(row, "Hidden", {0, 0}, {10, 10});
  hidden->SetActive(false);
  GameObject* b = AddRect(row, "B", {0, 5}, {10, 10});
  GameObject* c = AddRect(row, "C", {-344, 0}, {10, 10});
  Step();
  sort->SmoothTranslateSort(false);
  for (int i = 0; i < 12; ++i) Step(0.02f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(-640, 0, 0));
  EXPECT_EQ(b->transform()->localPosition(), Vector3(-492, 0, 0));
  EXPECT_EQ(c->transform()->localPosition(), Vector3(-344, 0, 0));
  EXPECT_EQ(hidden->transform()->localPosition(), Vector3(0, 0, 0));
  // Reorder, start slides, then sort at once: the slides do not pull the
  // cards back to their old targets.
  c->transform()->SetSiblingIndex(0);
  sort->SmoothTranslateSort(false);
  Step(0.02f);
  sort->SmoothTranslateSort(true);
  for (int i = 0; i < 12; ++i) Step(0.02f);
  EXPECT_EQ(c->transform()->localPosition(), Vector3(-640, 0, 0));
  EXPECT_EQ(a->transform()->localPosition(), Vector3(-492, 0, 0));
  EXPECT_EQ(b->transform()->localPosition(), Vector3(-344, 0, 0));
}

TEST_F(Widgets, DropdownHelperRefreshReplacesTheOptions) {
  GameObject* go = AddRect(canvasObject, "Dropdown", {0, 0}, {100, 30});
  auto* dd = go->AddComponent<engine::Dropdown>();
  auto* helper = go->AddComponent<ui::DropDownHelper>();
  std::vector<int> changes;
  helper->OnOptionsChanged = [&](int v) { changes.push_back(v); };
  Step();
  auto texts = [&] {
    std::string s;
    for (const auto& o : dd->options) s += (s.empty() ? "" : " ") + o.text;
    return s;
  };
  helper->AddOption("a", false, true);
  helper->AddOption("b", false, true);
  EXPECT_EQ(texts(), "a b");
  helper->AddOption("x", true, false);
  helper->AddOption("y", false, false);
  helper->AddOption("z", false, true);
  EXPECT_EQ(texts(), "x y z");
  helper->SetValue(2);
  EXPECT_EQ(helper->GetDropDownValue(), 2);
  EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(Widgets, LongPressFiresOnceOrRepeatsOnScaledTimeOnly) {
  GameObject* go = AddRect(canvasObject, "Btn", {0, 0}, {10, 10});
  auto* t = go->AddComponent<script::LongPressEventTrigger>();
  std::string log;
  t->OnLongPress.AddListener([&] { log += "L"; });
  t->OnPress.AddListener([&] { log += "P"; });
  t->OnUp.AddListener([&] { log += "U"; });
  Step(0.1f);
  engine::PointerEventData e;
  struct Case {
    bool repeat;
    float timeScale;
    const char* expected;
  };
  // 2 s held in frames of 1/8 s, delay 0.5 s, interval 0.25 s.
  const Case cases[] = {{false, 1.0f, "LU"}, {true, 1.0f, "LLLLLU"}, {false, 0.0f, "PU"}, {true, 0.0f, "U"}};
  for (const Case& c : cases) {
    log.clear();
    t->TimeDelay = 0.5f;
    t->TimeInterval = 0.25f;
    t->IsRepeat = c.repeat;
    engine::Time::SetTimeScale(c.timeScale);
    t->OnPointerDown(e);
    for (int i = 0; i < 16; ++i) Step(0.125f);
    t->OnPointerUp(e);
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(log, c.expected) << c.repeat << " at " << c.timeScale;
  }
}

}  // namespace
