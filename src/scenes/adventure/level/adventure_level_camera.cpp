// The level's camera: the camera-module or sub-camera mode, the reset to a
// focus point, the sideways follow of the own player at the reset's depth
// with its two limit objects, and the screen-switch hooks.
#include <algorithm>
#include <cmath>

#include "camera/camera_module.h"
#include "camera/sub_camera.h"
#include "engine/core/debug.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/level/adventure_level_ctrl.h"
#include "scenes/adventure/player_move_controller.h"
#include "script/lua_helper.h"
#include "ui/root/ui_manager.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace scenes {

using engine::Vector3;

namespace {
constexpr const char* kSubCameraName = "PlayerCamera";

// The angle between two unit vectors, in radians (clamped against rounding).
float AngleOf(const Vector3& a, const Vector3& b) { return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)); }

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
  const float n2 = glm::dot(normal, normal);
  if (n2 <= 0.0f) return v;
  return v - normal * (glm::dot(v, normal) / n2);
}
}  // namespace

camera::CameraModule* AdventureLevelCtrl::CameraModuleOf() const { return m_CameraModule.lock().get(); }

engine::Camera* AdventureLevelCtrl::ModuleCamera() const {
  camera::CameraModule* module = CameraModuleOf();
  return module ? module->GetCamera() : nullptr;
}

void AdventureLevelCtrl::InitLevel() {
  ApplyCameraMode();
  AddSwitchScreenCameras();
}

void AdventureLevelCtrl::SetUseSubCamera(bool on) {
  m_UseSubCamera = on;
  ApplyCameraMode();
}

void AdventureLevelCtrl::ApplyCameraMode() {
  if (m_UseSubCamera) {
    if (!m_SubCamera) {
      m_SubCamera = camera::SubCamera::CreateSubCamera(kSubCameraName, m_CameraLayerNames);
      if (camera::SubCamera* sub = m_SubCamera.get()) {
        sub->SetSubCameraClearFlags(engine::CameraClearFlags::Depth);
        if (engine::Camera* main = sub->LastMainCamera()) m_MainCameraOrginPos = main->transform()->position();
      }
    }
    if (camera::SubCamera* sub = m_SubCamera.get()) sub->ShowSubCamera(true);
    return;
  }
  if (m_HasCameraModule || !script::LuaHelper::GetGameManager()) return;
  std::shared_ptr<camera::CameraModule> module = camera::FindCameraModule();
  if (!module) return;
  m_CameraModule = module;
  m_HasCameraModule = true;
  if (engine::Camera* cam = module->GetCamera())
    for (const std::string& name : m_CameraLayerNames)
      if (const int layer = engine::LayerMask::NameToLayer(name); layer >= 0 && layer < 32)
        cam->cullingMask |= 1 << layer;
}

void AdventureLevelCtrl::AddSwitchScreenCameras() {
  ui::UI_SwitchScreen_Update* sw = ui::UI_SwitchScreen_Update::Instance();
  sw->ClearCamera();
  sw->AddCamera(GetUICamera());
  camera::SubCamera* sub = m_SubCamera.get();
  if (m_UseSubCamera && sub) {
    sw->AddCamera(sub->Sub_Camera());
    sw->AddCamera(sub->LastMainCamera());
  } else if (engine::Camera* cam = ModuleCamera()) {
    sw->AddCamera(cam);
  }
}

void AdventureLevelCtrl::SetCameraPos(const Vector3& pos) {
  // A place where no number is (a follow of a player at no number) is no
  // place: the camera holds, as the camera module does.
  if (!engine::Finite(pos)) return;
  if (camera::SubCamera* sub = m_SubCamera.get(); m_UseSubCamera && sub) {
    sub->SetMainCameraPos(pos);
  } else if (camera::CameraModule* module = CameraModuleOf()) {
    module->SetPos(pos);
    if (engine::Camera* cam = module->GetCamera()) cam->transform()->SetPosition(pos);
  }
}

void AdventureLevelCtrl::SetCameraRot(const Vector3& euler) {
  if (camera::SubCamera* sub = m_SubCamera.get(); m_UseSubCamera && sub) {
    sub->SetMainCameraRot(euler);
  } else if (camera::CameraModule* module = CameraModuleOf()) {
    module->SetRot(engine::Euler(euler));
    if (engine::Camera* cam = module->GetCamera()) cam->transform()->SetRotation(module->Rot());
  }
}

Vector3 AdventureLevelCtrl::GetCameraPos() const {
  if (camera::SubCamera* sub = m_SubCamera.get(); m_UseSubCamera && sub) {
    engine::Camera* main = sub->LastMainCamera();
    return main ? main->transform()->position() : Vector3(0.0f);
  }
  if (camera::CameraModule* module = CameraModuleOf()) return module->Pos();
  return Vector3(0.0f);
}

void AdventureLevelCtrl::AddCameraLayerNames(const std::string& name) {
  if (std::find(m_CameraLayerNames.begin(), m_CameraLayerNames.end(), name) == m_CameraLayerNames.end())
    m_CameraLayerNames.push_back(name);
}

