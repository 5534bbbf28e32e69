#pragma once
// The key under which an event waits in the sweep's queue: its x and the
// sweep position at which it happens. FloatComparer orders keys as the
// sweep meets them: larger sweep position first, then smaller x.
#include "voronoi/i_event.h"

namespace voronoi {

struct FloatPair {
  double x = 0.0;
  double y = 0.0;
  FloatPair() = default;
  FloatPair(double px, double py) : x(px), y(py) {}
  explicit FloatPair(const IEvent& e) : x(e.X()), y(e.GetDistanceToLine()) {}
};

class FloatComparer {
 public:
  // Negative when a comes first, 0 for equal keys. Exact; a value that is
  // not a number compares below every number and equal to itself.
  static int Compare(const FloatPair& a, const FloatPair& b) {
    if (const int c = Order(b.y, a.y); c != 0) return c;
    return Order(a.x, b.x);
  }

 private:
  static int Order(double u, double v) {
    const bool nu = u != u, nv = v != v;
    if (nu || nv) return nu == nv ? 0 : (nu ? -1 : 1);
    return u < v ? -1 : (u > v ? 1 : 0);
  }
};

}  // namespace voronoi
