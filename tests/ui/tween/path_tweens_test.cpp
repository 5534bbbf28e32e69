// The Bezier path tween, the screen-aimed and translate tweens and the drag
// object on real objects, with the UI root's readings through its seam.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "lua/state.h"
#include "script/lua_bindings.h"
#include "ui/tween/lua_bindings.h"
#include "ui/tween/my_drag_object.h"
#include "ui/tween/ui_root_access.h"
#include "ui/tween/ui_tween_bezier.h"
#include "ui/tween/ui_tween_game_object.h"
#include "ui/tween/ui_tween_game_object_translate.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using ui::EaseType;
using ui::UiTweenBezier;

bool Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }

// The UI root's readings as a scene with a given screen scale would give them.
class Root : public ui::UiRootAccess {
 public:
  float width = 0.0f, height = 0.0f;
  engine::Camera* camera = nullptr;
  float ScreenWidthScale() override { return width; }
  float ScreenHeightScale() override { return height; }
  engine::Camera* UICamera() override { return camera; }
};

class PathTweensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ui::UiRootAccess::Set(&root_);
  }
  void TearDown() override {
    ui::UiRootAccess::Set(nullptr);
    engine::ResetWorld();
  }
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }
  Root root_;
};

TEST_F(PathTweensTest, CurvePointsOfThreeAndFourPoints) {
  EXPECT_TRUE(Near(UiTweenBezier::GetBezierPoint(0.5f, {0, 0, 0}, {1, 2, 0}, {2, 0, 0}), {1, 1, 0}));
  EXPECT_TRUE(Near(UiTweenBezier::GetBezierPoint(0.5f, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}), {0.5f, 0.75f, 0}));
  GameObject* go = GameObject::Create("B", true);
  auto* b = UiTweenBezier::Begin(go, false, 1.0f, 0.0f);
  b->set_path({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {9, 9, 9}, {5, 5, 5}});  // five: the first three
  EXPECT_TRUE(Near(b->GetBezierPoint(1.0f), {2, 0, 0}));
  engine::LogCapture log;
  b->set_path({{1, 1, 1}});  // too short: refused, the old path stays
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "three or four points"));
  EXPECT_EQ(b->path().size(), 5u);
}

TEST_F(PathTweensTest, ARunEndsOnTheLastPointAndClampsOvershoots) {
  GameObject* go = GameObject::Create("Runner", true);
  auto* b = UiTweenBezier::Begin(go, false, 1.0f, 0.0f);
  b->SetPath({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});
  int done = 0;
  b->AddOnFinished([&] { ++done; });
  b->set_method(EaseType::easeOutBack);
  b->Sample(0.9f, false);
  EXPECT_TRUE(Near(go->transform()->localPosition(), {1, 0, 0}));  // clamped at the end
  b->set_method(EaseType::linear);
  Step(0.25f);  // a Bezier tween takes one step in its first frame
  EXPECT_FLOAT_EQ(b->tweenFactor(), 0.25f);
  Step(0.25f, 4);
  EXPECT_TRUE(Near(go->transform()->localPosition(), {1, 0, 0}));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(b->enabled());
}

TEST_F(PathTweensTest, UiPointsAreScaledAndWaitForTheScreenScale) {
  GameObject* go = GameObject::Create("UiRunner", true);
  auto* rect = go->AddComponent<engine::RectTransform>();
  auto* b = UiTweenBezier::Begin(go, true, 1.0f, 0.0f);
  b->SetPath({200, 100, 0}, {400, 300, 0}, {600, 100, 0});  // the root has no scale yet
  EXPECT_TRUE(b->pathAwaitsScale());
  b->set_value(0.0f);
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(0, 0));  // nothing moves while it waits
  root_.width = 2.0f;
  b->set_value(0.0f);
  EXPECT_FALSE(b->pathAwaitsScale());
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(100, 50));
  EXPECT_TRUE(Near(b->path()[1], {200, 150, 0}));
  b->SetPath({200, 100, 0}, {400, 300, 0}, {600, 100, 0});  // with the scale: placed at once
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(100, 50));
  b->isWorld = true;  // the UI mode wins
  b->set_value(1.0f);
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(300, 50));
}

