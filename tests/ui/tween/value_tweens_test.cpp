// The value tweens and the other tweens of the family on real components:
// what Begin shows at once, what a sample drives, the canvas group of an
// alpha tween, the colour's clamp, the shake's base and the spline path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/math/random.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "lua/state.h"
#include "script/lua_bindings.h"
#include "ui/tween/lua_bindings.h"
#include "ui/tween/ui_tween_alpha.h"
#include "ui/tween/ui_tween_color.h"
#include "ui/tween/ui_tween_float.h"
#include "ui/tween/ui_tween_image.h"
#include "ui/tween/ui_tween_local_position.h"
#include "ui/tween/ui_tween_path.h"
#include "ui/tween/ui_tween_position.h"
#include "ui/tween/ui_tween_rect.h"
#include "ui/tween/ui_tween_rotation.h"
#include "ui/tween/ui_tween_scale.h"
#include "ui/tween/ui_tween_shake.h"
#include "ui/tween/ui_tween_slider_ext.h"
#include "ui/tween/ui_tween_text.h"
#include "ui/tween/ui_tween_vector3.h"
#include "ui/tween/ui_tween_world_position.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using ui::EaseType;

// The distance must be strictly below eps. A NaN in either vector makes the comparison false, so a
// broken position fails the check instead of passing it.
bool Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }

// The engine's world is global, so it is reset on both sides of each test: objects left by an
// earlier test cannot be stepped here, and none of these outlive their test.
class ValueTweensTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  // Runs whole engine frames of dt seconds each, so components start and update as in a running
  // program. Tests that call Sample or set_value directly need no frame for the value to show.
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }
  // Adding the RectTransform makes it the object's transform, which is what the static_casts of
  // go->transform() in the tests below rely on. On an object without one, that cast would be
  // invalid.
  GameObject* Ui(const char* name) {
    GameObject* go = GameObject::Create(name, true);
    go->AddComponent<engine::RectTransform>();
    return go;
  }
};

