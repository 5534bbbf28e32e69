#include "camera/reset_camera_transform.h"

#include "engine/render/camera.h"
#include "engine/objects/transform.h"

namespace camera {

void ResetCameraTransform::Save() {
  if (!GetComponent<engine::Camera>()) return;
  engine::Transform* t = transform();
  m_kLocalPos = t->localPosition();
  m_kLocalRot = t->localRotation();
  m_kLocalScale = t->localScale();
  if (engine::Transform* p = t->parent()) {
    m_kParentLocalPos = p->localPosition();
    m_kParentLocalRot = p->localRotation();
    m_kParentLocalScale = p->localScale();
    m_bParentSaved = true;
  }
}

void ResetCameraTransform::Reset() {
  if (!GetComponent<engine::Camera>()) return;
  engine::Transform* t = transform();
  t->SetLocalPosition(m_kLocalPos);
  t->SetLocalRotation(m_kLocalRot);
  t->SetLocalScale(m_kLocalScale);
  // A parent is only given values that were saved from a parent: one never
  // saved keeps its own placement instead of being zeroed.
  if (engine::Transform* p = t->parent(); p && m_bParentSaved) {
    p->SetLocalPosition(m_kParentLocalPos);
    p->SetLocalRotation(m_kParentLocalRot);
    p->SetLocalScale(m_kParentLocalScale);
  }
}

}  // namespace camera
