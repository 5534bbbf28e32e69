#include "scenes/social/hp_bar_follow.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/objects/transform.h"

namespace scenes {

void HpBarFollow3DGameObject::LateUpdate() {
  if (const engine::Camera* cam = engine::Camera::main()) Follow(*cam->transform());
}

void HpBarFollow3DGameObject::Follow(const engine::Transform& camera) {
  engine::Transform* t = transform();
  const engine::Transform* parent = t->parent();
  t->SetRotation(camera.rotation());
  // A bar without a parent follows the world's origin.
  t->SetPosition((parent ? parent->position() : engine::Vector3(0.0f)) + m_Offset);
  const float d = glm::distance(t->position(), camera.position());
  m_WorldScale = std::pow(d, 0.4f) * 0.003f;
  // The scale the parents give: the bar's world scale over its own, or,
  // while its own is zero (the camera stood on it), the parent's world scale.
  const float local = t->localScale().x;
  const float ratio = local != 0.0f ? t->lossyScale().x / local : (parent ? parent->lossyScale().x : 1.0f);
  const float fixed = std::trunc(ratio * 100000.0f);
  if (!std::isfinite(fixed) || std::abs(fixed) > 2.0e9f) return;
  m_ParentScaleFixed = static_cast<int>(fixed);
  m_ParentScale = static_cast<float>(m_ParentScaleFixed) / 100000.0f;
  // A parent scale that rounds to zero gives no size to take: the bar keeps its own.
  if (m_ParentScale == 0.0f || !std::isfinite(m_WorldScale)) return;
  m_LocalScale = m_WorldScale / m_ParentScale;
  if (local == m_LocalScale) return;
  t->SetLocalScale(engine::Vector3(m_LocalScale));
}

}  // namespace scenes