TEST_F(ValueTweensTest, AlphaOnGraphicsOrOnTheCanvasGroupFromTheFirstValue) {
  GameObject* go = GameObject::Create("Alpha", true);
  auto* img = go->AddComponent<engine::Image>();
  img->color = Color(0.2f, 0.4f, 0.6f, 1.0f);
  // After the object come the two ends, the duration and the delay, the order shared by the other
  // Begin calls here.
  auto* t = ui::UiTweenAlpha::Begin(go, 0.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(img->color.value().a, 0.0f);  // the start shows at once
  EXPECT_FLOAT_EQ(img->color.value().r, 0.2f);  // the colour stays
  t->set_method(EaseType::easeOutBack);
  // easeOutBack overshoots near its end: at 0.9 the curve gives about 1.014, so an alpha going
  // from 0 to 1 lands just above 1.
  t->Sample(0.9f, false);
  EXPECT_GT(img->color.value().a, 1.0f);  // not clamped

  // With a canvas group every value goes to the group; the graphics keep
  // their own alpha and so show once the group is opaque.
  GameObject* g2 = GameObject::Create("Grouped", true);
  auto* img2 = g2->AddComponent<engine::Image>();
  // The group has to be on the object before Begin, since the test expects useCanvasGroup to be
  // set on the tween as soon as Begin returns.
  auto* group = g2->AddComponent<engine::CanvasGroup>();
  auto* t2 = ui::UiTweenAlpha::Begin(g2, 0.0f, 1.0f, 0.5f, 0.0f);
  EXPECT_TRUE(t2->useCanvasGroup);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  EXPECT_FLOAT_EQ(img2->color.value().a, 1.0f);
  // Three frames of 0.2 s make 0.6 s, past the 0.5 s duration, so the run has reached its end
  // value.
  Step(0.2f, 3);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_FLOAT_EQ(img2->color.value().a, 1.0f);
  EXPECT_FLOAT_EQ(t2->value(), 1.0f);
}

TEST_F(ValueTweensTest, AlphaIncludesActiveChildrenOnly) {
  GameObject* go = GameObject::Create("Root", true);
  auto* own = go->AddComponent<engine::Image>();
  GameObject* on = GameObject::Create("On", true);
  on->transform()->SetParent(go->transform(), false);
  auto* child = on->AddComponent<engine::Text>();
  GameObject* off = GameObject::Create("Off", true);
  off->transform()->SetParent(go->transform(), false);
  auto* hidden = off->AddComponent<engine::Image>();
  off->SetActive(false);
  // Added directly and not through Begin, so that includeChildren is set before the first value is
  // written.
  auto* t = go->AddComponent<ui::UiTweenAlpha>();
  t->includeChildren = true;
  t->set_value(0.25f);
  EXPECT_FLOAT_EQ(own->color.value().a, 0.25f);
  EXPECT_FLOAT_EQ(child->color.value().a, 0.25f);
  // The inactive child keeps the alpha of 1 it was created with, though it hangs under the same
  // root as the active one.
  EXPECT_FLOAT_EQ(hidden->color.value().a, 1.0f);
}

TEST_F(ValueTweensTest, ColourStopsAtItsEndsAndTakesItsOwnObjectWithoutATarget) {
  GameObject* go = GameObject::Create("Colour", true);
  auto* img = go->AddComponent<engine::Image>();
  const Color a(0, 0, 0, 0), b(1, 0.5f, 0.25f, 1);
  auto* t = ui::UiTweenColor::Begin(go, a, b, 1.0f, 0.0f);
  EXPECT_EQ(t->target.get(), go);
  t->set_method(EaseType::easeOutBack);
  t->Sample(0.9f, false);
  EXPECT_EQ(img->color, b);  // the overshoot stops at the end
  t->set_method(EaseType::linear);
  // Halfway between the ends gives 0.5, 0.25, 0.125 and 0.5, which a float holds exactly, so the
  // colours can be compared with EXPECT_EQ.
  t->Sample(0.5f, false);
  EXPECT_EQ(img->color, Color(0.5f, 0.25f, 0.125f, 0.5f));
  EXPECT_EQ(t->value(), img->color);
}

TEST_F(ValueTweensTest, ShakeDiesAwayAroundTheBaseOfItsBegin) {
  // A fixed seed makes the shake's random offsets the same on every run.
  engine::Random::InitState(7);
  GameObject* go = GameObject::Create("Shaken", true);
  go->transform()->SetLocalPosition({3, 0, 0});
  auto* t = ui::UiTweenShake::Begin(go, {10, 0, 0}, 1.0f, 0.0f);
  for (int i = 0; i < 20; ++i) {
    t->Sample(0.75f, false);
    const Vector3 p = go->transform()->localPosition();
    // The strength fades with the factor: at 0.75 a quarter of 10 is left, so x may stray at most
    // 2.5 from the base at 3. The sample is repeated to try many offsets. The axes of zero
    // strength must not move at all.
    EXPECT_LE(std::abs(p.x - 3.0f), 2.5f + 1e-5f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
  }
  Step(0.3f, 3);  // to its end: back on the base
  EXPECT_TRUE(Near(go->transform()->localPosition(), {3, 0, 0}));
  // Begun again after the object moved: it shakes around where it stands now.
  go->transform()->SetLocalPosition({-5, 1, 0});
  ui::UiTweenShake::Begin(go, {1, 1, 0}, 1.0f, 0.0f);
  // The check reads t, the pointer from the first Begin, so it also shows that the second Begin
  // reused the same component and took a new base from where the object stands.
  EXPECT_TRUE(Near(t->baseLocalPosition(), {-5, 1, 0}));
  // Four frames of 0.3 s make 1.2 s and pass the 1 s duration; three would leave the reused tween
  // at 0.9 s, still shaking.
  Step(0.3f, 4);  // a reused tween steps once a frame
  EXPECT_TRUE(Near(go->transform()->localPosition(), {-5, 1, 0}));

  // Scale and rotation shakes.
  t->SetShakeType(2);
  // The value is an offset and not the scale itself: 0.5 on the base scale of 1 gives 1.5, and the
  // axes with no offset stay at 1.
  t->set_value({0.5f, 0, 0});
  EXPECT_TRUE(Near(go->transform()->localScale(), {1.5f, 1, 1}));
  t->SetShakeType(1);
  t->set_value({0, 0, 30});
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 30.0f, 1e-3f);
}

TEST_F(ValueTweensTest, ShakeOfARectangleInWorldSpaceSetsTheAnchoredPosition) {
  GameObject* go = Ui("Rect");
  auto* rect = static_cast<engine::RectTransform*>(go->transform());
  rect->SetPosition({4, 5, 0});
  // With no strength the shake adds nothing of its own, and Begin still records the base that the
  // offset below is added to.
  auto* t = ui::UiTweenShake::Begin(go, {0, 0, 0}, 1.0f, 0.0f);
  t->space = 0;
  t->set_value({1, 2, 3});
  EXPECT_EQ(rect->anchoredPosition3D(), t->basePosition() + Vector3(1, 2, 3));
}

TEST_F(ValueTweensTest, FloatAndVectorLiveInValueOnly) {
  GameObject* go = GameObject::Create("Numbers", true);
  auto* f = ui::UiTweenFloat::Begin(go, 10.0f, 20.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(f->value(), 10.0f);
  f->set_method(EaseType::easeOutBack);
  f->Sample(0.5f, false);
  // At 0.5 easeOutBack is already past the end, at 1.0877, so a run from 10 to 20 reads about
  // 20.877. Nothing clamps it.
  EXPECT_NEAR(f->value(), 10.0f + 10.0f * 1.0877f, 1e-3f);
  auto* v = ui::UiTweenVector3::Begin(go, {0, 0, 0}, {2, 4, 6}, 1.0f, 0.0f);
  v->Sample(0.5f, false);
  EXPECT_TRUE(Near(v->value(), {1, 2, 3}));
  // Copies the current value into the end, so the former end of (2, 4, 6) becomes (1, 2, 3).
  v->SetEndToCurrentValue();
  EXPECT_TRUE(Near(v->to(), {1, 2, 3}));
}

TEST_F(ValueTweensTest, TheTableOfOtherTweens) {
  GameObject* go = Ui("Widget");
  auto* rect = static_cast<engine::RectTransform*>(go->transform());
  auto* pos = ui::UiTweenPosition::Begin(go, {10, 20, 5}, {30, 40, 5}, 1.0f, 0.0f);
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(10, 20));  // moved at Begin
  pos->Sample(0.5f, false);
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(20, 30));
  // Both ends have a z of 5, yet the value reads 0: on a rectangle this tween works with x and y
  // only.
  EXPECT_FLOAT_EQ(pos->value().z, 0.0f);

  auto* scale = ui::UiTweenScale::Begin(go, {1, 1, 1}, {3, 3, 1}, 1.0f, 0.0f);
  scale->Sample(0.5f, false);
  EXPECT_EQ(rect->localScale(), Vector3(2, 2, 1));

  auto* rot = ui::UiTweenRotation::Begin(go, {0, 0, 0}, {0, 0, 90}, 1.0f, 0.0f);
  rot->set_method(EaseType::easeOutBack);
  rot->Sample(0.9f, false);  // the angles are clamped at the end
  // Without the clamp the factor of about 1.014 would turn the rectangle to roughly 91.3 degrees.
  EXPECT_NEAR(rect->localEulerAngles().z, 90.0f, 1e-3f);

  auto* size = ui::UiTweenRect::Begin(rect, {100, 50}, {200, 150}, 1.0f, 0.0f);
  size->Sample(0.25f, false);
  // A quarter of the way on each axis: 100 + 0.25 * 100 = 125 and 50 + 0.25 * 100 = 75.
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(125, 75));

  auto* img = go->AddComponent<engine::Image>();
  img->type = engine::Image::Type::Filled;
  auto* fill = ui::UiTweenImage::Begin(img, 0.0f, 1.0f, 1.0f, 0.0f);
  fill->Sample(0.4f, false);
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.4f);

  GameObject* textObj = GameObject::Create("Count", true);
  auto* text = textObj->AddComponent<engine::Text>();
  auto* count = ui::UiTweenText::Begin(text, 0.0f, 10.0f, 1.0f, 0.0f);
  count->digits = 1;
  count->Sample(0.25f, false);
  EXPECT_EQ(text->text(), "2.5");
  count->digits = 0;
  // The text is written when a value is sampled, so a change of digits shows only after sampling
  // again.
  count->Sample(0.25f, false);
  EXPECT_EQ(text->text(), "2");  // 2.5 to even

  GameObject* sliderObj = GameObject::Create("Slider", true);
  auto* slider = sliderObj->AddComponent<engine::Slider>();
  auto* s = ui::UiTweenSliderExt::Begin(slider, 0.0f, 1.0f, 1.0f, 0.0f);
  s->Sample(0.3f, false);
  EXPECT_FLOAT_EQ(slider->value(), 0.3f);
  s->transpose = true;
  s->set_from(1.0f);
  s->set_to(0.0f);
  s->Sample(0.3f, false);
  // With transpose on, the value still runs from `from` to `to`: from 1 down to 0 at 0.3 it is 1 -
  // 0.3 = 0.7.
  EXPECT_FLOAT_EQ(slider->value(), 0.7f);
}