TEST_F(PathTweensTest, TranslateFollowsItsTargetAndStartsWhereTheObjectIsWithoutBegin) {
  GameObject* from = GameObject::Create("From", true);
  GameObject* to = GameObject::Create("To", true);
  to->transform()->SetPosition({10, 0, 0});
  GameObject* mover = GameObject::Create("Mover", true);
  auto* t = ui::UiTweenGameObjectTranslate::Begin(mover, from, to, 1.0f, 2.0f);
  from->transform()->SetPosition({50, 50, 50});  // the start was taken at Begin
  t->Sample(0.5f, false);
  EXPECT_TRUE(Near(mover->transform()->position(), {5, 0, 0}));
  to->transform()->SetPosition({20, 0, 0});
  t->Sample(0.5f, false);
  EXPECT_TRUE(Near(mover->transform()->position(), {10, 0, 0}));

  GameObject* loose = GameObject::Create("Loose", true);
  loose->transform()->SetPosition({4, 0, 0});
  auto* u = loose->AddComponent<ui::UiTweenGameObjectTranslate>();
  u->set_to(engine::Ref<GameObject>(to));
  u->Sample(0.5f, false);
  EXPECT_TRUE(Near(loose->transform()->position(), {12, 0, 0}));  // from where it stood, not the origin
}

