/*
 * Computes eased values between a start and an end, with closed-form equations chosen by easing
 * type, and looks up the types' script names in a table. Two helpers hold the bounce and elastic
 * shapes, which the in, out and in-out forms reuse by flipping or halving them. Progress is mostly
 * used as it comes, so several equations rely on it lying in 0..1. Nothing is stored between
 * calls, so their order does not matter.
 */
#include "ui/tween/ease_manager.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = 2.5949094f;  // 1.70158 * 1.525
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticShift = 0.075f;  // period / 4

// Indexed by the enum's number, so the order must follow EaseType: spring is 23 and sits at index
// 23. A list shorter than kEaseTypeCount would still compile and leave null pointers at its end.
const char* const kNames[kEaseTypeCount] = {
    "none",          "easeInQuad",     "easeOutQuad",      "easeInOutQuad",  "easeInCubic",   "easeOutCubic",
    "easeInOutCubic", "easeInQuart",   "easeOutQuart",     "easeInOutQuart", "easeInQuint",   "easeOutQuint",
    "easeInOutQuint", "easeInSine",    "easeOutSine",      "easeInOutSine",  "easeInExpo",    "easeOutExpo",
    "easeInOutExpo",  "easeInCirc",    "easeOutCirc",      "easeInOutCirc",  "linear",        "spring",
    "easeInBounce",   "easeOutBounce", "easeInOutBounce",  "easeInBack",     "easeOutBack",   "easeInOutBack",
    "easeInElastic",  "easeOutElastic", "easeInOutElastic", "punch"};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The out-bounce of a span d at t, without its start.
float Bounce(float d, float t) {
  // Four parabolas of equal steepness, 7.5625 being 2.75 squared. Each later one is lifted so that
  // it meets its neighbour at d: at t = 1/2.75 the first gives 1 * d, and the second, with w =
  // -0.5/2.75, gives 0.25 + 0.75 = 1.
  if (t < 1.0f / 2.75f) return d * (7.5625f * t * t);
  if (t < 2.0f / 2.75f) {
    const float w = t - 1.5f / 2.75f;
    return d * (7.5625f * w * w + 0.75f);
  }
  if (static_cast<double>(t) < 2.5 / 2.75) {
    const float w = t - 2.25f / 2.75f;
    return d * (7.5625f * w * w + 0.9375f);
  }
  const float w = t - 2.625f / 2.75f;
  return d * (7.5625f * w * w + 0.984375f);
}

// The shift makes the wave -1 at w = 0, as sin(-0.075 * 2 pi / 0.3) = sin(-pi/2). The elastic
// cases need that value to meet their ends where the power of two is 1.
float ElasticWave(float w) { return std::sin((w - kElasticShift) * (2.0f * kPi) / kElasticPeriod); }

}  // namespace

// A value outside the table, such as -1 or 34, gives an empty string and not null.
const char* EaseTypeName(EaseType type) {
  const int i = static_cast<int>(type);
  return (i >= 0 && i < kEaseTypeCount) ? kNames[i] : "";
}

