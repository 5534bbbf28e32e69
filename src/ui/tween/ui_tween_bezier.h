#pragma once
// Moves an object along a quadratic (three points) or cubic (four points)
// Bezier curve of its own: the tween runs the curve parameter 0..1 (clamped,
// so overshooting easings stop at the ends) and puts each point on the
// anchored position of its UI rectangle (isUIRT), the world position of
// `target` (isWorld) or its local position.
//
// In the UI mode SetPath takes screen pixels and divides them by the UI
// root's screen width scale; points given before the root has its scale
// wait, raw, until it does (and are divided then).
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/ui_tweener.h"

namespace engine {
class RectTransform;
class Transform;
}  // namespace engine

namespace ui {

class UiTweenBezier : public UiTweener {
 public:
  static constexpr const char* kTypeName = "UiTweenBezier";
  engine::Ref<engine::Transform> target;
  bool isWorld = false;
  bool isUIRT = false;

  static UiTweenBezier* Begin(engine::GameObject* go, bool isUIRT, float duration, float delay);

  // Four points give the cubic curve, three (or more) the quadratic of the
  // first three; fewer are refused (logged, the path kept).
  const std::vector<engine::Vector3>& path() const { return path_; }
  void set_path(std::vector<engine::Vector3> points);
  void SetPath(const engine::Vector3& p0, const engine::Vector3& p1, const engine::Vector3& p2);
  void SetPath(const engine::Vector3& p0, const engine::Vector3& p1, const engine::Vector3& p2,
               const engine::Vector3& p3);
  // Whether UI points are still waiting for the screen scale.
  bool pathAwaitsScale() const { return awaitingScale_; }

  // The point of the path at t (not clamped); the zero vector without a path.
  engine::Vector3 GetBezierPoint(float t);
  static engine::Vector3 GetBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                        const engine::Vector3& p2);
  static engine::Vector3 GetBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                        const engine::Vector3& p2, const engine::Vector3& p3);

  float value() const { return value_; }
  void set_value(float p);
  engine::RectTransform* cachedRectTransform();

  void Start() override;

 protected:
  void ApplyFactor(float factor, bool isFinished) override;

 private:
  void SetUiPath(std::vector<engine::Vector3> points);
  // Divides waiting UI points once the scale is known; false while it is not.
  bool ResolveScale();
  std::vector<engine::Vector3> path_;
  float pathFrom_ = 0.0f;
  float pathTo_ = 1.0f;
  float value_ = 0.0f;
  bool awaitingScale_ = false;
  engine::Ref<engine::RectTransform> rect_;
};

}  // namespace ui
