#pragma once
// The shadow and outline effects of UI texts and images: settings only (the
// drawing of a shadowed or outlined graphic is data here); code switches
// them on and off with the behaviour's enabled flag.
#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace engine {

class Shadow : public Behaviour {
 public:
  Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vector2 effectDistance{1.0f, -1.0f};
  bool useGraphicAlpha = true;
};

// A shadow drawn in four directions around the graphic.
class Outline : public Shadow {};

}  // namespace engine
