// The easing equations against the classic ones, each written here in its
// own textbook form in double precision (not the tween code's arrangement),
// a handful of points per family.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/animation/animation_curve.h"
#include "lua/state.h"
#include "ui/tween/ease_manager.h"
#include "ui/tween/lua_bindings.h"

namespace {

using ui::EaseManager;
using ui::EaseType;

constexpr double kPi = 3.14159265358979323846;
// The back curves end on 1 only because c3 - c1 is 1, so c3 has to follow c1. c2, about 2.595,
// gives easeInOutBack a larger overshoot in each half.
const double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1.0;

// Four parabolas that meet at the value 1. n1 is d1 squared, so the first piece reaches 1 at x = 1
// / 2.75, about 0.364. The in and in-out bounces below are mirrored from this function, so a
// change here moves all three.
double OutBounce(double x) {
  const double n1 = 7.5625, d1 = 2.75;
  if (x < 1.0 / d1) return n1 * x * x;
  // The arc's lowest point lies at x = at / d1, and top is the value there. For (1.5, 0.75) at x =
  // 1 / d1, t is -0.5 / 2.75 and n1 * t * t is 0.25, so the arc starts at 1, where the first piece
  // ended.
  auto arc = [&](double at, double top) {
    const double t = x - at / d1;
    return n1 * t * t + top;
  };
  if (x < 2.0 / d1) return arc(1.5, 0.75);
  if (x < 2.5 / d1) return arc(2.25, 0.9375);
  // At x = 1 this is 0.125 squared plus 0.984375, exactly 1.
  return arc(2.625, 0.984375);
}
// The elastic wave with a period of 0.3 (a quarter period of shift).
double Wave(double w) { return std::sin((w - 0.075) * 2.0 * kPi / 0.3); }

struct Family {
  EaseType type;
  // The expected value for a run from 0 to 1; a test with other ends scales it itself.
  std::function<double(double)> f;
};

// Both family tests walk this whole table, so a row added here is checked by each. EaseType::none
// has no row; the clamping test covers it.
const Family kFamilies[] = {
    {EaseType::easeInQuad, [](double x) { return x * x; }},
    {EaseType::easeOutQuad, [](double x) { return 1 - (1 - x) * (1 - x); }},
    {EaseType::easeInOutQuad, [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
    {EaseType::easeInCubic, [](double x) { return x * x * x; }},
    {EaseType::easeOutCubic, [](double x) { return 1 - std::pow(1 - x, 3); }},
    {EaseType::easeInOutCubic, [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
    {EaseType::easeInQuart, [](double x) { return std::pow(x, 4); }},
    {EaseType::easeOutQuart, [](double x) { return 1 - std::pow(1 - x, 4); }},
    {EaseType::easeInOutQuart, [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
    {EaseType::easeInQuint, [](double x) { return std::pow(x, 5); }},
    {EaseType::easeOutQuint, [](double x) { return 1 - std::pow(1 - x, 5); }},
    {EaseType::easeInOutQuint, [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
    {EaseType::easeInSine, [](double x) { return 1 - std::cos(x * kPi / 2); }},
    {EaseType::easeOutSine, [](double x) { return std::sin(x * kPi / 2); }},
    {EaseType::easeInOutSine, [](double x) { return -(std::cos(kPi * x) - 1) / 2; }},
    {EaseType::easeInExpo, [](double x) { return std::pow(2, 10 * x - 10); }},
    {EaseType::easeOutExpo, [](double x) { return 1 - std::pow(2, -10 * x); }},
    {EaseType::easeInOutExpo,
     [](double x) { return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2; }},
    {EaseType::easeInCirc, [](double x) { return 1 - std::sqrt(1 - x * x); }},
    {EaseType::easeOutCirc, [](double x) { return std::sqrt(1 - std::pow(x - 1, 2)); }},
    {EaseType::easeInOutCirc,
     [](double x) {
       return x < 0.5 ? (1 - std::sqrt(1 - std::pow(2 * x, 2))) / 2 : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
     }},
    {EaseType::linear, [](double x) { return x; }},
    {EaseType::punch, [](double x) { return x; }},
    {EaseType::spring,
     [](double x) {
       // The factor (1 - x) to the 2.2 fades the sine out, leaving exactly 1 at x = 1. The curve
       // overshoots early: at x = 0.5 it is (0.157 + 0.5) * 1.6, about 1.05. Past x = 1 the power
       // of a negative base would be NaN.
       return (std::sin(x * kPi * (0.2 + 2.5 * x * x * x)) * std::pow(1 - x, 2.2) + x) * (1 + 1.2 * (1 - x));
     }},
    {EaseType::easeOutBounce, [](double x) { return OutBounce(x); }},
    {EaseType::easeInBounce, [](double x) { return 1 - OutBounce(1 - x); }},
    {EaseType::easeInOutBounce,
     [](double x) { return x < 0.5 ? (1 - OutBounce(1 - 2 * x)) / 2 : (1 + OutBounce(2 * x - 1)) / 2; }},
    {EaseType::easeInBack, [](double x) { return c3 * x * x * x - c1 * x * x; }},
    {EaseType::easeOutBack, [](double x) { return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2); }},
    {EaseType::easeInOutBack,
     [](double x) {
       // Both halves give 0.5 at x = 0.5, so the branch leaves no jump. At x = 0.25 the first half
       // is 0.25 * (1.797 - 2.595) / 2, about -0.1: the dip below the start.
       return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                      : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
     }},
    {EaseType::easeInElastic, [](double x) { return -std::pow(2, 10 * (x - 1)) * Wave(x - 1); }},
    {EaseType::easeOutElastic, [](double x) { return std::pow(2, -10 * x) * Wave(x) + 1; }},
    {EaseType::easeInOutElastic,
     [](double x) {
       // w runs from -1 to 1 and is 0 in the middle, where Wave is sin(-pi / 2) = -1. The first
       // half then gives 0.5 and the second -0.5 + 1, so they join.
       const double w = 2 * x - 1;
       return x < 0.5 ? -0.5 * std::pow(2, 10 * w) * Wave(w) : 0.5 * std::pow(2, -10 * w) * Wave(w) + 1;
     }},
};

TEST(EaseManager, EveryFamilyMatchesItsClassicEquation) {
  for (const Family& fam : kFamilies) {
    SCOPED_TRACE(ui::EaseTypeName(fam.type));
    // The points leave out 0 and 1, where the exponential equations miss the exact ends, and have
    // samples on both sides of 0.5 for the in-out families.
    for (double t : {0.1, 0.25, 0.4, 0.6, 0.75, 0.9}) {
      SCOPED_TRACE(t);
      EXPECT_NEAR(EaseManager::EasingFromType(0.0f, 1.0f, static_cast<float>(t), fam.type), fam.f(t), 2e-5);
    }
  }
}

TEST(EaseManager, StartAndEndScaleEveryFamily) {
  // The value between 2 and 6 is 2 + 4 times the unit value.
  for (const Family& fam : kFamilies) {
    SCOPED_TRACE(ui::EaseTypeName(fam.type));
    // For easeInQuad the unit value is 0.36, so 3.44 is expected. A span of 4 also multiplies the
    // rounding error by 4, hence a wider tolerance than the unit test's.
    EXPECT_NEAR(EaseManager::EasingFromType(2.0f, 6.0f, 0.6f, fam.type), 2.0 + 4.0 * fam.f(0.6), 1e-4);
  }
}

TEST(EaseManager, TheEndsTheLinearFamiliesAndTheOvershoots) {
  // By hand: 1 - 2.70158 * 0.125 + 1.70158 * 0.25 = 1.0877, so the overshoot past the end must not
  // be clamped away.
  EXPECT_NEAR(EaseManager::EasingFromType(0, 1, 0.5f, EaseType::easeOutBack), 1.0877, 1e-4);
  // The elastic ends are exact; the exponential ones are not special-cased.
  EXPECT_FLOAT_EQ(EaseManager::EasingFromType(0, 1, 0.0f, EaseType::easeOutElastic), 0.0f);
  EXPECT_FLOAT_EQ(EaseManager::EasingFromType(0, 1, 1.0f, EaseType::easeInElastic), 1.0f);
  // About 0.00098, so such a run starts slightly off its start value.
  EXPECT_NEAR(EaseManager::EasingFromType(0, 1, 0.0f, EaseType::easeInExpo), std::pow(2.0, -10.0), 1e-7);
  // linear and the values outside the types clamp to the ends.
  for (EaseType e : {EaseType::linear, EaseType::punch, EaseType::none, static_cast<EaseType>(99)}) {
    EXPECT_FLOAT_EQ(EaseManager::EasingFromType(0, 1, 1.5f, e), 1.0f);
    EXPECT_FLOAT_EQ(EaseManager::EasingFromType(0, 1, -0.5f, e), 0.0f);
  }
  EXPECT_EQ(std::string(ui::EaseTypeName(EaseType::easeInOutElastic)), "easeInOutElastic");
  EXPECT_EQ(std::string(ui::EaseTypeName(EaseType::punch)), "punch");
}

TEST(AnimationCurve, TheDefaultKeysAreTheIdentityAndTangentsShapeAPiece) {
  const engine::AnimationCurve id = engine::AnimationCurve::Identity01();
  for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(id.Evaluate(t), t, 1e-6f);
  EXPECT_FLOAT_EQ(id.Evaluate(-1.0f), 0.0f);  // the end keys hold outside
  EXPECT_FLOAT_EQ(id.Evaluate(3.0f), 1.0f);
  // Slopes 0 and 2 at the ends make the piece t squared.
  engine::AnimationCurve square({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 2.0f, 0.0f}});
  // The cubic through 0 and 1 with these slopes is (3t^2 - 2t^3) + 2(t^3 - t^2), which is t^2; at
  // 0.9 that is 0.81.
  for (float t : {0.25f, 0.5f, 0.9f}) EXPECT_NEAR(square.Evaluate(t), t * t, 1e-6f);
  EXPECT_FLOAT_EQ(engine::AnimationCurve().Evaluate(0.5f), 0.0f);
}

// A script's curve asked at a time of no number, or holding a key at such a
// time, answers from its own keys: never from what lies past them.
TEST(AnimationCurve, ATimeOfNoNumberIsAnsweredFromTheCurvesOwnKeys) {
  lua::State lua;
  ui::BindTweens(lua);
  // In Lua 0 / 0 is NaN, which compares false with every number, so a search by time alone can run
  // past the last key. The first two answers are read before the NaN key goes in.
  ASSERT_TRUE(lua.DoString(R"(
    local c = AnimationCurve()
    c:AddKey(0, 5)
    c:AddKey(1, 7)
    AT_NO_TIME = c:Evaluate(0 / 0)
    BETWEEN = c:Evaluate(0.5)
    c:AddKey(0 / 0, 9)
    PAST_THE_KEYS = c:Evaluate(2)
    NO_TIME_AGAIN = c:Evaluate(0 / 0)
  )"));
  EXPECT_EQ(lua.GetGlobal("AT_NO_TIME").AsNumber(), 5.0);  // as before the first key
  EXPECT_EQ(lua.GetGlobal("BETWEEN").AsNumber(), 6.0);
  // A NaN key has no defined place in the time order, so the test does not fix which key answers.
  // It accepts any key's value and rejects everything else, a NaN result included.
  for (const char* asked : {"PAST_THE_KEYS", "NO_TIME_AGAIN"}) {
    const double v = lua.GetGlobal(asked).AsNumber();
    EXPECT_TRUE(v == 5.0 || v == 7.0 || v == 9.0) << asked << " " << v;
  }
  lua.Close();
}

}  // namespace
