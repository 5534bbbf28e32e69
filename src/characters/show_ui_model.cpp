#include "characters/show_ui_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "camera/rt_camera_ctrl.h"
#include "characters/actor_ctrl_base.h"
#include "characters/doll_control.h"
#include "characters/ui_doll_layout.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/render/light.h"
#include "engine/core/resets.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "script/util.h"
#include "ui/root/ui_manager.h"
#include "ui/tween/tween.h"

namespace characters {

namespace {

int LayerMaskOf(const char* layer) { return engine::LayerMask::GetMask({layer}); }

engine::Light* AddDirectionalLight(engine::GameObject* go) {
  auto* light = go->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  return light;
}

// A light destroyed, or going at this frame's end with its object or one
// above it.
bool Gone(const engine::Light* light) { return !light || light->gameObject()->goingAway(); }

// A doll joins the light of its side: it holds it once, however often it
// is shown by it.
void Join(ModelLightInfo& info, int id) {
  if (std::find(info.m_IDList.begin(), info.m_IDList.end(), id) == info.m_IDList.end()) info.m_IDList.push_back(id);
  ++info.m_UseCount;
}

// The side's light made again: the dolls that showed by the old one show by
// the new one now and still hold it, so that it goes with the last of them.
ModelLightInfo TakeOver(ModelLightInfo& old, int key, int id, engine::Light* light) {
  ModelLightInfo info(key, id, light);
  info.m_IDList = std::move(old.m_IDList);
  info.m_UseCount = old.m_UseCount;
  Join(info, id);
  return info;
}

template <class List>
auto FindId(List& list, int id) {
  return std::find_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; });
}

}  // namespace

ModelLightInfo::ModelLightInfo(int side, int firstId, engine::Light* light)
    : m_Side(side), m_IDList{firstId}, m_Light(light), m_UseCount(1) {}

namespace {
ShowUIModel*& Inst() {
  static ShowUIModel* inst = nullptr;
  return inst;
}
}  // namespace

ShowUIModel::ShowUIModel() : self_(std::make_shared<ShowUIModel*>(this)) {}

ShowUIModel::~ShowUIModel() {
  // The shared instance goes only with its world, whose objects go anyway.
  if (this == Inst()) return;
  // One a script made and let go of: nobody can reach its models by their
  // ids any more, so they go with it, with their cameras and its lights.
  *self_ = nullptr;
  self_.reset();
  ClearAllModeDoll();
}

namespace {
// A fresh shared instance for each test (the old one's dolls went with the world).
[[maybe_unused]] const engine::ResetRegistration kReset{"characters::ShowUIModel", engine::reset_rank::kWorld, [] {
  delete Inst();
  Inst() = nullptr;
}};
}  // namespace

ShowUIModel* ShowUIModel::GetInst() {
  if (!Inst()) Inst() = new ShowUIModel();
  return Inst();
}

DollControl* ShowUIModel::Doll(int id) const {
  auto it = FindId(dolls_, id);
  return it == dolls_.end() ? nullptr : it->second.get();
}

engine::Light* ShowUIModel::LightOf(int key) const {
  auto it = lights_.find(key);
  return it == lights_.end() ? nullptr : it->second.m_Light.get();
}

// ---- creation ------------------------------------------------------------------

