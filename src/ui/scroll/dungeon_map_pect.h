#pragma once
// One number a map object carries for the scripts (its area value); the
// client gives it no meaning and never changes it. -1 unless the template sets it.
#include "engine/objects/component.h"

namespace ui {

class DungeonMapPect : public engine::Behaviour {
 public:
  float AreaPect() const { return m_AreaPect; }
  float m_AreaPect = -1.0f;
};

}  // namespace ui
