#include "camera/sub_camera.h"

#include "camera/camera_module.h"
#include "engine/math/math.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"

namespace camera {

const std::vector<std::string>& SubCamera::DefaultLayers() {
  static const std::vector<std::string> kLayers = {"Character", "EffectSkill", "Bubble3DUI", "ShadowCaster"};
  return kLayers;
}

void CopyCameraSettings(const engine::Camera& from, engine::Camera& to) {
  to.fieldOfView = from.fieldOfView;
  to.nearClipPlane = from.nearClipPlane;
  to.farClipPlane = from.farClipPlane;
  to.orthographic = from.orthographic;
  to.orthographicSize = from.orthographicSize;
  to.cullingMask = from.cullingMask;
  to.depth = from.depth;
  to.clearFlags = from.clearFlags;
  to.backgroundColor = from.backgroundColor;
  to.rect = from.rect;
  to.allowHDR = from.allowHDR;
  to.allowMSAA = from.allowMSAA;
  to.useOcclusionCulling = from.useOcclusionCulling;
  to.depthTextureMode = from.depthTextureMode;
  to.set_targetTexture(from.targetTexture());
  to.transform()->SetPositionAndRotation(from.transform()->position(), from.transform()->rotation());
}

SubCamera* SubCamera::CreateSubCamera(const std::string& name, const std::vector<std::string>& layerNames) {
  engine::GameObject* node = engine::GameObject::Find(name);
  if (!node) {
    // A hidden sub camera is no active object: find it by the name it was made under.
    for (SubCamera* s : engine::GameObject::FindObjectsOfType<SubCamera>(true))
      if (s->m_Name == name && s->m_CameraNode) {
        node = s->gameObject();
        break;
      }
  }
  if (!node) node = engine::GameObject::Create(name);
  SubCamera* sub = node->GetComponent<SubCamera>();
  if (!sub) sub = node->AddComponent<SubCamera>();
  sub->InitSubCamera(node, name, layerNames);
  return sub;
}

void SubCamera::InitSubCamera(engine::GameObject* node, const std::string& name,
                              const std::vector<std::string>& layerNames) {
  // Set up again while shown: give the main camera its layers back first.
  if (m_bShown) ShowSubCamera(false);
  if (!layerNames.empty()) m_LayerNames = layerNames;
  m_Name = name;
  m_CameraNode = node;
  engine::Camera* sub = node->GetComponent<engine::Camera>();
  if (!sub) sub = node->AddComponent<engine::Camera>();
  m_SubCamera = sub;
  if (engine::Camera* main = LastMainCamera(); main && main != sub) {
    CopyCameraSettings(*main, *sub);
    sub->cullingMask = 0;
    sub->clearFlags = engine::CameraClearFlags::Nothing;
    sub->depth = main->depth + 1.0f;
    node->transform()->SetParent(main->transform(), true);
    node->transform()->SetLocalPosition(engine::vec::zero);
  } else {
    sub->cullingMask = 0;
    sub->clearFlags = engine::CameraClearFlags::Nothing;
  }
  node->SetActive(false);
}

int SubCamera::ListedMask() const {
  unsigned mask = 0;
  for (const std::string& n : m_LayerNames)
    // A name the project does not know names no layer: it moves no bit.
    if (const int l = engine::LayerMask::NameToLayer(n); l >= 0) mask |= 1u << (l & 31);
  return static_cast<int>(mask);
}

namespace {

// The mask the main camera draws with once shown. While the camera module
// hides the camera (a mask of 0), that is the mask the module keeps for its
// show: layers taken from or given back to the 0 would be lost at the show,
// or drawn by a hidden camera.
int& ShownMask(engine::Camera& main) {
  if (std::shared_ptr<CameraModule> module = FindCameraModule())
    if (int* kept = module->KeptMask(main)) return *kept;
  return main.cullingMask;
}

}  // namespace

void SubCamera::ShowSubCamera(bool show) {
  engine::Camera* sub = m_SubCamera.get();
  if (!sub) return;
  if (engine::GameObject* node = m_CameraNode.get()) node->SetActive(show);
  sub->cullingMask = 0;
  const int listed = ListedMask();
  if (show) {
    engine::Camera* main = engine::Camera::main();
    if (main == sub) main = nullptr;
    if (main && (!m_bShown || m_MaskOwner.get() != main)) {
      m_MaskOwner = main;
      m_FoundBits = ShownMask(*main) & listed;
    }
    if (main) ShownMask(*main) &= ~listed;
    sub->cullingMask = listed;
    m_bShown = true;
    return;
  }
  if (!m_bShown) return;
  m_bShown = false;
  if (engine::Camera* owner = m_MaskOwner.get()) {
    int& mask = ShownMask(*owner);
    mask = (mask & ~listed) | m_FoundBits;
  }
  m_MaskOwner.reset();
  m_FoundBits = 0;
}

void SubCamera::SetSubCameraClearFlags(engine::CameraClearFlags flags) {
  if (engine::Camera* sub = m_SubCamera.get()) sub->clearFlags = flags;
}

engine::Camera* SubCamera::LastMainCamera() {
  if (engine::Camera* c = m_LastMainCamera.get()) return c;
  std::shared_ptr<CameraModule> module = m_CameraModule.lock();
  if (!module) {
    module = FindCameraModule();
    m_CameraModule = module;
  }
  m_LastMainCamera = module ? module->GetCamera() : engine::Camera::main();
  return m_LastMainCamera.get();
}

void SubCamera::SetMainCameraPos(const engine::Vector3& worldPos) {
  // A place where no number is is no place: the main camera holds.
  if (!engine::Finite(worldPos)) return;
  if (std::shared_ptr<CameraModule> module = m_CameraModule.lock()) {
    module->SetPos(worldPos);
    if (engine::Camera* cam = module->GetCamera()) cam->transform()->SetPosition(worldPos);
    return;
  }
  if (engine::Camera* cam = LastMainCamera()) cam->transform()->SetPosition(worldPos);
}

void SubCamera::SetMainCameraRot(const engine::Vector3& eulerDegrees) {
  const engine::Quaternion q = engine::Euler(eulerDegrees);
  if (std::shared_ptr<CameraModule> module = m_CameraModule.lock()) {
    module->SetRot(q);
    if (engine::Camera* cam = module->GetCamera()) cam->transform()->SetRotation(module->Rot());
    return;
  }
  if (engine::Camera* cam = LastMainCamera()) cam->transform()->SetRotation(q);
}

}  // namespace camera
