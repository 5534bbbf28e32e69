#pragma once
// The easing types of the UI tweens and the classic easing equations that
// turn a tween's factor into the eased one. `none` selects the tween's own
// curve; `punch` and unknown values ease linearly.
namespace ui {

enum class EaseType : int {
  none = 0,
  easeInQuad = 1,
  easeOutQuad = 2,
  easeInOutQuad = 3,
  easeInCubic = 4,
  easeOutCubic = 5,
  easeInOutCubic = 6,
  easeInQuart = 7,
  easeOutQuart = 8,
  easeInOutQuart = 9,
  easeInQuint = 10,
  easeOutQuint = 11,
  easeInOutQuint = 12,
  easeInSine = 13,
  easeOutSine = 14,
  easeInOutSine = 15,
  easeInExpo = 16,
  easeOutExpo = 17,
  easeInOutExpo = 18,
  easeInCirc = 19,
  easeOutCirc = 20,
  easeInOutCirc = 21,
  linear = 22,
  spring = 23,
  easeInBounce = 24,
  easeOutBounce = 25,
  easeInOutBounce = 26,
  easeInBack = 27,
  easeOutBack = 28,
  easeInOutBack = 29,
  easeInElastic = 30,
  easeOutElastic = 31,
  easeInOutElastic = 32,
  punch = 33,
};

inline constexpr int kEaseTypeCount = 34;
// The script names of the easing types, by value.
const char* EaseTypeName(EaseType type);

class EaseManager {
 public:
  // The value between start and end at `value` (0..1, not clamped except
  // where an equation says so), in single precision.
  static float EasingFromType(float start, float end, float value, EaseType type);
};

}  // namespace ui
