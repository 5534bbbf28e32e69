#pragma once
// The scene component of an adventure challenge map, beside the map's
// AdventureMapCtrl. For the scripts, which hold the challenge's rules, it
// switches the challenge presentation (EnableCtrl: the map's entry objects
// and taps on one side, the boss anchors on the other), carries the camera
// to a boss's camera anchor and back to the map's view (Focus, Back; the
// map control is off while the camera is away), reports taps on objects of
// physics layer 17 with their names, and hands out the boss anchors.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "lua/ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace camera {
class CameraModule;
class LerpMoveCamera;
}  // namespace camera
namespace gestures {
class GkTapRecognizer;
}  // namespace gestures

namespace scenes {

class AdventureMapCtrl;

class AdvChallengeCtrl : public engine::Behaviour {
 public:
  static constexpr int kTapLayerMask = 0x20000;  // layer 17

  AdvChallengeCtrl();
  ~AdvChallengeCtrl() override;

  // Scene references.
  engine::Ref<AdventureMapCtrl> m_kMapCtrl;
  engine::Ref<engine::GameObject> m_kMapFuncEnter;
  engine::Ref<engine::Transform> m_kBossAnchors;
  engine::Ref<camera::LerpMoveCamera> m_kCamLerp;
  // The scripts' table (first argument of every report) and tap function.
  lua::LuaTable LuaSelf;
  lua::LuaFunction TapAction;

  void Focus(std::int32_t bossIndex, bool immediately);
  void Back();
  void Reset();
  engine::Transform* GetBossAnchor(std::int32_t bossIndex) const;
  void EnableCtrl(bool on);

  bool Focused() const { return m_bFocused; }
  bool RestoreMapCtrl() const { return m_bRestoreMapCtrl; }
  const engine::Vector3& SavedCamPos() const { return m_kSavedCamPos; }
  const engine::Quaternion& SavedCamRot() const { return m_kSavedCamRot; }
  engine::Transform* FocusAnchor() const { return m_kFocusAnchor.get(); }
  AdventureMapCtrl* IslandMapCtrl() const { return m_kIslandMapCtrl.get(); }
  const std::shared_ptr<gestures::GkTapRecognizer>& TapRecognizer() const { return m_kTapRecognizer; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnTapRecognized(gestures::GkTapRecognizer& recognizer);
  void OnCamMoveFinished();

  std::weak_ptr<camera::CameraModule> m_kCameraModule;
  std::shared_ptr<gestures::GkTapRecognizer> m_kTapRecognizer;
  engine::Ref<AdventureMapCtrl> m_kIslandMapCtrl;
  bool m_bRestoreMapCtrl = false;
  bool m_bFocused = false;
  engine::Vector3 m_kSavedCamPos{0.0f};
  engine::Quaternion m_kSavedCamRot = engine::kIdentity;
  engine::Ref<engine::Transform> m_kFocusAnchor;
};

}  // namespace scenes
