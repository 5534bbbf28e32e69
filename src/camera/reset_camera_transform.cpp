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
  m_bSaved = true;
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
  // Only what was saved is given back: a snapshot added to a camera the
  // module had already taken has saved nothing, and a node never saved keeps
  // its own placement instead of being zeroed (a camera put at its parent's
  // origin, a parent at its own parent's).
  if (m_bSaved) {
    t->SetLocalPosition(m_kLocalPos);
    t->SetLocalRotation(m_kLocalRot);
    t->SetLocalScale(m_kLocalScale);
  }
  if (engine::Transform* p = t->parent(); p && m_bParentSaved) {
    p->SetLocalPosition(m_kParentLocalPos);
    p->SetLocalRotation(m_kParentLocalRot);
    p->SetLocalScale(m_kParentLocalScale);
  }
}

}  // namespace camera