// The cases scale a shape by d and add start, so a falling range (10 to 4, d = -6) needs no
// special handling. The in-out types work on u, which passes 1 halfway through the run.
float EaseManager::EasingFromType(float start, float end, float value, EaseType type) {
  const float d = end - start;
  const float t = value;
  const float u = 2.0f * t;
  switch (type) {
    case EaseType::easeInQuad:
      return d * t * t + start;
    case EaseType::easeOutQuad:
      return -d * t * (t - 2.0f) + start;
    case EaseType::easeInOutQuad: {
      if (u < 1.0f) return d / 2.0f * u * u + start;
      // Counts from the middle: w = 0 gives -d/2 * -1 = d/2, where the first half stopped, and w =
      // 1 gives -d/2 * -2 = d.
      const float w = u - 1.0f;
      return -d / 2.0f * (w * (w - 2.0f) - 1.0f) + start;
    }
    case EaseType::easeInCubic:
      return d * t * t * t + start;
    case EaseType::easeOutCubic: {
      const float w = t - 1.0f;
      return d * (w * w * w + 1.0f) + start;
    }
    case EaseType::easeInOutCubic: {
      if (u < 1.0f) return d / 2.0f * u * u * u + start;
      // Here w runs from -1 up to 0. The bracket goes from -1 + 2 = 1 to 2, so the value goes from
      // d/2 to d.
      const float w = u - 2.0f;
      return d / 2.0f * (w * w * w + 2.0f) + start;
    }
    case EaseType::easeInQuart:
      return d * t * t * t * t + start;
    case EaseType::easeOutQuart: {
      const float w = t - 1.0f;
      // An even power loses the sign of w, so the shape is turned over by -d: w = -1 gives 0 and w
      // = 0 gives d.
      return -d * (w * w * w * w - 1.0f) + start;
    }
    case EaseType::easeInOutQuart: {
      if (u < 1.0f) return d / 2.0f * u * u * u * u + start;
      const float w = u - 2.0f;
      return -d / 2.0f * (w * w * w * w - 2.0f) + start;
    }
    case EaseType::easeInQuint:
      return d * t * t * t * t * t + start;
    case EaseType::easeOutQuint: {
      const float w = t - 1.0f;
      return d * (w * w * w * w * w + 1.0f) + start;
    }
    case EaseType::easeInOutQuint: {
      if (u < 1.0f) return d / 2.0f * u * u * u * u * u + start;
      const float w = u - 2.0f;
      return d / 2.0f * (w * w * w * w * w + 2.0f) + start;
    }
    case EaseType::easeInSine:
      return -d * std::cos(t * (kPi / 2.0f)) + d + start;
    case EaseType::easeOutSine:
      return d * std::sin(t * (kPi / 2.0f)) + start;
    case EaseType::easeInOutSine:
      return -d / 2.0f * (std::cos(kPi * t) - 1.0f) + start;
    case EaseType::easeInExpo:
      // The power is never zero: at t = 0 it is 1/1024, so the curve starts that share of d past
      // start and reaches the full d at t = 1. The out form mirrors this at its end.
      return d * std::pow(2.0f, 10.0f * (t - 1.0f)) + start;
    case EaseType::easeOutExpo:
      return d * (1.0f - std::pow(2.0f, -10.0f * t)) + start;
    case EaseType::easeInOutExpo: {
      if (u < 1.0f) return d / 2.0f * std::pow(2.0f, 10.0f * (u - 1.0f)) + start;
      const float w = u - 1.0f;
      return d / 2.0f * (2.0f - std::pow(2.0f, -10.0f * w)) + start;
    }
    case EaseType::easeInCirc:
      // The root is real only for t within -1..1; beyond that the result is not a number.
      return -d * (std::sqrt(1.0f - t * t) - 1.0f) + start;
    case EaseType::easeOutCirc: {
      const float w = t - 1.0f;
      return d * std::sqrt(1.0f - w * w) + start;
    }
    case EaseType::easeInOutCirc: {
      if (u < 1.0f) return -d / 2.0f * (std::sqrt(1.0f - u * u) - 1.0f) + start;
      const float w = u - 2.0f;
      return d / 2.0f * (std::sqrt(1.0f - w * w) + 1.0f) + start;
    }
    case EaseType::spring: {
      // The clamp is needed by the power below: a negative base with the exponent 2.2 gives no
      // number. At c = 1 the sine term vanishes and the result is start + d.
      const float c = Clamp01(t);
      const float s = std::sin(c * kPi * (0.2f + 2.5f * c * c * c)) * std::pow(1.0f - c, 2.2f) + c;
      return start + d * s * (1.0f + 1.2f * (1.0f - c));
    }
    case EaseType::easeInBounce:
      // The out-bounce played backwards: t = 0 takes Bounce(d, 1) = d away from d and leaves
      // start.
      return d - Bounce(d, 1.0f - t) + start;
    case EaseType::easeOutBounce:
      return Bounce(d, t) + start;
    case EaseType::easeInOutBounce:
      // Two bounces of half height, joined at d/2: at t = 0.5 Bounce(d, 0) is 0 in either branch.
      if (t < 0.5f) return (d - Bounce(d, 1.0f - 2.0f * t)) * 0.5f + start;
      return Bounce(d, 2.0f * t - 1.0f) * 0.5f + d * 0.5f + start;
    case EaseType::easeInBack:
      // The bracket is negative until t = 1.70158 / 2.70158, about 0.63, so the value first backs
      // away from start, by about a tenth of d near t = 0.42.
      return d * t * t * ((kBack + 1.0f) * t - kBack) + start;
    case EaseType::easeOutBack: {
      const float w = t - 1.0f;
      return d * (w * w * ((kBack + 1.0f) * w + kBack) + 1.0f) + start;
    }
    case EaseType::easeInOutBack: {
      if (u < 1.0f) return d / 2.0f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut)) + start;
      const float w = u - 2.0f;
      return d / 2.0f * (w * w * ((kBackInOut + 1.0f) * w + kBackInOut) + 2.0f) + start;
    }
    case EaseType::easeInElastic: {
      // Without this exact return the wave would leave about 0.0005 d at t = 0, from 2^-10 times
      // 0.5. The other end would come out right by itself, as w = 0 there.
      if (t == 0.0f) return start;
      if (t == 1.0f) return start + d;
      const float w = t - 1.0f;
      return -(d * std::pow(2.0f, 10.0f * w) * ElasticWave(w)) + start;
    }
    case EaseType::easeOutElastic: {
      if (t == 0.0f) return start;
      if (t == 1.0f) return start + d;
      return d * std::pow(2.0f, -10.0f * t) * ElasticWave(t) + d + start;
    }
    case EaseType::easeInOutElastic: {
      if (t == 0.0f) return start;
      if (u == 2.0f) return start + d;
      const float w = u - 1.0f;
      // The branches meet at u = 1: w = 0 makes the wave -1, giving 0.5 d here and -0.5 d + d
      // below.
      if (u < 1.0f) return -0.5f * (d * std::pow(2.0f, 10.0f * w) * ElasticWave(w)) + start;
      return d * std::pow(2.0f, -10.0f * w) * ElasticWave(w) * 0.5f + d + start;
    }
    default:  // linear, punch, none and anything else
      // Clamped, so a value of 1.3 stays at the end, where easeInQuad would go on to 1.69 d.
      return start + d * Clamp01(t);
  }
}

}  // namespace ui