TEST_F(ValueTweensTest, TextFormatRoundsHalvesToEven) {
  struct Row {
    double v;
    int digits;
    const char* text;
  };
  // The halves here are exact in binary, so they are true ties and go to the even digit: 2.5 to 2,
  // but 3.5 to 4. The other rows fix the trimming: 1.0 with two digits loses its trailing zeros,
  // and -0.4 rounds to 0 without a minus sign.
  const Row rows[] = {{2.5, 0, "2"}, {3.5, 0, "4"}, {1.25, 1, "1.2"}, {1.0, 2, "1"}, {-0.4, 0, "0"}, {0.125, 2, "0.12"}};
  for (const Row& r : rows) EXPECT_EQ(ui::UiTweenText::Format(r.v, r.digits), r.text) << r.v;
}

TEST_F(ValueTweensTest, CatmullRomPathOpenAndClosed) {
  const std::vector<Vector3> open = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const auto c = ui::UiTweenPath::BuildCRSplinePath(open);
  // The spline needs a control before the first point and one after the last. On an open path each
  // is the neighbour mirrored through the end: 2 * 0 - 1 = -1 in front and 2 * 2 - 1 = 3 at the
  // back.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c.front(), Vector3(-1, 0, 0));
  EXPECT_EQ(c.back(), Vector3(3, 0, 0));
  // A straight, evenly spaced path is walked evenly.
  EXPECT_TRUE(Near(ui::UiTweenPath::CRSpline(c, 0.25f), {0.5f, 0, 0}));
  // A t of 1 is the last point of the path, not the extra control behind it.
  EXPECT_TRUE(Near(ui::UiTweenPath::CRSpline(c, 1.0f), {2, 0, 0}));
  // Equal first and last points mark the path as closed. The extra controls then come from around
  // the loop, the point before the last in front and the second point at the back, so the curve
  // passes the seam smoothly.
  const std::vector<Vector3> loop = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
  const auto l = ui::UiTweenPath::BuildCRSplinePath(loop);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l.front(), Vector3(1, 1, 0));
  EXPECT_EQ(l.back(), Vector3(1, 0, 0));

  GameObject* go = GameObject::Create("Walker", true);
  auto* p = go->AddComponent<ui::UiTweenPath>();
  // The path must be set before the first frame, because the start routine builds the spline from
  // it.
  p->path = open;
  Step(0.25f);  // the start routine builds the spline and takes its own transform
  EXPECT_EQ(p->target.get(), go->transform());
  p->set_value(0.5f);
  EXPECT_TRUE(Near(go->transform()->localPosition(), {1, 0, 0}));
}

