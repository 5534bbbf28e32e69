#include "camera/camera_module.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "camera/battle_camera.h"
#include "camera/reset_camera_transform.h"
#include "camera/sub_camera.h"
#include "camera/upper_layers.h"
#include "core/game_manager.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "script/lua_helper.h"

namespace camera {

std::optional<engine::Quaternion> AsRotation(const engine::Quaternion& q) {
  const float len2 = glm::dot(q, q);
  if (!std::isfinite(len2) || len2 < 1e-12f) return std::nullopt;
  return q / std::sqrt(len2);
}

std::shared_ptr<CameraModule> FindCameraModule() {
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  if (!gm || !gm->IsAlive()) return nullptr;
  auto* m = dynamic_cast<CameraModule*>(gm->FindGameModule("CameraModule"));
  return m ? m->shared_from_this() : nullptr;
}

CameraModule::CameraModule() {
  if (IEffectsLayer* fx = GetUpperLayers().effects) m_kFovAdapter = fx->CreateFovAdapter();
}

CameraModule::~CameraModule() = default;

engine::Transform* CameraModule::Parent() const {
  engine::Camera* cam = m_kCamera.get();
  return cam ? cam->transform()->parent() : nullptr;
}

engine::Transform* CameraModule::GrandParent() const {
  engine::Transform* p = Parent();
  return p ? p->parent() : nullptr;
}

// ---- rig values ------------------------------------------------------------

engine::Vector3 CameraModule::Pos() {
  CheckMainCamera();
  engine::Transform* p = Parent();
  return p ? p->TransformPoint(m_kLocalPos) : m_kLocalPos;
}

void CameraModule::SetPos(const engine::Vector3& worldPos) {
  CheckMainCamera();
  engine::Transform* p = Parent();
  const engine::Vector3 local = p ? p->InverseTransformPoint(worldPos) : worldPos;
  // A place where no number is (a script's slip, a target lost for a frame)
  // is no place: the camera holds. Kept, it would stay for good, as every
  // camera that frames the scene blends on from the position it reads here.
  if (!engine::Finite(local)) return;
  m_kLocalPos = local;
}

engine::Quaternion CameraModule::Rot() {
  CheckMainCamera();
  engine::Transform* p = Parent();
  return p ? p->rotation() * m_kLocalRot : m_kLocalRot;
}

void CameraModule::SetRot(const engine::Quaternion& worldRot) {
  CheckMainCamera();
  const auto r = AsRotation(worldRot);
  if (!r) return;
  engine::Transform* p = Parent();
  m_kLocalRot = p ? glm::inverse(p->rotation()) * *r : *r;
}

engine::Vector3 CameraModule::ParentPos() {
  CheckMainCamera();
  if (!Parent()) return engine::vec::zero;
  engine::Transform* gp = GrandParent();
  return gp ? gp->TransformPoint(m_kParentLocalPos) : m_kParentLocalPos;
}

void CameraModule::SetParentPos(const engine::Vector3& worldPos) {
  CheckMainCamera();
  if (!Parent()) return;
  engine::Transform* gp = GrandParent();
  const engine::Vector3 local = gp ? gp->InverseTransformPoint(worldPos) : worldPos;
  // As with Pos: the rig holds. A command takes the rig's place as the one
  // to give back, so one kept would come back at the end of the next one.
  if (!engine::Finite(local)) return;
  m_kParentLocalPos = local;
}

engine::Quaternion CameraModule::ParentRot() {
  CheckMainCamera();
  return Parent() ? m_kParentLocalRot : engine::kIdentity;
}

void CameraModule::SetParentRot(const engine::Quaternion& localRot) {
  CheckMainCamera();
  if (const auto r = AsRotation(localRot)) m_kParentLocalRot = *r;
}

engine::Vector3 CameraModule::ParentScale() {
  CheckMainCamera();
  engine::Transform* p = Parent();
  return p ? p->localScale() : engine::vec::one;
}

void CameraModule::SetParentScale(const engine::Vector3& scale) {
  CheckMainCamera();
  if (engine::Transform* p = Parent()) p->SetLocalScale(scale);
}

void CameraModule::SetRotOffset(const engine::Quaternion& offset) {
  if (const auto r = AsRotation(offset)) m_kRotOffset = *r;
}

// ---- binding, capture, composition -------------------------------------------

engine::Camera* CameraModule::GetCamera() {
  CheckMainCamera();
  return m_kCamera.get();
}

bool CameraModule::CheckMainCamera() {
  engine::Camera* main = engine::Camera::main();
  engine::Camera* old = m_kCamera.get();
  if (old == main) return false;
  if (old) {
    if (auto* snapshot = old->GetComponent<ResetCameraTransform>()) snapshot->Reset();
    ActiveCamera(true);
  }
  // A mask kept for a camera that is gone has nothing to go back to.
  m_MaskCache.reset();
  m_kCamera = main;
  if (main) {
    m_kGravityRotator.OnCameraChange(main);
    if (m_kFovAdapter) m_kFovAdapter->OnCameraChange(*main);
  }
  OnStart();
  return true;
}

void CameraModule::OnStart() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  if (auto* snapshot = cam->GetComponent<ResetCameraTransform>()) snapshot->Save();
  engine::Transform* t = cam->transform();
  m_fFov = cam->fieldOfView;
  m_kLocalPos = t->localPosition();
  m_kLocalRot = t->localRotation();
  if (engine::Transform* p = t->parent()) {
    m_kParentLocalPos = p->localPosition();
    m_kParentLocalRot = p->localRotation();
  }
  m_kParentPosOffset = engine::vec::zero;
  m_kRotOffset = engine::kIdentity;
  m_fFovOffset = 0.0f;
}

