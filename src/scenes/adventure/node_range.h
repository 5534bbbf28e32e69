#pragma once
// A trigger volume that the map scripts shape on a node (an event point, an
// area marker): a sphere for a Circle range, a box for a Box range, as a
// trigger collider on the node's own object. The component does no
// per-frame work; each script call builds, resizes, replaces or removes
// the collider at once, and the characters walking through it raise the
// engine's trigger reports.
//
// The sizes are world sizes: the node's accumulated scale is taken out of
// the collider's own size on every axis, so a scaled or unevenly scaled
// node still gets a sphere of diameter m_RangeLength and a box of
// (m_RangeLengthY, m_RangeLengthZ, m_RangeLength) along its local axes. An
// axis scaled to 0 (a flat node) is left uncompensated.
#include <cstdint>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class Collider;
}

namespace scenes {

enum class eNodeRangeType : std::int32_t { Circle = 0, Box = 1 };

class NodeRange : public engine::Behaviour {
 public:
  // Script-visible settings; nothing in the client reads them.
  engine::Color m_Color{0.0f, 1.0f, 1.0f, 1.0f};
  float m_fForwardAngle = 0.0f;

  // Destroys the managed collider, then refreshes (taking over a further
  // collider of the node, or building a new one).
  void ReCreateCollider();
  // Destroys the managed collider at once (so that a new one can follow in
  // the same call); nothing without one.
  void RemoveCollider();
  float GetRangeLength() const { return m_RangeLength; }
  // A first length above 0 refreshes; anything else (0, negative, NaN) removes.
  void SetRangeLength(float length, float lengthY, float lengthZ);
  void SetForwardAngle(float angle) { m_fForwardAngle = angle; }
  // Refreshes when the type changes; values outside the enumeration are
  // kept and take the box rules.
  void SetRangeType(std::int32_t type);

  // ---- inspection and scene data -------------------------------------------
  engine::Collider* collider() const { return m_Collider.get(); }
  std::int32_t rangeType() const { return static_cast<std::int32_t>(m_RangeType); }
  float rangeLengthY() const { return m_RangeLengthY; }
  float rangeLengthZ() const { return m_RangeLengthZ; }
  // Settings saved with a scene (no refresh: a node built from scene data
  // has a range collider only when it carries one).
  void LoadSaved(float length, float lengthY, float lengthZ, std::int32_t type);

 private:
  void RefreshCollider();
  void SizeSphere();
  void SizeBox();

  float m_RangeLength = 10.0f;
  float m_RangeLengthY = 10.0f;
  float m_RangeLengthZ = 10.0f;
  eNodeRangeType m_RangeType = eNodeRangeType::Circle;
  engine::Ref<engine::Collider> m_Collider;
};

}  // namespace scenes
