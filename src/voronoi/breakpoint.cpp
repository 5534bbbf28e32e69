#include "voronoi/breakpoint.h"

#include <cmath>

namespace voronoi {

bool Breakpoint::CalculateBreakpoint(double sweep) {
  const double l = sweep;
  const double px = p_.x, py = p_.y, qx = q_.x, qy = q_.y;
  const double dp = py - l, dq = qy - l;
  // A site's parabola at x: (x - s.x)^2 / (2 d) + (s.y + l) / 2, with d its height above the line.
  const auto parabola = [l](double sx, double sy, double d, double x) { return (x - sx) * (x - sx) / (2.0 * d) + (sy + l) * 0.5; };
  if (dp == 0.0 && dq == 0.0) {
    x_ = (px + qx) * 0.5;
    return true;
  }
  if (dp == 0.0 || dq == 0.0) {
    const double x = dp == 0.0 ? px : qx;
    x_ = x;
    y_ = dp == 0.0 ? parabola(qx, qy, dq, x) : parabola(px, py, dp, x);
    return true;
  }
  // With u = x - p.x and w = q.x - p.x the two parabolas meet where
  //   (dq - dp) u^2 + 2 dp w u - dp w^2 + dp dq (dp - dq) = 0,
  // whose discriminant is 4 dp dq |p - q|^2. The root taken has p's arc on
  // the left: the larger root of (p's parabola - q's parabola).
  const double w = qx - px;
  double u;
  if (dp == dq) {
    u = w * 0.5;
  } else {
    const double a = dq - dp, b = 2.0 * dp * w, c = -dp * w * w + dp * dq * (dp - dq);
    const double disc = 4.0 * dp * dq * (w * w + (py - qy) * (py - qy));
    if (!(disc >= 0.0)) return false;  // a site below the line: the arcs do not meet
    const double root = std::sqrt(disc);
    u = b <= 0.0 ? (root - b) / (2.0 * a) : (2.0 * c) / (-b - root);
  }
  const double x = px + u;
  const double y = dp >= dq ? parabola(px, py, dp, x) : parabola(qx, qy, dq, x);
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  x_ = x;
  y_ = y;
  return true;
}

}  // namespace voronoi