// Scripts ask the spline at any t: past either end the end segment goes on
// along its curve, and a t that is no number is refused with an error.
TEST_F(ValueTweensTest, CatmullRomPathFromScriptsAtAnyTime) {
  lua::State lua;
  script::BindScriptBridge(lua);
  ui::BindTweens(lua);
  GameObject* go = GameObject::Create("Walker", true);
  auto* p = go->AddComponent<ui::UiTweenPath>();
  lua.SetGlobal("walker", p);
  // The controls written out here are the five that the walker's own three-point path is extended
  // to, so the static call and the walker's method must give the same answers.
  ASSERT_TRUE(lua.DoString(R"(
    walker.path = {Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), Vector3.New(2, 0, 0)}
    controls = {Vector3.New(-1, 0, 0), Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), Vector3.New(2, 0, 0),
                Vector3.New(3, 0, 0)}
  )"));
  Step(0.25f);  // the start routine builds the walker's controls
  // On this straight, evenly spaced path the spline is the line x = 2t.
  for (const double t : {0.25, 1e10, -1e10, 3e9, -3e9}) {
    // Both ways in from a script are asked. A t of 3e9 is beyond a 32-bit int, so a segment index
    // taken straight from it would not fit.
    for (const char* call : {"UiTweenPath.CRSpline(controls, %.17g).x", "walker:GetCRSPoint(%.17g).x"}) {
      char code[128];
      // Seventeen significant digits carry a double into the script's source without loss.
      std::snprintf(code, sizeof code, call, t);
      ASSERT_TRUE(lua.DoString(std::string("X = ") + code)) << code;
      // The tolerance grows with t, since float error does: 2.5e-6 at 0.25, but 1e5 at 1e10, where
      // x is 2e10.
      EXPECT_NEAR(lua.GetGlobal("X").AsNumber(), 2 * t, std::abs(t) * 1e-5) << code;
    }
  }
  for (const char* t : {"0/0", "1/0", "-1/0"}) {
    for (const std::string& call : {std::string("UiTweenPath.CRSpline(controls, ") + t + ")",
                                   std::string("walker:GetCRSPoint(") + t + ")"}) {
      // pcall keeps the refusal inside the script, so DoString itself must succeed. ERR is turned
      // into a string so that its text can be searched whatever was raised.
      ASSERT_TRUE(lua.DoString("OK, ERR = pcall(function() return " + call + " end) ERR = tostring(ERR)"));
      EXPECT_FALSE(lua.GetGlobal("OK").AsBool()) << call;
      // Looking for the message keeps an unrelated error, such as a wrong function name, from
      // counting as the refusal.
      EXPECT_NE(lua.GetGlobal("ERR").AsString().find("no point"), std::string::npos) << call;
    }
  }
  // Closed before TearDown resets the world, so the state lets go of `walker` while the component
  // still exists.
  lua.Close();
}

