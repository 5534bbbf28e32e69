#pragma once
// One input point of a Voronoi diagram (a site), standing also for the face
// around it: its half-edge is where a walk along the face's boundary starts.
// Sites belong to the caller; the generator reads their positions at every
// build and sets their half-edges. The plane's y axis points up.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace voronoi {

class HalfEdge;

class VectorNode {
 public:
  VectorNode() = default;
  VectorNode(float x, float y) : point_(x, y) {}
  explicit VectorNode(const glm::vec2& position) : point_(position) {}

  float x() const { return point_.x; }
  float y() const { return point_.y; }
  const glm::vec2& point() const { return point_; }
  // (x, y, 0); writing takes x and y and drops z.
  glm::vec3 position() const { return {point_.x, point_.y, 0.0f}; }
  void set_position(const glm::vec3& p) { point_ = {p.x, p.y}; }
  // One half-edge of this site's face, or null (a lone site, or none yet).
  HalfEdge* halfEdge() const { return halfEdge_; }
  void set_halfEdge(HalfEdge* h) { halfEdge_ = h; }

 private:
  glm::vec2 point_{0.0f};
  HalfEdge* halfEdge_ = nullptr;
};

}  // namespace voronoi
