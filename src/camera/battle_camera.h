#pragma once
// The battle camera keeps the battle's main camera framed on one target (an
// actor's node or a fixed framing node of the battle scene). Each frame it
// works out where the camera should stand and which way it should face, and
// writes that to the camera module's Pos and Rot, smoothed: the position by
// critically damped smoothing, the rotation by a blend of frame time ÷ the
// rotation smoothing. CameraLook chooses the target and its framing: the
// evolution framing when asked, else the target's own CamCfg, else the
// default framing; immediately places the camera at once.
#include <memory>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace camera {

class CameraModule;

// A framing record of the battle scene's data.
struct offset_cfg {
  engine::Vector3 vectorOffset{0.0f};    // camera offset from the look point, in the framing's axes
  engine::Vector3 rotationOffset{0.0f};  // degrees added to the target's local Euler angles
  float vectorSmooth = 0.0f;             // seconds
  float rotationSmooth = 0.0f;           // divisor of the frame time
};

// A target's own framing (no rotation or look-point offset).
class CamCfg : public engine::Behaviour {
 public:
  engine::Vector3 offset_config{0.0f};
  float vectorSmooth = 0.6f;
  float rotationSmooth = 8.0f;
};

class BattleCamera : public engine::Behaviour {
 public:
  void CameraLook(engine::Transform* target, bool isEvolution, bool immediately);
  void LateUpdate() override;

  offset_cfg ZorvikDefaultOffset_;
  offset_cfg ZorvikEvolutionOffset_;
  engine::Vector3 PlayerTargetOffset{0.0f};

  engine::Transform* Target() const { return m_Target.get(); }
  float VectorSmooth() const { return m_VectorSmooth; }
  float RotationSmooth() const { return m_RotationSmooth; }
  const engine::Vector3& Velocity() const { return m_Velocity; }
  const engine::Vector3& VectorOffset() const { return m_VectorOffset; }
  const engine::Vector3& RotationOffset() const { return m_RotationOffset; }
  const engine::Vector3& TargetOffset() const { return m_TargetOffset; }

 private:
  struct Framing {
    engine::Vector3 look;  // L
    engine::Vector3 pos;   // P
  };
  Framing Frame(const engine::Transform& target) const;
  void CameraSnap();
  CameraModule* Module();

  float m_VectorSmooth = 0.6f;
  float m_RotationSmooth = 8.0f;
  engine::Ref<engine::Transform> m_Target;
  engine::Vector3 m_VectorOffset{0.0f};
  engine::Vector3 m_Velocity{0.0f};
  engine::Vector3 m_RotationOffset{0.0f};
  engine::Vector3 m_TargetOffset{0.0f};
  std::weak_ptr<CameraModule> m_CameraModule;
};

}  // namespace camera
