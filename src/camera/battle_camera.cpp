#include "camera/battle_camera.h"

#include "camera/camera_math.h"
#include "camera/camera_module.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace camera {

CameraModule* BattleCamera::Module() {
  // The module lives with the game manager: while it lives, the weak handle
  // holds; once it is gone the next frame looks it up again.
  if (auto m = m_CameraModule.lock()) return m.get();
  auto m = FindCameraModule();
  m_CameraModule = m;
  return m.get();
}

void BattleCamera::CameraLook(engine::Transform* target, bool isEvolution, bool immediately) {
  m_Target = target;
  CamCfg* own = target ? target->GetComponent<CamCfg>() : nullptr;
  m_RotationOffset = engine::vec::zero;
  m_TargetOffset = engine::vec::zero;
  const offset_cfg* source = nullptr;
  if (isEvolution) {
    source = &ZorvikEvolutionOffset_;
  } else if (own) {
    m_VectorOffset = own->offset_config;
    m_VectorSmooth = own->vectorSmooth;
    m_RotationSmooth = own->rotationSmooth;
  } else {
    source = &ZorvikDefaultOffset_;
  }
  if (source) {
    m_VectorOffset = source->vectorOffset;
    m_RotationOffset = source->rotationOffset;
    m_VectorSmooth = source->vectorSmooth;
    m_RotationSmooth = source->rotationSmooth;
    m_TargetOffset = PlayerTargetOffset;
  }
  if (m_RotationSmooth == 0.0f) m_RotationSmooth = 0.01f;
  if (immediately) CameraSnap();
}

BattleCamera::Framing BattleCamera::Frame(const engine::Transform& target) const {
  const engine::Quaternion r = engine::Euler(target.localEulerAngles() + m_RotationOffset);
  Framing f;
  f.look = target.position() + target.TransformDirection(m_TargetOffset);
  f.pos = f.look - r * m_VectorOffset;
  return f;
}

void BattleCamera::LateUpdate() {
  CameraModule* module = Module();
  if (!module) return;
  engine::Transform* target = m_Target.get();
  if (!target) return;
  const Framing f = Frame(*target);
  // A target where no number is (a script's slip for a frame) is not
  // approached: the glide's velocity would keep no number for good.
  if (!engine::Finite(f.pos) || !engine::Finite(f.look)) return;
  const float dt = engine::Time::deltaTime();
  // A framing farther than a float can glide towards in one step (an actor
  // put far out by a script's slip) gives an infinite velocity, which turns
  // to no number the next frame and would keep the camera where it stands
  // for good. Such a step is not taken: the camera and its glide hold.
  engine::Vector3 velocity = m_Velocity;
  const engine::Vector3 next = engine::SmoothDamp(module->Pos(), f.pos, velocity, m_VectorSmooth, dt);
  if (engine::Finite(next) && engine::Finite(velocity)) {
    m_Velocity = velocity;
    module->SetPos(next);
  }
  // The aim runs from the framing position: the camera faces its final view
  // direction while it travels.
  const engine::Quaternion current = module->Rot();
  const engine::Quaternion aim = LookAlong(f.look - f.pos, current);
  module->SetRot(Nlerp(current, aim, dt / m_RotationSmooth));
}

void BattleCamera::CameraSnap() {
  CameraModule* module = Module();
  engine::Transform* target = m_Target.get();
  if (!module || !target) return;
  const Framing f = Frame(*target);
  if (!engine::Finite(f.pos) || !engine::Finite(f.look)) return;
  module->SetPos(f.pos);
  const engine::Vector3 at = module->Pos();
  module->SetRot(LookAlong(f.look - at, module->Rot()));
  m_Velocity = engine::vec::zero;
  module->OnLateUpdate();
}

}  // namespace camera