void AdventureLevelCtrl::ResetCameraPos(const Vector3& focus) {
  // A focus of no number would leave the camera's origin and its offset to
  // the player at no number, and the follow standing for good.
  if (!engine::Finite(focus)) {
    engine::Debug::LogError("ResetCameraPos: a focus of no number is no place; the camera stays");
    return;
  }
  // So would an offset of no number (or one past any float) that a script
  // wrote into m_CameraPosOffset: the camera would stand where it was with
  // its follow stopped for good.
  if (!engine::Finite(focus - m_CameraPosOffset)) {
    engine::Debug::LogError("ResetCameraPos: the camera offset leads to no place; the camera stays");
    return;
  }
  m_CameraOriginPos = focus - m_CameraPosOffset;
  SetCameraPos(m_CameraOriginPos);
  SetCameraRot(m_CameraRot);
  m_CameraAndPlayerOffset = focus - GetCameraPos();
}

void AdventureLevelCtrl::SetCameraPosLimit(const Vector3& left, const Vector3& right) {
  m_CameraPosLeftLimit = left;
  m_CameraPosRightLimit = right;
}

void AdventureLevelCtrl::ResetLastOkCameraPos() {
  m_LeftLastOkCameraPos = m_RightLastOkCameraPos = Vector3(0.0f);
  m_LeftHeld = m_RightHeld = false;
}

void AdventureLevelCtrl::UpdateCameraFollow() {
  if (!m_UpdateCameraPos) return;
  PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
  if (!own) return;
  const Vector3 p = own->transform()->position();
  const Vector3 candidate(p.x - m_CameraAndPlayerOffset.x, p.y - m_CameraAndPlayerOffset.y, m_CameraOriginPos.z);
  SetCameraPos(ApplyCameraLimitObjs(candidate));
}

Vector3 AdventureLevelCtrl::ApplyCameraLimitObjs(const Vector3& c) {
  engine::Camera* main = engine::Camera::main();
  engine::GameObject* left = m_CameraPosLeftLimitObj.get();
  engine::GameObject* right = m_CameraPosRightLimitObj.get();
  if (main && (left || right)) {
    const int w = engine::Screen::width();
    const int h = engine::Screen::height();
    const engine::Ray mid = main->ScreenPointToRay(Vector3(static_cast<float>(w / 2), static_cast<float>(h / 2), 0.0f));
    const engine::Ray lRay = main->ScreenPointToRay(Vector3(0.0f, static_cast<float>(h / 2), 0.0f));
    const engine::Ray rRay = main->ScreenPointToRay(Vector3(static_cast<float>(w), static_cast<float>(h / 2), 0.0f));
    // The camera's horizontal mid-plane, through the three points.
    const Vector3 a = lRay.origin;
    const Vector3 b = mid.origin + main->transform()->forward();
    const Vector3 normal = glm::cross(b - a, rRay.origin - a);
    // Whether the object, taken at the candidate's height, lies inside the
    // horizontal field of view seen from the candidate (either side).
    auto inView = [&](engine::GameObject* obj, const engine::Ray& edge) {
      const Vector3 o = obj->transform()->position();
      Vector3 d = ProjectOnPlane(Vector3(o.x - c.x, 0.0f, o.z - c.z), normal);
      // A zero d stays zero: its angle to the centre ray is then acos(0),
      // 90 degrees, which is outside any narrower field of view.
      if (const float len2 = glm::dot(d, d); len2 > 0.0f) d /= std::sqrt(len2);
      return AngleOf(edge.direction, mid.direction) > AngleOf(d, mid.direction);
    };
    // The first candidate with the object in view is held while it stays in
    // view; whether a position is held is its own flag, so a held position
    // of exactly zero is kept like any other.
    if (left && inView(left, lRay)) {
      if (!m_LeftHeld) {
        m_LeftLastOkCameraPos = c;
        m_LeftHeld = true;
      }
      return m_LeftLastOkCameraPos;
    }
    if (right && inView(right, rRay)) {
      if (!m_RightHeld) {
        m_RightLastOkCameraPos = c;
        m_RightHeld = true;
      }
      return m_RightLastOkCameraPos;
    }
  }
  ResetLastOkCameraPos();
  return c;
}

engine::Camera* AdventureLevelCtrl::GetSubCamera() const {
  if (camera::SubCamera* sub = m_SubCamera.get(); m_UseSubCamera && sub) return sub->Sub_Camera();
  return ModuleCamera();
}

engine::Camera* AdventureLevelCtrl::GetUICamera() const {
  ui::UIManager* root = ui::UIManager::GetInst();
  return root ? root->UICamera() : nullptr;
}

// ---- screen switch -------------------------------------------------------------

void AdventureLevelCtrl::SetSwitchScreenParam(std::int32_t depth, std::int32_t height) {
  ui::UI_SwitchScreen_Update::Instance()->SetSwitchScreenParam(depth, height);
}

void AdventureLevelCtrl::DoSwitchScreen(float first, float second, bool mode, Callback done) {
  ui::UI_SwitchScreen_Update::Instance()->DoCaptureAndPlay(first, second, mode, std::move(done));
}

void AdventureLevelCtrl::SetSwitchScreenBlackBGShow(bool show) {
  ui::UI_SwitchScreen_Update::Instance()->SetBlackBGShow(show);
}

void AdventureLevelCtrl::SetSwitchScreenPrefabName(const std::string& first, const std::string& second) {
  ui::UI_SwitchScreen_Update::SetPrefabName(first, second);
}

void AdventureLevelCtrl::ReleaseSwitchScreen() { ui::UI_SwitchScreen_Update::ReleaseAll(); }

}  // namespace scenes
