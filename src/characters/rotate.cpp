#include "characters/rotate.h"

#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace characters {

void Rotate::Start() { currentEuler_ = transform()->eulerAngles(); }

void Rotate::Update() {
  currentEuler_.y += kDegreesPerSecond * engine::Time::deltaTime();
  transform()->SetEulerAngles(currentEuler_);
}

}  // namespace characters
