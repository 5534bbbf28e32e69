#pragma once
// On a canvas (or above one): every frame, matches the canvas scaler to the
// screen's width when the screen is narrower than the reference aspect and
// to its height otherwise, so the whole reference area stays on the screen.
// A scale of 0 counts as 1 and is logged on every frame it happens. No state.
#include "engine/objects/component.h"

namespace ui {

class UpdateMatchWidthOrHeight : public engine::Behaviour {
 public:
  void ApplyMatch();
  void Update() override { ApplyMatch(); }
};

}  // namespace ui
