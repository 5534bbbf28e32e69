#include "scenes/adventure/node_range.h"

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

// Only the x of the world scale (over all parents) is taken out: under a
// uniform scale the world sizes are the lengths given, under an uneven one
// they are right along x only. A scale of 0 or one that is no number on x
// divides nothing, and a mirrored x divides by its size.
void NodeRange::SizeSphere() {
  auto* sphere = static_cast<engine::SphereCollider*>(m_Collider.get());
  sphere->set_radius(m_RangeLength * 0.5f);
  const float x = Divisor(transform()->lossyScale().x);
  sphere->set_radius(sphere->radius() / x);
}

void NodeRange::SizeBox() {
  auto* box = static_cast<engine::BoxCollider*>(m_Collider.get());
  box->set_size(engine::Vector3(m_RangeLengthY, m_RangeLengthZ, m_RangeLength));
  const float x = Divisor(transform()->lossyScale().x);
  box->set_size(box->size() / x);
}

}  // namespace scenes
