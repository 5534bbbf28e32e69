/*
 * Keeps a table of off-screen cameras by key and makes each on first request. Public calls that
 * look up a key first drop records whose object or camera is gone, so a key whose camera was
 * destroyed elsewhere gets a new one. Table, root, slot counter and texture format sit in one
 * function-local State, with no locking around it.
 */
#include "camera/rt_camera_ctrl.h"

#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/core/system_info.h"
#include "engine/objects/transform.h"

namespace camera {

std::int32_t RTCameraCtrl::OneOffset = 10;
std::int32_t RTCameraCtrl::CamFov = 45;
std::int32_t RTCameraCtrl::antiAliasing = 1;
std::int32_t RTCameraCtrl::texture_depth = 16;

namespace {

struct State {
  engine::Ref<engine::GameObject> root;
  std::map<std::int32_t, RTCameraInfo> cameras;
  std::int32_t index = 0;
  std::int32_t format = 0;  // 32-bit ARGB
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void RTCameraCtrl::Prune() {
  State& s = S();
  const std::size_t before = s.cameras.size();
  std::erase_if(s.cameras, [](const auto& e) { return !e.second.RTCameraObj || !e.second.RTCamera; });
  // The counter restarts only when this pass emptied the table. AddRTCamrea raises it before it
  // stores the record, and a table that was already empty must not undo that.
  if (s.cameras.size() != before && s.cameras.empty()) s.index = 0;
}

// The pointer leads into the map and is good only until that record is erased.
RTCameraInfo* RTCameraCtrl::Live(std::int32_t key) {
  Prune();
  auto& m = S().cameras;
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

// Slot 3 with OneOffset 10 stands at (30, -200, 0) under the root and sees 10 units far.
RTCameraInfo RTCameraCtrl::CreateRTCameraObj(std::int32_t slot) {
  State& s = S();
  // A root destroyed, or going at this frame's end (a script destroyed it in
  // this very call), is made again: a camera put under it would go with it,
  // and the model before that camera with them.
  if (!s.root || s.root->goingAway()) {
    engine::GameObject* root = engine::GameObject::Create("RTCameraRoot");
    root->transform()->SetPosition(engine::vec::zero);
    engine::Object::DontDestroyOnLoad(root);
    s.root = root;
  }
  engine::GameObject* obj = engine::GameObject::Create("RTCamera");
  obj->transform()->SetParent(s.root->transform(), true);
  // Worked in double: a slot times a wide spacing may lie past an int.
  obj->transform()->SetLocalPosition(
      {static_cast<float>(static_cast<double>(slot) * static_cast<double>(OneOffset)), -200.0f, 0.0f});
  engine::Camera* cam = obj->GetComponent<engine::Camera>();
  if (!cam) cam = obj->AddComponent<engine::Camera>();
  cam->cullingMask = engine::LayerMask::GetMask({"UIRT"});
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  cam->useOcclusionCulling = false;
  cam->nearClipPlane = 0.3f;
  cam->farClipPlane = static_cast<float>(OneOffset);
  cam->fieldOfView = static_cast<float>(CamFov);
  RTCameraInfo info;
  info.RTCameraObj = obj;
  info.RTCamera = cam;
  return info;
}

void RTCameraCtrl::AddRTCamrea(std::int32_t key) {
  if (Live(key)) return;
  State& s = S();
  // Slots are not refilled while a camera lives: with 1 to 3 given out and 2 deleted, the next is
  // 4, so no two living cameras share a place.
  ++s.index;
  RTCameraInfo info = CreateRTCameraObj(s.index);
  info.InstanceID = key;
  s.cameras[key] = std::move(info);
}

engine::GameObject* RTCameraCtrl::GetRTCamreaObj(std::int32_t key) {
  // Makes sure the record exists, so the lookup below finds it and does not insert an empty one.
  AddRTCamrea(key);
  return S().cameras[key].RTCameraObj.get();
}

engine::Camera* RTCameraCtrl::GetRTCamrea(std::int32_t key) {
  AddRTCamrea(key);
  return S().cameras[key].RTCamera.get();
}

void RTCameraCtrl::HideRTCameraObj(std::int32_t key) {
  // The record stays, and a later Get returns the object still inactive; showing it again is up to
  // the caller.
  if (RTCameraInfo* info = Live(key)) info->RTCameraObj->SetActive(false);
}

void RTCameraCtrl::DeleteRTCameraObj(std::int32_t key) {
  Prune();
  State& s = S();
  if (auto it = s.cameras.find(key); it != s.cameras.end()) {
    engine::Object::Destroy(it->second.RTCameraObj.get());
    // Erased at once, so the same key asked for again in this frame gets a new camera, not the one
    // being destroyed.
    s.cameras.erase(it);
  }
  if (s.cameras.empty()) s.index = 0;
}

std::int32_t RTCameraCtrl::rt_texture_format() { return S().format; }

void RTCameraCtrl::set_rt_texture_format(std::int32_t code) {
  S().format = engine::SystemInfo::graphicsDeviceType() == engine::GraphicsDeviceType::OpenGLES3 ? code : 0;
}

engine::GameObject* RTCameraCtrl::RootObj() { return S().root.get(); }
std::int32_t RTCameraCtrl::CameraIndex() { return S().index; }
std::size_t RTCameraCtrl::CameraCount() {
  Prune();
  return S().cameras.size();
}

void RTCameraCtrl::ResetForTests() {
  // Forgets the root and cameras without calling Destroy on them. The defaults below repeat those
  // at the top and must match them.
  S() = State{};
  OneOffset = 10;
  CamFov = 45;
  antiAliasing = 1;
  texture_depth = 16;
}

namespace {
// The render-texture cameras and their settings.
[[maybe_unused]] const engine::ResetRegistration kReset{"camera::RTCameraCtrl", engine::reset_rank::kWorld,
                                                        [] { RTCameraCtrl::ResetForTests(); }};
}  // namespace

}  // namespace camera
