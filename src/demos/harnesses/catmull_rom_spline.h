#pragma once
// A Catmull-Rom path through control points (glm's catmullRom): the curve
// runs from the second point to the last but one, through each in list
// order, and Advance moves a point along it by a speed for a time, in world
// units along the curve. Once at its end it stays there and says so once
// (through the optional notification).
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "scenes/adventure/my_spline_vector.h"

namespace demos {

class CatmullRomSpline {
 public:
  // At least four points; fewer make a path that stands on its first point.
  explicit CatmullRomSpline(std::vector<std::shared_ptr<scenes::SplinePoint>> points,
                            std::function<void()> onEnd = nullptr);

  // Moves speed * dt along the curve and returns the new point.
  engine::Vector3 Advance(float dt, float speed);
  engine::Vector3 current() const { return current_; }
  bool ended() const { return ended_; }
  const std::vector<std::shared_ptr<scenes::SplinePoint>>& points() const { return points_; }

 private:
  engine::Vector3 At(std::size_t segment, float s) const;

  // Points of each segment's length table: a path of 100 units between two
  // control points keeps its pace to a fraction of a percent.
  static constexpr int kSamples = 512;
  std::vector<std::shared_ptr<scenes::SplinePoint>> points_;
  std::function<void()> onEnd_;
  std::vector<float> lengths_;  // per segment, kSamples + 1 cumulative lengths
  std::size_t segment_ = 0;
  float along_ = 0.0f;  // distance into the segment
  engine::Vector3 current_{0.0f};
  bool ended_ = false;
};

}  // namespace demos