int ShowUIModel::CreateUIModel(int side, const std::string& modelName, int size, int offsetX, int offsetY,
                               engine::Transform* parent, std::optional<engine::Vector3> rotation) {
  const engine::Vector3 euler =
      rotation.value_or(side == 1 ? engine::Vector3(0, 133, 0) : side == 2 ? engine::Vector3(0, -133, 0)
                                                                            : engine::Vector3(0.0f));
  const std::string name = modelName + "_" + std::to_string(side) + "_uidoll";
  const float w = ui::UIManager::ScreenWidthScale(), h = ui::UIManager::ScreenHeightScale();
  float r = h > w ? h * 100.0f / w : 100.0f;
  if (!(r > 0.0f)) r = 100.0f;
  // Without a UI camera the model keeps its size as given.
  ui::UIManager* root = ui::UIManager::GetInst();
  engine::Camera* uiCamera = root ? root->UICamera() : nullptr;
  const float ortho = uiCamera ? uiCamera->orthographicSize : 1.0f;
  const float s = static_cast<float>(size) * ortho / r;
  const std::optional<int> hundredths = DollControl::ScaleHundredths(s);
  if (!hundredths)
    throw std::invalid_argument("ShowUIModel.CreateUIModel: no model of size " + std::to_string(size) +
                                " (a scale of " + std::to_string(s) + ")");
  DollControl* doll = DollControl::CreateDollAsync(
      modelName, *hundredths, name, parent, engine::Vector3(0.0f), euler, DollTypeEnum::UIShow,
      false, true, false,
      [side](DollControl* d) {
        if (side == 2 && d->ModelObj())
          script::Util::SetLayer(d->ModelObj(), engine::LayerMask::NameToLayer("UI2"));
      },
      false, 500, 500);
  engine::GameObject* go = doll->gameObject();
  go->transform()->SetLocalEulerAngles(euler);
  go->transform()->SetLocalScale(engine::Vector3(s, s, s));
  FitDollToParentRect(go, engine::Vector3(static_cast<float>(offsetX), static_cast<float>(-offsetY), 0.0f));
  const int id = doll->OwnerId();
  dolls_.emplace_back(id, doll);
  RegisterUILight(side == 2 ? 2 : 1, id);
  ForgetWhenReleased(doll, id);
  return id;
}

void ShowUIModel::RegisterUILight(int key, int id) {
  engine::GameObject* canvas = ui::UIManager::UICanvasObj();
  if (!canvas) return;
  const std::string name = "UILight_" + std::to_string(key);
  engine::Transform* child = canvas->transform()->Find(name);
  auto it = lights_.find(key);
  if (child && child->parent() == canvas->transform() && it != lights_.end() && !Gone(it->second.m_Light.get())) {
    Join(it->second, id);
    SetLightOn(key, true);
    return;
  }
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetParent(canvas->transform(), false);
  go->transform()->SetLocalEulerAngles(engine::Vector3(35.432f, -97.789f, 162.126f));
  engine::Light* light = AddDirectionalLight(go);
  light->cullingMask = LayerMaskOf(key == 2 ? "UI2" : "UI");
  light->intensity = 1.0f;
  light->bounceIntensity = 0.0f;
  // The side's light made again (the old one destroyed or going at this
  // frame's end, or taken off the canvas) takes the old one's dolls over; an
  // old one still standing elsewhere goes, rather than lighting beside it
  // for the run.
  if (it == lights_.end()) {
    lights_.insert_or_assign(key, ModelLightInfo(key, id, light));
    return;
  }
  if (it->second.m_Light) engine::Object::Destroy(it->second.m_Light->gameObject());
  it->second = TakeOver(it->second, key, id, light);
}

int ShowUIModel::CreateUIModelRT(int side, const std::string& modelName, bool withLight, int scale,
                                 const engine::Vector3& pos, const engine::Vector3& rotation,
                                 engine::Transform* parent, int width, int height, engine::RawImage* image, bool mask,
                                 ObjectCallback loaded) {
  DollControl::CheckRTSize(width, height, "ShowUIModel.CreateUIModelRT");
  const int key = side + m_RTKeyOffset;
  const std::string name = modelName + "_" + std::to_string(key) + "_uidoll_rt";
  std::weak_ptr<ShowUIModel*> self = self_;
  DollControl* doll = DollControl::CreateDollAsync(
      modelName, scale, name, parent, pos, rotation, DollTypeEnum::UIShowRt, false, false, false,
      [self, side, loaded](DollControl* d) {
        if (auto owner = self.lock(); owner && *owner) (*owner)->OnRTDollLoaded(d, side, loaded);
      },
      true, width, height);
  engine::GameObject* go = doll->gameObject();
  go->transform()->SetLocalEulerAngles(rotation);
  const float s = static_cast<float>(scale) / 100.0f;
  go->transform()->SetLocalScale(engine::Vector3(s, s, s));
  if (image) doll->SetImageRT(image, mask);
  const int id = doll->OwnerId();
  loading_.emplace_back(id, doll);
  if (withLight) RegisterRTLight(key, id);
  ForgetWhenReleased(doll, id);
  return id;
}

