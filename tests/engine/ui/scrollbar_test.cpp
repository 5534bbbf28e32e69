// A scroll view's scrollbars: the view keeps their value and size in step
// with its content, and a value set on a bar scrolls the content; the
// event system's selection of a pressed control with its select events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::Input;
using engine::Vector2;

// A view 200 high over content 800 high, which leaves 600 to scroll. The bar's value is 1 - y /
// 600, where y is the content's anchored y: 1 at the top, 0 at the end.
class ScrollbarTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    // This override replaces the base fixture's set-up unless it calls it, and the call goes
    // before the first use of canvasObject.
    UiTest::SetUp();
    view = AddRect(canvasObject, "View", {0, 0}, {200, 200});
    view->AddComponent<engine::Image>();
    scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    // Without inertia the content stops where the drag leaves it, so a position can be checked
    // exactly after the release.
    scroll->inertia = false;
    GameObject* content = AddRect(view, "Content", {0, 0}, {200, 800});
    crt = content->rectTransform();
    // Anchors and pivot on the top edge make the anchored y zero at the top and let it grow as the
    // content moves up. The anchors stretch across the view, so a size delta of 0 means the view's
    // full width.
    crt->SetAnchorMin({0, 1});
    crt->SetAnchorMax({1, 1});
    crt->SetPivot({0.5f, 1});
    crt->SetSizeDelta({0, 800});
    scroll->set_content(crt);
    bar = AddRect(view, "Bar", {100, 0}, {10, 200})->AddComponent<engine::Scrollbar>();
    bar->direction = engine::Scrollbar::Direction::BottomToTop;
    scroll->set_verticalScrollbar(bar);
  }
  GameObject* view = nullptr;
  engine::ScrollRect* scroll = nullptr;
  engine::RectTransform* crt = nullptr;
  engine::Scrollbar* bar = nullptr;
};

TEST_F(ScrollbarTest, TheBarFollowsTheContent) {
  // 200 of 800 in view, at the top.
  EXPECT_FLOAT_EQ(bar->size(), 0.25f);
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  std::vector<float> values;
  bar->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  struct Row {
    float anchoredY, value;
  } rows[] = {{300.0f, 0.5f}, {600.0f, 0.0f}, {150.0f, 0.75f}};
  // Each row differs from the value before it, starting from 1, so each gives one event.
  for (const Row& r : rows) {
    scroll->set_verticalNormalizedPosition(r.value);
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, r.anchoredY);
    EXPECT_FLOAT_EQ(bar->value(), r.value);
  }
  EXPECT_EQ(values, (std::vector<float>{0.5f, 0.0f, 0.75f})) << "listeners hear every move of the content";
  // A drag moves the bar too.
  Input::InjectPointerDown(0, At(0, 0));
  Step();
  Input::InjectPointerMove(0, At(0, 60));
  Step();
  Input::InjectPointerUp(0, At(0, 60));
  Step();
  // The last row left the content at 150; dragging up by 60 brings it to 210, and the bar to 0.65.
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 210.0f);
  EXPECT_FLOAT_EQ(bar->value(), 1.0f - 210.0f / 600.0f);
}

TEST_F(ScrollbarTest, SettingTheBarScrollsTheContent) {
  bar->set_value(0.25f);
  // A value of 0.25 leaves three quarters of the range above the view: 0.75 * 600 = 450.
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 450.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.25f);
  bar->set_value(7.0f);  // clamped
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 0.0f);
  // A bar no longer named leaves the content alone.
  scroll->set_verticalScrollbar(nullptr);
  // The bar stood at 1, so this is a real change; a bar still attached would move the content to
  // 600.
  bar->set_value(0.0f);
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 0.0f);
}

TEST_F(ScrollbarTest, ASizeChangeReachesTheBarAtTheNextFrame) {
  // Half as much content doubles the visible share, from 200 / 800 to 200 / 400.
  crt->SetSizeDelta({0, 400});
  Step();
  EXPECT_FLOAT_EQ(bar->size(), 0.5f);
}

// Records the select events it gets.
struct SelectLog : engine::Behaviour, engine::ISelectHandler, engine::IDeselectHandler {
  explicit SelectLog(std::vector<std::string>* out) : log(out) {}
  // Not owned. Both objects write to the same list, which keeps the order of events between them.
  std::vector<std::string>* log;
  void OnSelect() override { log->push_back(gameObject()->name() + ".Select"); }
  void OnDeselect() override { log->push_back(gameObject()->name() + ".Deselect"); }
};

TEST_F(ScrollbarTest, APressedControlBecomesTheSelectedObject) {
  GameObject* es = GameObject::Create("EventSystem");
  auto* system = es->AddComponent<engine::EventSystem>();
  std::vector<std::string> log;
  // Both controls lie well outside the 200 x 200 view at the centre, so the taps reach them and
  // not the scroll view.
  GameObject* a = AddRect(canvasObject, "A", {-300, 250}, {80, 40});
  GameObject* b = AddRect(canvasObject, "B", {300, 250}, {80, 40});
  for (GameObject* go : {a, b}) {
    go->AddComponent<engine::Image>();
    go->AddComponent<engine::Button>();
    go->AddComponent<SelectLog>(&log);
  }
  Input::InjectTap(0, At(-300, 250));
  Step();
  Step();
  EXPECT_EQ(system->currentSelectedGameObject(), a);
  Input::InjectTap(0, At(300, 250));
  Step();
  Step();
  Input::InjectTap(0, At(300, 250));  // already selected: no events
  Step();
  Step();
  EXPECT_EQ(system->currentSelectedGameObject(), b);
  // The old object hears its deselect before the new one hears its select.
  EXPECT_EQ(log, (std::vector<std::string>{"A.Select", "A.Deselect", "B.Select"}));
}

}  // namespace
