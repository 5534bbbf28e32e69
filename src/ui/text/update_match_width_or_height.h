#pragma once
// On a canvas (or above one): every frame, matches the canvas scaler to the
// screen's width when the screen is narrower than the reference aspect and
// to its height otherwise, so the whole reference area stays on the screen.
// A screen side of 0 counts as a scale of 1, reported once until it changes.
#include "engine/objects/component.h"

namespace ui {

class UpdateMatchWidthOrHeight : public engine::Behaviour {
 public:
  void ApplyMatch();
  void Update() override { ApplyMatch(); }

 private:
  bool reportedWidth_ = false;
  bool reportedHeight_ = false;
};

}  // namespace ui
