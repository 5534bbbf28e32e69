#include "scenes/adventure/node_range.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"

namespace scenes {

namespace {
// The divisor that takes one axis of the world scale out of a size: the
// scale's magnitude, or 1 where it is 0 or not finite (a flat or broken
// node keeps the size as given rather than dividing by zero).
float Divisor(float scale) {
  const float s = std::abs(scale);
  return (s > 0.0f && std::isfinite(s)) ? s : 1.0f;
}
}  // namespace

void NodeRange::RemoveCollider() {
  engine::Collider* c = m_Collider.get();
  if (!c) return;
  engine::Object::DestroyImmediate(c);
  m_Collider.reset();
}

void NodeRange::ReCreateCollider() {
  RemoveCollider();
  RefreshCollider();
}

void NodeRange::SetRangeLength(float length, float lengthY, float lengthZ) {
  m_RangeLength = length;
  m_RangeLengthY = lengthY;
  m_RangeLengthZ = lengthZ;
  // NaN fails the test as well: it counts as not above 0.
  if (length > 0.0f)
    RefreshCollider();
  else
    RemoveCollider();
}

void NodeRange::SetRangeType(std::int32_t type) {
  if (type == static_cast<std::int32_t>(m_RangeType)) return;
  m_RangeType = static_cast<eNodeRangeType>(type);
  RefreshCollider();
}

void NodeRange::LoadSaved(float length, float lengthY, float lengthZ, std::int32_t type) {
  m_RangeLength = length;
  m_RangeLengthY = lengthY;
  m_RangeLengthZ = lengthZ;
  m_RangeType = static_cast<eNodeRangeType>(type);
}

void NodeRange::RefreshCollider() {
  engine::GameObject* go = gameObject();
  if (!m_Collider) m_Collider = go->GetComponent<engine::Collider>();
  const bool circle = m_RangeType == eNodeRangeType::Circle && m_RangeLength > 0.0f;
  const bool box = !circle && m_RangeLengthY > 0.0f;
  // Exact kinds: any other collider (a capsule from the scene) is replaced.
  if (circle) {
    if (!dynamic_cast<engine::SphereCollider*>(m_Collider.get())) {
      RemoveCollider();
      m_Collider = go->AddComponent<engine::SphereCollider>();
    }
    SizeSphere();
  } else if (box) {
    if (!dynamic_cast<engine::BoxCollider*>(m_Collider.get())) {
      RemoveCollider();
      m_Collider = go->AddComponent<engine::BoxCollider>();
    }
    SizeBox();
  }
  if (engine::Collider* c = m_Collider.get()) c->set_isTrigger(true);
}

void NodeRange::SizeSphere() {
  auto* sphere = static_cast<engine::SphereCollider*>(m_Collider.get());
  // The engine scales a sphere by the largest axis of the world scale.
  const engine::Vector3 s = transform()->lossyScale();
  const float largest = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
  sphere->set_radius(m_RangeLength * 0.5f / Divisor(largest));
}

void NodeRange::SizeBox() {
  auto* box = static_cast<engine::BoxCollider*>(m_Collider.get());
  const engine::Vector3 s = transform()->lossyScale();
  box->set_size(engine::Vector3(m_RangeLengthY / Divisor(s.x), m_RangeLengthZ / Divisor(s.y),
                                m_RangeLength / Divisor(s.z)));
}

}  // namespace scenes
