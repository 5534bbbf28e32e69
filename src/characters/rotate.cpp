/*
 * Start takes the initial angles; Update advances only the yaw and writes x and z back unchanged.
 */
#include "characters/rotate.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace characters {

void Rotate::Start() {
  currentEuler_ = transform()->eulerAngles();
  yaw_ = currentEuler_.y;
}

void Rotate::Update() {
  yaw_ += static_cast<double>(kDegreesPerSecond) * static_cast<double>(engine::Time::deltaTime());
  currentEuler_.y = static_cast<float>(yaw_);
  // A yaw of 725 is written as 5, while currentEuler_.y stays 725.
  transform()->SetEulerAngles(
      engine::Vector3(currentEuler_.x, static_cast<float>(std::fmod(yaw_, 360.0)), currentEuler_.z));
}

}  // namespace characters