void CameraModule::OnLateUpdate() {
  if (!engine::Camera::main()) return;
  if (CheckMainCamera()) return;
  engine::Camera* cam = m_kCamera.get();
  if (!cam) return;
  engine::Transform* t = cam->transform();
  if (engine::Transform* p = t->parent()) {
    p->SetLocalPosition(m_kParentLocalPos + m_kParentPosOffset);
    p->SetLocalRotation(m_kParentLocalRot);
  }
  m_kGravityRotator.OnLateUpdate();
  if (!Enable) return;
  t->SetLocalPosition(m_kLocalPos);
  t->SetLocalRotation(m_kLocalRot * m_kRotOffset * m_kGravityRotator.GetGravityRotate());
  cam->fieldOfView = m_fFovOffset + m_fFov;
  // The listener hears from where the camera stands in the world.
  if (IAudioLayer* audio = GetUpperLayers().audio) audio->SetListenerPosCameraModule(t->position());
}

// ---- hide and show -------------------------------------------------------------

void CameraModule::ActiveCamera(bool show) {
  engine::Camera* cam = m_kCamera.get();
  if (!cam) return;
  if (show) {
    if (m_MaskCache) cam->cullingMask = *m_MaskCache;
    m_MaskCache.reset();
    return;
  }
  if (m_MaskCache) {
    // Already hidden: the mask kept is the one to give back, not the 0 now set.
    engine::Debug::LogError("[ActiveCamera]MaskCache not zero");
  } else {
    m_MaskCache = cam->cullingMask;
  }
  cam->cullingMask = 0;
}

int* CameraModule::KeptMask(const engine::Camera& camera) {
  return m_MaskCache && m_kCamera.get() == &camera ? &*m_MaskCache : nullptr;
}

engine::Quaternion CameraModule::GetFinalRot() const {
  return m_kLocalRot * m_kRotOffset * m_kGravityRotator.GetGravityRotate();
}

void CameraModule::SaveFov() {
  CheckMainCamera();
  if (engine::Camera* cam = m_kCamera.get()) m_fSavedFov = cam->fieldOfView;
}

void CameraModule::CreateBlackCamera() {
  CheckMainCamera();
  if (m_kBlackCamera) return;
  m_kBlackCamera = SubCamera::CreateSubCamera(kBlackCameraPath, {});
}

void CameraModule::ShowBlackCamera(bool show) {
  if (SubCamera* black = m_kBlackCamera.get()) black->ShowSubCamera(show);
}

SubCamera* CameraModule::BlackCamera() const { return m_kBlackCamera.get(); }

// ---- camera-animation token ------------------------------------------------------

void CameraModule::StartCameraAnim(int id, std::function<void()> onStop) {
  if (m_CameraAnimId != 0) {
    // Taken out first: the replaced owner's callback may not run twice.
    std::function<void()> replaced = std::move(m_kCameraAnimCallback);
    m_kCameraAnimCallback = nullptr;
    if (replaced) replaced();
  }
  m_CameraAnimId = id;
  m_kCameraAnimCallback = std::move(onStop);
}

void CameraModule::StopCameraAnim(int id) {
  if (id != m_CameraAnimId || id == 0) return;
  // The token is free before the callback runs, so it may start another.
  std::function<void()> cb = std::move(m_kCameraAnimCallback);
  m_CameraAnimId = 0;
  m_kCameraAnimCallback = nullptr;
  if (cb) cb();
}

// ---- the held pose -------------------------------------------------------------