void ShowUIModel::RegisterRTLight(int key, int id) {
  // Every doll that shows by the side's light holds it, so that the light
  // stays while any of them does.
  auto it = lights_.find(key);
  if (it != lights_.end() && !Gone(it->second.m_Light.get())) {
    Join(it->second, id);
    return;
  }
  engine::GameObject* camObj = camera::RTCameraCtrl::GetRTCamreaObj(id);
  if (!camObj) {
    if (it != lights_.end()) Join(it->second, id);
    return;
  }
  engine::GameObject* go = engine::GameObject::Create("UIModelRTLight");
  go->transform()->SetParent(camObj->transform()->parent(), false);
  engine::Light* light = AddDirectionalLight(go);
  light->cullingMask = LayerMaskOf(key - m_RTKeyOffset == 1 ? "UIRT" : "UI2");
  // The side's light made again (a screen destroyed it, or what it stood
  // under) takes the old one's dolls over.
  if (it == lights_.end()) lights_.insert_or_assign(key, ModelLightInfo(key, id, light));
  else it->second = TakeOver(it->second, key, id, light);
}

void ShowUIModel::OnRTDollLoaded(DollControl* doll, int side, const ObjectCallback& loaded) {
  const int id = doll->OwnerId();
  if (auto it = FindId(loading_, id); it != loading_.end()) loading_.erase(it);
  dolls_.emplace_back(id, doll);
  if (!loaded) return;
  // The callback may let go of this instance (a collection may run in it).
  const std::shared_ptr<ShowUIModel*> alive = self_;
  loaded(doll->DollObj());
  if (!*alive) return;
  // The callback may have removed the doll.
  if (side != 1 && Doll(id)) Doll(id)->SetLayerID("UI2");
}

// ---- removal -------------------------------------------------------------------

void ShowUIModel::UnregisterLight(int id) {
  for (auto it = lights_.begin(); it != lights_.end(); ++it) {
    ModelLightInfo& info = it->second;
    auto at = std::find(info.m_IDList.begin(), info.m_IDList.end(), id);
    if (at == info.m_IDList.end()) continue;
    info.m_IDList.erase(at);
    if (--info.m_UseCount == 0) {
      if (info.m_Light) engine::Object::Destroy(info.m_Light->gameObject());
      lights_.erase(it);
    }
    return;
  }
}

void ShowUIModel::ForgetWhenReleased(DollControl* doll, int id) {
  std::weak_ptr<ShowUIModel*> self = self_;
  doll->SetOnReleased([self, id] {
    if (auto owner = self.lock(); owner && *owner) (*owner)->ForgetDoll(id);
  });
}

void ShowUIModel::ForgetDoll(int id) {
  lastPlay_.erase(id);
  // Removal through this class takes the doll out first: then it is not found.
  bool found = false;
  if (auto it = FindId(dolls_, id); it != dolls_.end()) {
    dolls_.erase(it);
    found = true;
  }
  if (auto it = FindId(loading_, id); it != loading_.end()) {
    loading_.erase(it);
    found = true;
  }
  if (found) UnregisterLight(id);
}

void ShowUIModel::RemoveModelDoll(int id) {
  lastPlay_.erase(id);
  if (auto it = FindId(dolls_, id); it != dolls_.end()) {
    UnregisterLight(id);
    engine::Ref<DollControl> doll = it->second;
    dolls_.erase(it);
    if (doll) doll->Release();
    return;
  }
  // A render-texture doll still loading: its load is cancelled and its
  // anchor goes, so that no model arrives for an id the scripts gave up.
  if (auto it = FindId(loading_, id); it != loading_.end()) {
    UnregisterLight(id);
    engine::Ref<DollControl> doll = it->second;
    loading_.erase(it);
    if (!doll) return;
    engine::GameObject* anchor = doll->gameObject();
    doll->Release();
    if (anchor) engine::Object::Destroy(anchor);
  }
}

void ShowUIModel::ClearAllModeDoll() {
  auto dolls = std::move(dolls_);
  auto loading = std::move(loading_);
  dolls_.clear();
  loading_.clear();
  lastPlay_.clear();
  for (auto& [id, doll] : dolls)
    if (doll) doll->Release();
  for (auto& [id, doll] : loading) {
    if (!doll) continue;
    engine::GameObject* anchor = doll->gameObject();
    doll->Release();
    if (anchor) engine::Object::Destroy(anchor);
  }
  for (auto& [key, info] : lights_)
    if (info.m_Light) engine::Object::Destroy(info.m_Light->gameObject());
  lights_.clear();
}

