#include "characters/rotate.h"

#include "engine/time.h"
#include "engine/transform.h"

namespace characters {

void Rotate::Start() { currentEuler_ = transform()->eulerAngles(); }

void Rotate::Update() {
  currentEuler_.y += kDegreesPerSecond * engine::Time::deltaTime();
  transform()->SetEulerAngles(currentEuler_);
}

}  // namespace characters
