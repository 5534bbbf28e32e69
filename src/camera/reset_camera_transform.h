#pragma once
// A snapshot of where a camera and its parent node stood (local position,
// rotation and scale of both). The camera module saves it when it takes a
// main camera over and puts it back when it lets that camera go, so a camera
// is left as the module found it. Save and Reset do nothing on an object
// without a camera; without a parent only the camera's own node is kept; a
// node never saved is left where it stands by Reset.
#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace camera {

class ResetCameraTransform : public engine::Behaviour {
 public:
  void Save();
  void Reset();

 private:
  engine::Vector3 m_kLocalPos{0.0f};
  engine::Quaternion m_kLocalRot = engine::kIdentity;
  engine::Vector3 m_kLocalScale{1.0f};
  engine::Vector3 m_kParentLocalPos{0.0f};
  engine::Quaternion m_kParentLocalRot = engine::kIdentity;
  engine::Vector3 m_kParentLocalScale{1.0f};
  bool m_bSaved = false;
  bool m_bParentSaved = false;
};

}  // namespace camera
