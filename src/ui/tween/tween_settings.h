#pragma once
// The tween family's global settings: the default easing of new tweens and
// the switch that drops tweens whose target has been destroyed.
namespace ui {

enum class Ease { Linear = 0, InQuad, OutQuad, InOutQuad, OutBack };

struct TweenSettings {
  static inline Ease defaultEaseType = Ease::OutQuad;
  static inline bool useSafeMode = false;  // drop tweens of destroyed targets
  // What the game manager asks for when it prepares the game.
  static void ApplyGameDefaults() {
    defaultEaseType = Ease::Linear;
    useSafeMode = true;
  }
};

}  // namespace ui
