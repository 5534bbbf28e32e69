#pragma once
// An event of the Voronoi sweep: where it lies and the sweep position at
// which it happens (the line moves from larger to smaller y).
namespace voronoi {

class IEvent {
 public:
  virtual ~IEvent() = default;
  // In double precision: a vertex far out (the circle of nearly collinear
  // sites) and the sweep position of its event are beyond what a float
  // keeps apart.
  virtual double X() const = 0;
  virtual double Y() const = 0;
  virtual double GetDistanceToLine() const = 0;
};

}  // namespace voronoi
