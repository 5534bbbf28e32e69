#pragma once
// The speech bubble of a scene character. Every 3D bubble hangs under one
// shared world-space canvas object; whether that canvas shows is decided
// class-wide, so that the UI root can hide or show every bubble at once.
#include "engine/component.h"
#include "engine/gameobject.h"

namespace ui {

class BubbleInfo : public engine::Behaviour {
 public:
  // Records whether the shared bubble canvas shows and, when it exists,
  // sets its active state to match.
  static void SetUICanvas3DObjShow(bool show);
  static bool UICanvas3DObjShow();

  // The shared world-space canvas object of the bubbles (null: none yet).
  // Registering it applies the recorded visibility.
  static void SetUICanvas3DObj(engine::GameObject* canvasObj);
  static engine::GameObject* UICanvas3DObj();

  // Forgets the canvas object and shows bubbles again (tests).
  static void ResetForTests();
};

}  // namespace ui
