#pragma once
// Curve points for the developer test scripts that build curves through
// lists of points: the curve package asks each point for its position only.
#include "engine/math/math.h"

namespace scenes {

// The curve package's point: one operation, the point's position.
class SplinePoint {
 public:
  virtual ~SplinePoint() = default;
  virtual engine::Vector3 Position() const = 0;
};

// A fixed point: the position given when it was made, never changed.
class MySplineVector : public SplinePoint {
 public:
  explicit MySplineVector(const engine::Vector3& position) : m_Position(position) {}
  engine::Vector3 Position() const override { return m_Position; }

 private:
  engine::Vector3 m_Position;
};

}  // namespace scenes
