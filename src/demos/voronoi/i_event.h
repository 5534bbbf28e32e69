#pragma once
// An event of the Voronoi sweep: where it lies and the sweep position at
// which it happens (the line moves from larger to smaller y).
namespace voronoi {

class IEvent {
 public:
  virtual ~IEvent() = default;
  virtual float X() const = 0;
  virtual float Y() const = 0;
  virtual float GetDistanceToLine() const = 0;
};

}  // namespace voronoi