// ---- per doll ------------------------------------------------------------------

void ShowUIModel::SetRot(int id, float yaw) {
  if (DollControl* d = Doll(id)) d->SetRot(engine::Vector3(0.0f, yaw, 0.0f));
}

void ShowUIModel::SetPosAndRot(int id, const engine::Vector3& pos, const engine::Quaternion& rot,
                               const engine::Vector3& scale) {
  if (DollControl* d = Doll(id)) d->SetPosRotScale(pos, rot, scale);
}

void ShowUIModel::SetModelActive(int id, bool active) {
  if (DollControl* d = Doll(id)) d->SetModelActive(active);
}

void ShowUIModel::IsSetCustomCtrlModel(int id, bool flag) {
  if (DollControl* d = Doll(id)) d->SetCustomCtrlModel(flag, true);
}

engine::GameObject* ShowUIModel::GetModelObj(int id) {
  DollControl* d = Doll(id);
  return d ? d->ModelObj() : nullptr;
}

engine::GameObject* ShowUIModel::GetTextureRTObj(int id) {
  DollControl* d = Doll(id);
  return d ? d->TextureRTObj() : nullptr;
}

float ShowUIModel::GetModelAnimationLength(int id, AnimType type) {
  DollControl* d = Doll(id);
  ActorCtrlBase* actor = d ? d->ActorCtrl() : nullptr;
  AnimationCtrl* anim = actor ? actor->AnimCtrl() : nullptr;
  return anim ? anim->GetAnimLength(type) : -1.0f;
}

void ShowUIModel::ModelPlayAnimation(int id, AnimType type) {
  DollControl* d = Doll(id);
  ActorCtrlBase* actor = d ? d->ActorCtrl() : nullptr;
  if (!actor) return;
  actor->PlayAnim(type, kFadeTime);
  // The clip played now is the doll's: the return to idle of one played
  // before it (which would cut this one short) is void.
  const std::uint64_t play = ++playCount_;
  lastPlay_[id] = play;
  const float t = GetModelAnimationLength(id, type);
  // A model without animation control has no length to wait for.
  if (type == AnimType::SPE_IDLE || t < 0.0f) return;
  std::weak_ptr<ShowUIModel*> self = self_;
  DelayCall(t, [self, id, play] {
    auto owner = self.lock();
    ShowUIModel* show = owner ? *owner : nullptr;
    if (!show) return;
    auto latest = show->lastPlay_.find(id);
    if (latest == show->lastPlay_.end() || latest->second != play) return;
    show->lastPlay_.erase(latest);
    DollControl* doll = show->Doll(id);
    if (ActorCtrlBase* a = doll ? doll->ActorCtrl() : nullptr) a->PlayAnim(AnimType::IDLE, kFadeTime);
  });
}

void ShowUIModel::DollControlPlayAnimation(engine::GameObject* carrier, AnimType type) {
  DollControl* d = carrier ? carrier->GetComponent<DollControl>() : nullptr;
  if (d) ModelPlayAnimation(d->OwnerId(), type);
}

void ShowUIModel::DelayCall(float delay, std::function<void()> action) {
  ui::Tweens::DelayedCall(delay, [action = std::move(action)] {
    if (action) action();
  });
}

// ---- lights --------------------------------------------------------------------

void ShowUIModel::SetLightOn(int key, bool on) {
  if (engine::Light* l = LightOf(key)) l->gameObject()->SetActive(on);
}

void ShowUIModel::ModifyLight(int key, float intensity, float bounceIntensity) {
  if (engine::Light* l = LightOf(key)) {
    l->intensity = intensity;
    l->bounceIntensity = bounceIntensity;
  }
}

void ShowUIModel::ModifyLightTrans(int key, const engine::Transform* reference) {
  engine::Light* l = LightOf(key);
  if (l && reference) l->transform()->SetLocalRotation(reference->localRotation());
}

void ShowUIModel::ModifyLightRotation(int key, const engine::Vector3& euler) {
  if (engine::Light* l = LightOf(key)) l->transform()->SetLocalEulerAngles(euler);
}

}  // namespace characters
