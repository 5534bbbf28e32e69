#pragma once
// Moves `target` along a Catmull-Rom spline through `path` (world positions
// with isWorld, else local), at the parameter range start + (end - start)
// times the factor clamped to 0..1. The spline's control points are built
// once, by the start routine: a closed path (first point on the last) wraps,
// an open one gets a mirrored point before its start and after its end.
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/ui_tweener.h"

namespace engine {
class Transform;
}

namespace ui {

class UiTweenPath : public UiTweener {
 public:
  static constexpr const char* kTypeName = "UiTweenPath";
  engine::Ref<engine::Transform> target;
  std::vector<engine::Vector3> path;
  bool isWorld = false;
  float rangeStart = 0.0f;
  float rangeEnd = 1.0f;

  float value() const { return value_; }
  void set_value(float v);

  // The control points of a path (a copy of it, with the added ends).
  static std::vector<engine::Vector3> BuildCRSplinePath(std::vector<engine::Vector3> points);
  static engine::Vector3 CRSpline(const std::vector<engine::Vector3>& controls, float t);
  engine::Vector3 GetCRSPoint(float t) const { return CRSpline(controls_, t); }

  void Start() override;

 protected:
  void ApplyFactor(float f, bool isFinished) override;

 private:
  float value_ = 0.0f;
  std::vector<engine::Vector3> controls_;
};

}  // namespace ui
