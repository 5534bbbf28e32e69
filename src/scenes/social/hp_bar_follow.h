#pragma once
// World-space bars over objects (HP bars and similar markers): after every
// frame's updates a bar stands at its parent's position plus an offset,
// faces the way the main camera faces, and takes a world size that grows
// with the 0.4th power of its distance to the camera. And a holder of a
// highlight object for the scripts.
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace scenes {

class HpBarFollow3DGameObject : public engine::Behaviour {
 public:
  void SetTransformOffset(const engine::Vector3& offset) { m_Offset = offset; }
  const engine::Vector3& offset() const { return m_Offset; }

  // The values of the latest frame's rule.
  float worldScale() const { return m_WorldScale; }
  int parentScaleFixed() const { return m_ParentScaleFixed; }
  float parentScale() const { return m_ParentScale; }
  float localScale() const { return m_LocalScale; }

  // One step of the rule against a camera (the frame's step takes the main camera).
  void Follow(const engine::Transform& camera);
  void LateUpdate() override;

 private:
  engine::Vector3 m_Offset{0.0f};
  float m_WorldScale = 0.0f;
  int m_ParentScaleFixed = 0;
  float m_ParentScale = 0.0f;
  float m_LocalScale = 0.0f;
};

class HighLightHelper : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> highlight_obj;
};

}  // namespace scenes
