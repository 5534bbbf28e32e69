#pragma once
// A Bezier curve: an ordered list of points, each a component on a scene
// object of its own (normally a child of the curve's object), joined by
// linear, quadratic or cubic segments chosen by which of the two facing
// handles are set; a closed curve adds a segment from the last point back to
// the first. GetPointAt spreads the parameter 0..1 over the segments in
// proportion to their approximate lengths; the total length is cached behind
// a stale flag that the curve and its points raise when its shape changes.
#include <memory>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace ui {

class BezierCurve;

class BezierPoint : public engine::Behaviour {
 public:
  enum class HandleStyle { Connected = 0, Broken = 1, None = 2 };

  HandleStyle handleStyle = HandleStyle::Connected;

  BezierCurve* curve() const { return curve_.get(); }
  // Leaves the curve it belonged to and joins (appends itself to) the new one.
  void set_curve(BezierCurve* c);

  engine::Vector3 position() const;
  void set_position(const engine::Vector3& p);
  engine::Vector3 localPosition() const;
  void set_localPosition(const engine::Vector3& p);
  const engine::Vector3& direction() const { return direction_; }
  void set_direction(const engine::Vector3& d);
  // Handles are offsets in the point's own space; setting one of a Connected
  // point sets the other to its negation, of a None point makes it Broken.
  const engine::Vector3& handle1() const { return handle1_; }
  void set_handle1(const engine::Vector3& h);
  const engine::Vector3& handle2() const { return handle2_; }
  void set_handle2(const engine::Vector3& h);
  engine::Vector3 globalHandle1() const;
  void set_globalHandle1(const engine::Vector3& w);
  engine::Vector3 globalHandle2() const;
  void set_globalHandle2(const engine::Vector3& w);

  // The movement check: a point that moved marks its curve stale.
  void Update() override;
  void OnDestroy() override;

 private:
  void MarkCurve();
  engine::Ref<BezierCurve> curve_;
  engine::Vector3 direction_{0.0f};
  engine::Vector3 handle1_{0.0f};
  engine::Vector3 handle2_{0.0f};
  engine::Vector3 lastPosition_{0.0f};
};

class BezierCurve : public engine::Behaviour {
 public:
  // Straight pieces a segment is measured in (at most 1000 are used).
  int resolution = 30;
  engine::Color drawColor{1.0f, 1.0f, 1.0f, 1.0f};

  int pointCount() const { return static_cast<int>(points_.size()); }
  // None for an index out of range.
  BezierPoint* operator[](int index) const;
  BezierPoint* lastPt() const;
  bool TryGetPointByIndex(int index, BezierPoint*& out) const;
  const std::vector<engine::Ref<BezierPoint>>& GetPoints() const { return points_; }
  int GetPointIndex(const BezierPoint* p) const;

  bool close() const { return close_; }
  void set_close(bool c);
  bool dirty() const { return dirty_; }
  void SetDirty() { dirty_ = true; }
  float length();

  // The world position at parameter t; direction gets the interpolated
  // orientation. Ends for t outside 0..1 (the first point for t at or below
  // 0, the last for t at or above 1 on an open curve, the first again on a
  // closed one, where its way back ends); no point gives zero. Points whose
  // objects were destroyed are passed over, here and in length().
  engine::Vector3 GetPointAt(float t, engine::Vector3& direction);

  void AddPoint(BezierPoint* p);
  void RemovePoint(BezierPoint* p);
  // A new point "Point_NN" under the curve's object, appended at the end.
  BezierPoint* AddPointAt(const engine::Vector3& position, bool isLocal);
  // Destroys every point's object and empties the list.
  void ClearPoint();
  void ModifyPoint(int index, const engine::Vector3& position, const engine::Vector3& handle1,
                   const engine::Vector3& handle2, bool isLocal);

  // One segment from p1 to p2 at t, and its approximate length.
  static engine::Vector3 GetPoint(const BezierPoint* p1, const BezierPoint* p2, float t, engine::Vector3& direction);
  static float ApproximateLength(const BezierPoint* p1, const BezierPoint* p2, int resolution);
  static engine::Vector3 GetLinearPoint(const engine::Vector3& a, const engine::Vector3& b, float t);
  static engine::Vector3 GetQuadraticCurvePoint(const engine::Vector3& a, const engine::Vector3& b,
                                                const engine::Vector3& c, float t);
  static engine::Vector3 GetCubicCurvePoint(const engine::Vector3& a, const engine::Vector3& b,
                                            const engine::Vector3& c, const engine::Vector3& d, float t);
  static engine::Vector3 GetCatmullRomCurvePoint(const engine::Vector3& a, const engine::Vector3& b,
                                                 const engine::Vector3& c, const engine::Vector3& d, float t);
  // The Bezier curve over the whole array (of any length; empty gives zero).
  static engine::Vector3 GetPoint(float t, const std::vector<engine::Vector3>& controls);

 private:
  friend class BezierPoint;
  // One segment's ends and the handles it uses, in world space.
  struct Segment {
    engine::Vector3 a{0.0f}, b{0.0f}, c{0.0f}, d{0.0f};
    bool outgoing = false, incoming = false;
    engine::Vector3 At(float t) const;
  };
  // Both points must live.
  static Segment SegmentOf(const BezierPoint* p1, const BezierPoint* p2);
  // The first living point at or after `from`, the last living one; -1 for none.
  int NextLive(int from) const;
  int LastLive() const;
  std::vector<engine::Ref<BezierPoint>> points_;
  bool close_ = false;
  bool dirty_ = true;
  float length_ = 0.0f;
};

}  // namespace ui
