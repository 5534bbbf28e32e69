#pragma once
// One direction of one Voronoi edge in a doubly connected edge list. Its
// end vertex is a CircleEvent: the circle event that made the vertex, or a
// bare vertex at the far end of an edge that no circle event ends. A
// half-edge starts where its twin ends; the two halves bound the faces of
// the two sites the edge separates.
namespace voronoi {

class CircleEvent;
class VectorNode;

class HalfEdge {
 public:
  HalfEdge() = default;
  explicit HalfEdge(VectorNode* face) : face_(face) {}

  // The following and preceding half-edges along the same face's boundary.
  HalfEdge* Next() const { return next_; }
  void SetNext(HalfEdge* h) { next_ = h; }
  HalfEdge* Previous() const { return previous_; }
  void SetPrevious(HalfEdge* h) { previous_ = h; }
  // The other half (setting one side leaves the other's link alone).
  HalfEdge* Twin() const { return twin_; }
  void SetTwin(HalfEdge* h) { twin_ = h; }
  // The vertex where this half-edge ends (null while that end is open).
  CircleEvent* GetTarget() const { return target_; }
  void SetTarget(CircleEvent* v) { target_ = v; }
  VectorNode* GetFace() const { return face_; }
  void SetFace(VectorNode* f) { face_ = f; }

 private:
  HalfEdge* next_ = nullptr;
  HalfEdge* previous_ = nullptr;
  HalfEdge* twin_ = nullptr;
  CircleEvent* target_ = nullptr;
  VectorNode* face_ = nullptr;
};

}  // namespace voronoi