TEST_F(PathTweensTest, ATranslateBegunAgainWithoutAStartObjectLeavesFromWhereTheObjectStands) {
  lua::State lua;
  script::BindScriptBridge(lua);
  ui::BindTweens(lua);
  GameObject* from = GameObject::Create("From", true);
  from->transform()->SetPosition({5, 0, 0});
  GameObject* to = GameObject::Create("To", true);
  to->transform()->SetPosition({10, 0, 0});
  GameObject* mover = GameObject::Create("Mover", true);
  lua.SetGlobal("mover", mover);
  lua.SetGlobal("from", from);
  lua.SetGlobal("to", to);
  ASSERT_TRUE(lua.DoString("first = UiTweenGameObjectTranslate.Begin(mover, from, to, 1)"));
  Step(0.25f, 6);
  EXPECT_TRUE(Near(mover->transform()->position(), {10, 0, 0}));
  // The same component again, from no object: the card goes on from where
  // the first run left it, as a first run without one does.
  to->transform()->SetPosition({20, 0, 0});
  ASSERT_TRUE(lua.DoString(R"(
    again = UiTweenGameObjectTranslate.Begin(mover, nil, to, 1)
    SAME = rawequal(first, again) or first == again
    again:Sample(0.5, false)
  )"));
  EXPECT_TRUE(lua.GetGlobal("SAME").AsBool());
  EXPECT_TRUE(Near(mover->transform()->position(), {15, 0, 0}));
  Step(0.25f, 6);
  EXPECT_TRUE(Near(mover->transform()->position(), {20, 0, 0}));
  // A later run from an object starts on that object again.
  ASSERT_TRUE(lua.DoString("UiTweenGameObjectTranslate.Begin(mover, from, to, 1):Sample(0.5, false)"));
  EXPECT_TRUE(Near(mover->transform()->position(), {12.5f, 0, 0}));
  lua.Close();
}

TEST_F(PathTweensTest, ScreenAimedTweensWithAndWithoutAUiCamera) {
  GameObject* camObj = GameObject::Create("Main Camera", true);
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  GameObject* from = GameObject::Create("From", true);
  GameObject* to = GameObject::Create("To", true);
  to->transform()->SetPosition({0, -1, 8});  // its aim point (0, 0, 8) is the screen's centre
  GameObject* ui = GameObject::Create("UiObj", true);
  auto* t = ui::UiTweenGameObject::Begin(ui, from, to, 1.0f, 0.0f);
  t->Sample(1.0f, false);
  const Vector3 screen = cam->WorldToScreenPoint({0, 0, 8});
  EXPECT_TRUE(Near(ui->transform()->position(), screen));  // no UI camera: the screen point itself
  GameObject* uiCamObj = GameObject::Create("UICamera", true);
  uiCamObj->transform()->SetPosition({100, 0, 0});
  auto* uiCam = uiCamObj->AddComponent<engine::Camera>();
  root_.camera = uiCam;
  auto* p = ui::UiTweenGameObjectTranslatePosToScreen::Begin(ui, from, to, 0.0f, 0.0f);
  EXPECT_TRUE(Near(ui->transform()->position(), uiCam->ScreenToWorldPoint(screen)));
  EXPECT_TRUE(p->enabled());
}

// The object a screen-aimed flight leaves from is destroyed mid-flight (its
// panel closed): the flying object goes on from where it is and lands on the
// target when the run tells its finish, for either name of the tween.
TEST_F(PathTweensTest, AScreenAimedFlightWhoseStartObjectIsDestroyedLandsOnItsTarget) {
  GameObject* camObj = GameObject::Create("Main Camera", true);
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  lua::State lua;
  script::BindScriptBridge(lua);
  ui::BindTweens(lua);
  for (const bool fromScript : {true, false}) {
    SCOPED_TRACE(fromScript ? "UiTweenGameObjectTranslatePosToScreen from a script" : "UiTweenGameObject");
    GameObject* from = GameObject::Create("Slot", true);
    from->transform()->SetPosition({-40, 0, 0});
    GameObject* to = GameObject::Create("Target", true);
    to->transform()->SetPosition({0, -1, 8});
    GameObject* icon = GameObject::Create("Icon", true);
    const Vector3 aim = cam->WorldToScreenPoint({0, 0, 8});
    ui::UiTweener* t = nullptr;
    if (fromScript) {
      lua.SetGlobal("icon", icon);
      lua.SetGlobal("from", from);
      lua.SetGlobal("to", to);
      ASSERT_TRUE(lua.DoString("UiTweenGameObjectTranslatePosToScreen.Begin(icon, from, to, 1)"));
      t = icon->GetComponent<ui::UiTweenGameObjectTranslatePosToScreen>();
    } else {
      t = ui::UiTweenGameObject::Begin(icon, from, to, 1.0f, 0.0f);
    }
    ASSERT_NE(t, nullptr);
    int done = 0;
    t->AddOnFinished([&] { ++done; });
    Step(0.1f, 2);  // with the start routine's step, under a third of the way
    EXPECT_FALSE(Near(icon->transform()->position(), aim, 1.0f));
    engine::Object::Destroy(from);
    Step(0.1f);  // the frame the slot goes
    Step(0.25f, 6);
    EXPECT_EQ(done, 1);
    const Vector3 at = icon->transform()->position();
    EXPECT_TRUE(Near(at, aim, 1e-2f)) << "stranded at " << at.x << ", " << at.y << ", " << at.z;
    engine::Object::Destroy(icon);
    engine::Object::Destroy(to);
    Step(0.0f);
  }
  // Begun with no start object at all: it leaves from where it stands.
  GameObject* to = GameObject::Create("Target", true);
  to->transform()->SetPosition({0, -1, 8});
  GameObject* icon = GameObject::Create("Icon", true);
  ASSERT_NE(ui::UiTweenGameObject::Begin(icon, nullptr, to, 0.0f, 0.0f), nullptr);
  EXPECT_TRUE(Near(icon->transform()->position(), cam->WorldToScreenPoint({0, 0, 8}), 1e-2f));
  lua.Close();
}

TEST_F(PathTweensTest, DragFollowsThePointerOnBothAxesAndReturnsAfterTheEnd) {
  root_.width = 2.0f;
  root_.height = 1.5f;
  lua::State lua;
  script::BindScriptBridge(lua);
  ui::BindTweens(lua);
  GameObject* go = GameObject::Create("Card", true);
  go->transform()->SetLocalPosition({1, 2, 0});
  auto* d = go->AddComponent<ui::MyDragObject>();
  lua.SetGlobal("drag", d);
  ASSERT_TRUE(lua.DoString(R"(
    LOG = {}
    drag.DragUpFunc = function(p) table.insert(LOG, string.format("up %.1f %.1f", p.x, p.y)) end
    drag.MouseUpFunc = function(a) table.insert(LOG, "mouseup " .. a) end
    drag.MouseUpParam = "card"
    drag.DestroyFunc = function(a, b) table.insert(LOG, "destroy " .. a .. b) end
    drag.DestroyFuncParam1 = "x"
    drag.DestroyFuncParam2 = "y"
  )"));
  engine::PointerEventData e;
  d->OnBeginDrag(e);
  e.delta = {10, 6};
  d->OnDrag(e);
  EXPECT_TRUE(Near(go->transform()->localPosition(), {6, 6, 0}));  // (10 / 2, 6 / 1.5) further
  EXPECT_TRUE(Near(d->currPos, {6, 6, 0}));
  d->OnPointerUp(e);
  d->OnEndDrag(e);  // the latch is set: DestroyFunc does not run
  EXPECT_TRUE(Near(go->transform()->localPosition(), {1, 2, 0}));
  ASSERT_TRUE(lua.DoString("RESULT = table.concat(LOG, ',')"));
  EXPECT_EQ(lua.GetGlobal("RESULT").AsString(), "mouseup card,up 6.0 6.0");
  d->SetEnabled(false);
  d->SetEnabled(true);  // enabling clears the latch
  d->OnBeginDrag(e);
  d->OnEndDrag(e);
  ASSERT_TRUE(lua.DoString("RESULT = LOG[3]"));
  EXPECT_EQ(lua.GetGlobal("RESULT").AsString(), "destroy xy");
  lua.Close();
}

}  // namespace