namespace {

using Holders = std::vector<std::pair<std::int64_t, engine::Ref<engine::Object>>>;

// Drops the holders gone without letting go; true while some remain.
bool PruneGone(Holders& hs) {
  hs.erase(std::remove_if(hs.begin(), hs.end(), [](const auto& h) { return !h.second; }), hs.end());
  return !hs.empty();
}

void Join(Holders& hs, engine::Object& holder) {
  const std::int64_t id = holder.GetInstanceID();
  if (std::none_of(hs.begin(), hs.end(), [id](const auto& h) { return h.first == id; }))
    hs.emplace_back(id, engine::Ref<engine::Object>(&holder));
}

// Takes the holder out; false when it held nothing.
bool Leave(Holders& hs, const engine::Object& holder) {
  const std::int64_t id = holder.GetInstanceID();
  const auto it = std::find_if(hs.begin(), hs.end(), [id](const auto& h) { return h.first == id; });
  if (it == hs.end()) return false;
  hs.erase(it);
  return true;
}

}  // namespace

void CameraModule::HoldPose(engine::Object& holder) {
  CheckMainCamera();
  engine::Camera* cam = m_kCamera.get();
  // A hold on a camera gone with its scene (or left by holders gone without
  // letting go) has nothing to give back: this one starts afresh.
  if (m_kPoseHold && (m_kPoseHold->camera.get() != cam || !cam || !PruneGone(m_kPoseHold->holders)))
    m_kPoseHold.reset();
  if (m_kPoseHold) {
    Join(m_kPoseHold->holders, holder);
    return;
  }
  if (!cam) return;
  CameraPoseHold& h = m_kPoseHold.emplace();
  h.camera = engine::Ref<engine::Camera>(cam);
  Join(h.holders, holder);
  h.parentLocalPos = m_kParentLocalPos;
  h.parentLocalRot = m_kParentLocalRot;
  h.localPos = m_kLocalPos;
  h.localRot = m_kLocalRot;
  h.nearClipPlane = cam->nearClipPlane;
  h.farClipPlane = cam->farClipPlane;
  const auto* bc = cam->GetComponent<BattleCamera>();
  h.battleCamera = bc && bc->enabled();
}

bool CameraModule::ReleasePose(const engine::Object& holder) {
  if (!m_kPoseHold || !Leave(m_kPoseHold->holders, holder)) return false;
  if (PruneGone(m_kPoseHold->holders)) return false;
  const CameraPoseHold h = std::move(*m_kPoseHold);
  m_kPoseHold.reset();
  CheckMainCamera();
  engine::Camera* cam = h.camera.get();
  if (!cam || cam != m_kCamera.get()) return false;
  m_kParentLocalPos = h.parentLocalPos;
  m_kParentLocalRot = h.parentLocalRot;
  m_kLocalPos = h.localPos;
  m_kLocalRot = h.localRot;
  cam->nearClipPlane = h.nearClipPlane;
  cam->farClipPlane = h.farClipPlane;
  if (auto* bc = cam->GetComponent<BattleCamera>()) bc->SetEnabled(h.battleCamera);
  return true;
}

// ---- the held field of view -----------------------------------------------------

void CameraModule::HoldFov(engine::Object& holder) {
  CheckMainCamera();
  engine::Camera* cam = m_kCamera.get();
  if (m_kFovHold && (m_kFovHold->camera.get() != cam || !cam || !PruneGone(m_kFovHold->holders))) m_kFovHold.reset();
  if (m_kFovHold) {
    Join(m_kFovHold->holders, holder);
    return;
  }
  if (!cam) return;
  CameraFovHold& h = m_kFovHold.emplace();
  h.camera = engine::Ref<engine::Camera>(cam);
  Join(h.holders, holder);
  h.fov = cam->fieldOfView;
}

std::optional<float> CameraModule::HeldFov() {
  CheckMainCamera();
  if (!m_kFovHold || !m_kCamera || m_kFovHold->camera.get() != m_kCamera.get()) return std::nullopt;
  return m_kFovHold->fov;
}

bool CameraModule::ReleaseFov(const engine::Object& holder) {
  if (!m_kFovHold || !Leave(m_kFovHold->holders, holder)) return false;
  if (PruneGone(m_kFovHold->holders)) return false;
  const CameraFovHold h = std::move(*m_kFovHold);
  m_kFovHold.reset();
  CheckMainCamera();
  engine::Camera* cam = h.camera.get();
  if (!cam || cam != m_kCamera.get()) return false;
  m_fFov = h.fov;
  return true;
}

void CameraModule::ResetModule() {
  // Forgetting the kept mask would leave a hidden camera drawing nothing for good.
  ActiveCamera(true);
  m_MaskCache.reset();
}

float CameraModule::CameraFieldOfView() {
  engine::Camera* cam = GetCamera();
  return cam ? cam->fieldOfView : 0.0f;
}

engine::Transform* CameraModule::CameraTransform() {
  engine::Camera* cam = GetCamera();
  return cam ? cam->transform() : nullptr;
}

}  // namespace camera
