#pragma once
// A timer that animates one named shader property of the own material
// instance of a scene object's renderer: the start value at the first step,
// then the value interpolated linearly toward the end value by the step time
// accumulated so far against its own interpolation time. Either a float or
// a four-float (vector) property.
#include <string>

#include "core/timers/timer.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"

namespace core {

class MaterialTimer : public Timer {
 public:
  MaterialTimer(float triggerTime, float holdTime, float lerpTime, engine::GameObject* target,
                std::string propertyName, float fromValue, float toValue);
  MaterialTimer(float triggerTime, float holdTime, float lerpTime, engine::GameObject* target,
                std::string propertyName, const engine::Vector4& fromVector, const engine::Vector4& toVector);

 protected:
  void OnInit() override;
  void OnUpdate(float stepTime) override;

 private:
  // The interpolation fraction: a zero interpolation time means the end
  // value at once (never 0/0), a negative one holds the start value.
  float Fraction() const;
  void Write(float value);
  void Write(const engine::Vector4& value);

  float lerpTime_ = 0.0f;
  float lerpElapsed_ = 0.0f;
  engine::Ref<engine::GameObject> target_;
  std::string propertyName_;
  float fromValue_ = 0.0f;
  float toValue_ = 0.0f;
  engine::Vector4 fromVector_{0.0f};
  engine::Vector4 toVector_{0.0f};
  bool isFloat_ = true;
};

}  // namespace core