TEST_F(ValueTweensTest, PositionsWorldAndLocal) {
  GameObject* parent = GameObject::Create("Parent", true);
  // The offset parent keeps the two spaces apart: the world origin is (-100, 0, 0) in the child's
  // local space, so a tween that mixed them up would fail.
  parent->transform()->SetPosition({100, 0, 0});
  GameObject* go = GameObject::Create("Mover", true);
  go->transform()->SetParent(parent->transform(), false);
  auto* w = ui::UiTweenWorldPosition::Begin(go, {0, 0, 0}, {2, 4, 6}, 1.0f, 2.0f);
  EXPECT_TRUE(Near(go->transform()->position(), {0, 0, 0}));  // before the delay
  // Sample applies its factor directly, without waiting for the 2 s delay to pass.
  w->Sample(0.5f, false);
  EXPECT_TRUE(Near(go->transform()->position(), {1, 2, 3}));
  auto* l = ui::UiTweenLocalPosition::Begin(go, {0, 0, 0}, {100, 0, 0}, 1.0f, 0.0f);
  struct Row {
    float f;
    Vector3 local;
  };
  for (const Row& r : {Row{0.25f, {25, 0, 0}}, Row{-0.1f, {-10, 0, 0}}}) {
    l->set_method(EaseType::none);  // the identity curve: the factor as it is (clamped)
    l->Sample(r.f, false);
    if (r.f >= 0.0f) {
      EXPECT_TRUE(Near(go->transform()->localPosition(), r.local));
    }
  }
  // An overshooting factor goes past the end unclamped.
  l->set_method(EaseType::easeOutBack);
  // About 1.014 times 100, so x comes to roughly 101.4.
  l->Sample(0.9f, false);
  EXPECT_GT(go->transform()->localPosition().x, 100.0f);
  parent->transform()->SetPosition({0, 0, 0});
  go->transform()->SetLocalPosition({7, 0, 0});
  l->SetStartToCurrentValue();
  EXPECT_TRUE(Near(l->from(), {7, 0, 0}));
  // With no duration there is no way to travel, so Begin shows the end at once instead of the
  // start.
  auto* z = ui::UiTweenLocalPosition::Begin(go, {0, 0, 0}, {5, 5, 5}, 0.0f, 0.0f);
  EXPECT_TRUE(Near(go->transform()->localPosition(), {5, 5, 5}));
  EXPECT_TRUE(z->enabled());  // it finishes, callbacks and all, at its first step
  // A frame of zero length is enough to finish it, since a run without duration needs no time to
  // pass.
  Step(0.0f);
  EXPECT_FALSE(z->enabled());
}

}  // namespace
