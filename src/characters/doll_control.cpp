#include "characters/doll_control.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "assets/resource_manager.h"
#include "camera/rt_camera_ctrl.h"
#include "characters/actor_ctrl_base.h"
#include "characters/upper_layers.h"
#include "engine/animation/animation.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/core/routine.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "script/util.h"

namespace characters {

namespace {

using assets::ResourceManager;
using camera::RTCameraCtrl;
using engine::Debug;
using engine::GameObject;
using engine::LayerMask;
using engine::Vector3;

constexpr const char* kMaterialPath = "Material/UI_NoAlpha";
constexpr const char* kBoxGoldEffect = "BCommon_Box_Gold";
constexpr const char* kDieEffect = "BCommon_Die_01";

std::shared_ptr<engine::Material>& SharedMaterial() {
  static std::shared_ptr<engine::Material> m;
  return m;
}

// The material is loaded once per process; a world reset lets it load again.
[[maybe_unused]] const engine::ResetRegistration kReset{"characters::DollControl", engine::reset_rank::kWorld,
                                                         [] { SharedMaterial().reset(); }};

DollControl* MakeDollObject(const std::string& objName) {
  GameObject* go = GameObject::Create(objName);
  DollControl* doll = go->GetComponent<DollControl>();
  return doll ? doll : go->AddComponent<DollControl>();
}

}  // namespace

std::shared_ptr<engine::Material> DollControl::SharedImageMaterial() { return SharedMaterial(); }

// ---- creation ----

DollControl* DollControl::CreateDollAsync(const std::string& modelName, int modelScale, const std::string& objName,
                                          engine::Transform* parent, const Vector3& localPos,
                                          const Vector3& localEuler, DollTypeEnum dollType, bool addNavAgent,
                                          bool isUIShow, bool addCollider, LoadedCallback loaded, bool useRTCamera,
                                          int rtWidth, int rtHeight) {
  if (useRTCamera) CheckRTSize(rtWidth, rtHeight, "DollControl.CreateDollAsync");
  DollControl* doll = MakeDollObject(objName);
  GameObject* dollObj = doll->gameObject();
  if (useRTCamera) {
    GameObject* camObj = RTCameraCtrl::GetRTCamreaObj(doll->OwnerId());
    if (camObj && !parent) parent = camObj->transform();
    // A camera without its texture draws onto the screen, over the scene:
    // it stays off until the model's texture is made and set as its target.
    if (engine::Camera* cam = RTCameraCtrl::GetRTCamrea(doll->OwnerId())) cam->SetEnabled(false);
    doll->m_HasRTCamera = true;
    doll->m_RTWidth = rtWidth;
    doll->m_RTHeight = rtHeight;
  }
  engine::Transform* t = dollObj->transform();
  t->SetParent(parent, false);
  t->SetLocalPosition(localPos);
  t->SetLocalEulerAngles(localEuler);
  const float s = static_cast<float>(modelScale) / 100.0f;
  t->SetLocalScale(Vector3(s, s, s));
  doll->InitDollAsync(dollObj, modelName, dollType, modelScale, isUIShow, std::move(loaded));
  doll->AddAgentAndCollider(addNavAgent, addCollider);
  return doll;
}

DollControl* DollControl::CreateDoll(const std::string& modelName, int modelScale, const std::string& objName,
                                     engine::Transform* parent, DollTypeEnum dollType, bool addNavAgent,
                                     bool isUIShow, bool addCollider) {
  GameObject* dollObj = GameObject::Create(objName);
  dollObj->transform()->SetParent(parent, false);
  dollObj->transform()->SetLocalPosition(Vector3(0.0f));
  DollControl* doll = dollObj->GetComponent<DollControl>();
  if (!doll) doll = dollObj->AddComponent<DollControl>();
  doll->InitDoll(dollObj, modelName, dollType, modelScale, isUIShow);
  doll->AddAgentAndCollider(addNavAgent, addCollider);
  return doll;
}

void DollControl::InitDollAsync(GameObject* dollObj, const std::string& modelName, DollTypeEnum dollType,
                                int modelScale, bool isUIShow, LoadedCallback loaded) {
  m_DollObj = engine::Ref<GameObject>(dollObj);
  ModelName = modelName;
  DollType = dollType;
  ModelScale = modelScale;
  IsUIShow = isUIShow;
  LoadModelAsync(false, [this, isUIShow, loaded = std::move(loaded)] { OnDollLoaded(isUIShow, loaded); });
  if (dollType == DollTypeEnum::UIShowRt) {
    dollObj->SetLayer(LayerMask::NameToLayer("UIRT"));
  } else if (isUIShow) {
    dollObj->SetLayer(LayerMask::NameToLayer("UI"));
  }
}

void DollControl::InitDoll(GameObject* dollObj, const std::string& modelName, DollTypeEnum dollType, int modelScale,
                           bool isUIShow) {
  m_DollObj = engine::Ref<GameObject>(dollObj);
  ModelName = modelName;
  DollType = dollType;
  ModelScale = modelScale;
  IsUIShow = isUIShow;
  LoadModelSync(true);
  const int ui = LayerMask::NameToLayer("UI");
  dollObj->SetLayer(ui);
  if (m_ModelObj && isUIShow) script::Util::SetLayer(m_ModelObj.get(), ui);
}

void DollControl::AddAgentAndCollider(bool addNavAgent, bool addCollider) {
  if (!addNavAgent) return;
  GameObject* go = gameObject();
  engine::NavMeshAgent* agent = go->GetComponent<engine::NavMeshAgent>();
  if (!agent) agent = go->AddComponent<engine::NavMeshAgent>();
  m_NavAgent = engine::Ref<engine::NavMeshAgent>(agent);
  agent->radius = 0.1f;
  agent->obstacleAvoidanceType = engine::ObstacleAvoidanceType::NoObstacleAvoidance;
  if (!addCollider) return;
  engine::CapsuleCollider* c = go->GetComponent<engine::CapsuleCollider>();
  if (!c) c = go->AddComponent<engine::CapsuleCollider>();
  c->set_radius(0.5f);
  c->set_height(1.7f);
  c->set_center(Vector3(0.0f, 1.7f * 0.5f, 0.0f));
}

// ---- loading ----

void DollControl::LoadModelAsync(bool syncTransform, std::function<void()> then) {
  if (ModelName.empty() || DollType == DollTypeEnum::None) return;
  engine::Transform* t = gameObject()->transform();
  const Vector3 p = t->position();
  const float yaw = t->localEulerAngles().y * 0.017453292f;
  engine::Ref<DollControl> self(this);
  m_LoadingModel = ModelName;
  m_InLoadCall = true;
  m_LoadRequestID = ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(
      1, 1, p.x, p.y, p.z, std::sin(yaw), std::cos(yaw), ModelName, ModelScale,
      [self, syncTransform, name = ModelName, then = std::move(then)](core::PoolCtrl* loaded) {
        if (DollControl* d = self.get()) {
          d->OnActorLoaded(loaded, syncTransform, then);
        } else if (auto* actor = dynamic_cast<ActorCtrlBase*>(loaded)) {
          // The doll went without closing its load:
          // the model and its asset use go back.
          actor->Release();
          ResourceManager::ReleaseResource(name);
        }
      });
  m_InLoadCall = false;
}

void DollControl::CancelLoad() {
  if (m_LoadRequestID == 0) return;
  ResourceManager::CloseCallBack(m_LoadRequestID);
  m_LoadRequestID = 0;
  // A model that came inside the load call and waits for its frame goes
  // back to its pool unseen.
  m_Routines.Stop(m_Arrival);
  m_Arrival = {};
  if (ActorCtrlBase* actor = m_ArrivedActor.get()) actor->Release();
  m_ArrivedActor.reset();
  ResourceManager::ReleaseResource(m_LoadingModel);
  m_LoadingModel.clear();
}

void DollControl::OnActorLoaded(core::PoolCtrl* loaded, bool syncTransform, const std::function<void()>& then) {
  if (m_InLoadCall) {
    // The model's bundle was at hand and the loader answered inside the
    // call. The creator still gets the doll only after the call has
    // returned and the doll is set up, in a later frame, as for any load.
    m_ArrivedActor = engine::Ref<ActorCtrlBase>(dynamic_cast<ActorCtrlBase*>(loaded));
    m_Arrival = m_Routines.Start(DeliverArrival(syncTransform, then));
    return;
  }
  m_LoadRequestID = 0;
  const std::string name = std::move(m_LoadingModel);
  m_LoadingModel.clear();
  m_ActorCtrl = engine::Ref<ActorCtrlBase>(dynamic_cast<ActorCtrlBase*>(loaded));
  // None came (no bundle, no pool, no clone): no model will give the load's
  // use of the asset back, so it goes now.
  if (!loaded) ResourceManager::ReleaseResource(name);
  TakeModel();
  if (syncTransform) SyncModelTransform();
  if (then) then();
}

engine::Routine DollControl::DeliverArrival(bool syncTransform, std::function<void()> then) {
  co_await engine::NextFrame{};
  m_Arrival = {};
  if (gameObject()->destroyQueued()) {
    // The doll goes at the end of this frame: the model goes back unseen.
    CancelLoad();
    co_return;
  }
  const engine::Ref<ActorCtrlBase> arrived = m_ArrivedActor;
  m_ArrivedActor.reset();
  OnActorLoaded(arrived.get(), syncTransform, then);
}

void DollControl::TakeModel() {
  ActorCtrlBase* actor = m_ActorCtrl.get();
  if (!actor) return;
  m_ModelObj = engine::Ref<GameObject>(actor->gameObject());
  m_ModelMaterials = MaterialListsOf(actor->gameObject());
  m_Animation = engine::Ref<engine::Animation>(actor->gameObject()->GetComponentInChildren<engine::Animation>());
}

void DollControl::LoadModelSync(bool syncTransform) {
  if (ModelName.empty() || DollType == DollTypeEnum::None) return;
  core::PoolCtrl* loaded =
      ResourceManager::LoadPrefabSyncAndCreateActorCtrl(1, 1, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, ModelName, ModelScale);
  m_ActorCtrl = engine::Ref<ActorCtrlBase>(dynamic_cast<ActorCtrlBase*>(loaded));
  TakeModel();
  if (syncTransform) SyncModelTransform();
}

void DollControl::OnDollLoaded(bool isUIShow, const LoadedCallback& loaded) {
  if (m_ReleasePending) {
    m_ReleasePending = false;
    Release();
    return;
  }
  if (m_ModelObj) {
    if (DollType == DollTypeEnum::UIShowRt) {
      MakeRenderTexture();
    } else if (isUIShow) {
      SetLayerID("UI");
    }
  }
  if (loaded) loaded(this);
}

void DollControl::OnDollReloaded(const LoadedCallback& loaded) {
  if (m_ReleasePending) {
    m_ReleasePending = false;
    Release();
    return;
  }
  if (m_ModelObj && DollType == DollTypeEnum::UIShowRt) MakeRenderTexture();
  if (loaded) loaded(this);
}

void DollControl::MakeRenderTexture() {
  SetLayerID("UIRT");
  // A re-created model draws into a fresh texture: the one before it is
  // freed, taken off the camera and off the image (which binds the new one).
  if (m_RenderTexture) {
    engine::Camera* cam = RTCameraCtrl::GetRTCamrea(OwnerId());
    if (cam && cam->targetTexture() == m_RenderTexture) cam->set_targetTexture(nullptr);
    engine::RawImage* image = m_imageRT.get();
    if (image && image->texture == m_RenderTexture) image->texture = nullptr;
    m_RenderTexture->Release();
    m_RenderTexture.reset();
  }
  m_RenderTexture = std::make_shared<engine::RenderTexture>(m_RTWidth, m_RTHeight, RTCameraCtrl::texture_depth,
                                                            RTCameraCtrl::texture_format());
  m_RenderTexture->antiAliasing = RTCameraCtrl::antiAliasing;
  // The camera draws into the texture from now on, with or without an image
  // showing it; it never draws onto the screen.
  if (engine::Camera* cam = RTCameraCtrl::GetRTCamrea(OwnerId())) {
    cam->set_targetTexture(m_RenderTexture);
    cam->SetEnabled(true);
  }
  if (GameObject* camObj = RTCameraCtrl::GetRTCamreaObj(OwnerId())) camObj->SetActive(true);
}

void DollControl::TryReCreateDoll(const std::string& modelName, int modelScale, LoadedCallback loaded) {
  // The old model goes back under its own name before the new name is
  // kept, so that its asset use, not the new one's, is dropped; a load
  // still pending is closed, so that only the new model arrives.
  CancelLoad();
  if (m_ModelObj) DeleteModel();
  ModelName = modelName;
  ModelScale = modelScale;
  LoadModelAsync(false, [this, loaded = std::move(loaded)] { OnDollReloaded(loaded); });
}

// ---- placement ----

void DollControl::SyncModelTransform() {
  GameObject* model = m_ModelObj.get();
  if (IsCustomCtrlModel || !model) return;
  engine::Transform* doll = gameObject()->transform();
  engine::Transform* t = model->transform();
  t->SetLocalPosition(Vector3(0.0f));
  t->SetPosition(doll->position());
  t->SetLocalRotation(doll->localRotation());
  t->SetLocalScale(doll->localScale());
}

void DollControl::SetPosRot(const Vector3& pos, const engine::Quaternion& localRot, bool stopAgent) {
  engine::NavMeshAgent* agent = m_NavAgent.get();
  if (agent && stopAgent) agent->SetEnabled(false);
  engine::Transform* t = gameObject()->transform();
  t->SetPosition(pos);
  t->SetLocalRotation(localRot);
  SyncModelTransform();
  if (agent && !stopAgent) {
    agent->SetEnabled(true);
    agent->Warp(pos);
  }
}

void DollControl::SetPosRotScale(const Vector3& pos, const engine::Quaternion& localRot,
                                 const Vector3& localScale) {
  engine::Transform* t = gameObject()->transform();
  t->SetPosition(pos);
  t->SetLocalRotation(localRot);
  t->SetLocalScale(localScale);
  SyncModelTransform();
  if (engine::NavMeshAgent* agent = m_NavAgent.get()) agent->Warp(pos);
}

void DollControl::SetRot(const Vector3& localEuler) {
  gameObject()->transform()->SetLocalEulerAngles(localEuler);
  SyncModelTransform();
}

void DollControl::SetBornPos(const Vector3& pos, float yaw) {
  engine::Transform* t = gameObject()->transform();
  t->SetPosition(pos);
  t->SetRotation(engine::Euler(0.0f, yaw, 0.0f));
  if (engine::NavMeshAgent* agent = m_NavAgent.get()) agent->Warp(pos);
}

void DollControl::SetPosOffset(const Vector3& offset) {
  engine::Transform* t = gameObject()->transform();
  t->SetPosition(t->position() + offset);
}

void DollControl::SetCustomCtrlModel(bool custom, bool copy) {
  IsCustomCtrlModel = custom;
  GameObject* model = m_ModelObj.get();
  if (!copy || !model) return;
  engine::Transform* doll = gameObject()->transform();
  engine::Transform* m = model->transform();
  if (!custom) {
    doll->SetPosition(m->position());
    doll->SetRotation(m->rotation());
    if (engine::NavMeshAgent* agent = m_NavAgent.get()) agent->Warp(m->position());
  } else {
    m->SetPosition(doll->position());
    m->SetRotation(doll->rotation());
  }
}

// ---- layers and the render texture ----

void DollControl::SetLayerID(const std::string& layerName) { SetLayerID(LayerMask::NameToLayer(layerName)); }

void DollControl::SetLayerID(int layer) {
  m_LayerID = layer;
  m_CullingMask = LayerMask::GetMask({LayerMask::LayerToName(layer)});
  if (GameObject* model = m_ModelObj.get()) script::Util::SetLayer(model, layer);
}

void DollControl::SetImageRT(engine::RawImage* image, bool mask) {
  m_EnableMask = mask;
  if (!image) return;
  m_imageRT = engine::Ref<engine::RawImage>(image);
  image->gameObject()->SetActive(false);
}

std::optional<int> DollControl::ScaleHundredths(float scale) {
  if (!(std::fabs(scale) * 100.0f < 2147483648.0f)) return std::nullopt;
  return static_cast<int>(scale * 100.0f);
}

void DollControl::CheckRTSize(int width, int height, const std::string& who) {
  if (width >= 1 && width <= kMaxRTSide && height >= 1 && height <= kMaxRTSide) return;
  throw std::invalid_argument(who + ": no render texture of " + std::to_string(width) + "x" + std::to_string(height) +
                              " pixels (each side 1 to " + std::to_string(kMaxRTSide) + ")");
}

void DollControl::SetRTWidthAndHeight(int width, int height) {
  CheckRTSize(width, height, "DollControl.SetRTWidthAndHeight");
  m_RTWidth = width;
  m_RTHeight = height;
}

void DollControl::UpdateRenderTexture() {
  engine::RawImage* image = m_imageRT.get();
  if (!image || !m_RenderTexture) return;
  if (!image->texture) {
    image->gameObject()->SetActive(true);
    image->texture = m_RenderTexture;
    // Each image wears its own copy of the shared material, so that one
    // doll's mask does not change the mask of every image showing a doll.
    const std::shared_ptr<engine::Material>& shared = SharedMaterial();
    image->set_material(shared ? engine::Material::Instance(*shared) : nullptr);
    if (auto mat = image->material()) mat->SetFloat("_EnableMask", m_EnableMask ? 1.0f : 0.0f);
  }
  if (engine::Camera* cam = RTCameraCtrl::GetRTCamrea(OwnerId())) {
    cam->set_targetTexture(m_RenderTexture);
    cam->cullingMask = m_CullingMask;
    cam->Render();
  }
}

// ---- model access ----

void DollControl::SetModelActive(bool active) {
  if (GameObject* model = m_ModelObj.get()) model->SetActive(active);
}

void DollControl::SetActorCtrl(ActorCtrlBase* actor) {
  if (!m_ActorCtrl) m_ActorCtrl = engine::Ref<ActorCtrlBase>(actor);
}

ActorCtrlBase* DollControl::ActorCtrl() {
  if (m_ActorCtrl || !m_ModelObj) return m_ActorCtrl.get();
  ActorCtrlBase* found = m_ModelObj->GetComponent<ActorCtrlBase>();
  if (!found) {
    Debug::LogError("Can't find Component 'KyrelActorCtrl'");
    return nullptr;
  }
  m_ActorCtrl = engine::Ref<ActorCtrlBase>(found);
  Debug::Log("### m_ActorCtrl:" + std::to_string(found->GetInstanceID()) +
             ",ModelObj:" + std::to_string(m_ModelObj->GetInstanceID()));
  return found;
}

engine::Animation* DollControl::AniCtrl() const { return m_Animation.get(); }
GameObject* DollControl::ModelObj() const { return m_ModelObj.get(); }
GameObject* DollControl::DollObj() const { return m_DollObj.get(); }
engine::NavMeshAgent* DollControl::NavAgent() const { return m_NavAgent.get(); }
GameObject* DollControl::TextureRTObj() const {
  engine::RawImage* image = m_imageRT.get();
  return image ? image->gameObject() : nullptr;
}

// ---- release and death ----

void DollControl::RestoreModelForPool() {
  RestoreModelForPool(m_ModelObj.get(), IsUIShow || DollType == DollTypeEnum::UIShowRt);
  PutBackMaterialLists(m_ModelObj.get(), m_ModelMaterials);
  m_ModelMaterials.clear();
}

DollControl::MaterialLists DollControl::MaterialListsOf(GameObject* model) {
  MaterialLists lists;
  if (!model) return lists;
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true))
    lists.emplace_back(engine::Ref<engine::Renderer>(r), r->sharedMaterials());
  return lists;
}

void DollControl::PutBackMaterialLists(GameObject* model, const MaterialLists& lists) {
  if (!model) return;
  for (const auto& [renderer, materials] : lists) {
    engine::Renderer* r = renderer.get();
    // A renderer taken off the model meanwhile is no longer the model's.
    if (!r || !r->transform()->IsChildOf(model->transform())) continue;
    if (r->sharedMaterials() != materials) r->set_sharedMaterials(materials);
  }
}

void DollControl::RestoreModelForPool(GameObject* model, bool shownInUI) {
  if (!model) return;
  if (shownInUI || model->layer() == LayerMask::NameToLayer("ShadowCaster")) {
    if (engine::Transform* shadow = model->transform()->Find("Shadow");
        shadow && shadow->parent() == model->transform() && !shadow->gameObject()->activeSelf())
      shadow->gameObject()->SetActive(true);
    script::Util::SetLayer(model, LayerMask::NameToLayer("Character"));
  }
  engine::BoxCollider* box = model->GetComponentInChildren<engine::BoxCollider>(true);
  if (box && !box->gameObject()->activeSelf()) box->gameObject()->SetActive(true);
}

void DollControl::Release() {
  CancelLoad();
  RestoreModelForPool();
  // The camera goes back whatever the doll's type now is: one taken at
  // creation for a doll of another type (or one whose type a script
  // changed since) would stay for the run otherwise.
  if (DollType == DollTypeEnum::UIShowRt || m_HasRTCamera) {
    m_HasRTCamera = false;
    if (engine::Camera* cam = RTCameraCtrl::GetRTCamrea(OwnerId())) {
      cam->set_targetTexture(nullptr);
      RTCameraCtrl::DeleteRTCameraObj(OwnerId());
    }
    m_RenderTexture.reset();
    if (engine::RawImage* image = m_imageRT.get()) image->texture = nullptr;
  }
  // Without an actor the load was closed above and will never finish the
  // release: it ends here. The mark stays so that a load started again
  // before the object goes (at the end of the frame) releases what it brings.
  if (m_ActorCtrl)
    DeleteModel();
  else
    m_ReleasePending = true;
  ModelName.clear();
  DollType = DollTypeEnum::None;
  if (GameObject* doll = m_DollObj.get()) {
    m_DollObj.reset();
    engine::Object::Destroy(doll);
  }
  if (m_OnReleased) {
    const std::function<void()> action = std::move(m_OnReleased);
    m_OnReleased = nullptr;
    action();
  }
}

void DollControl::DeleteModel() {
  ActorCtrlBase* actor = m_ActorCtrl.get();
  if (!actor) return;
  // The model goes back as a scene model, whoever gives it back: the next
  // doll of that model (a scene's) takes it from the pool as it is.
  RestoreModelForPool();
  m_ModelObj.reset();
  actor->Release();
  ResourceManager::ReleaseResource(ModelName);
  m_ActorCtrl.reset();
  m_Animation.reset();
}

void DollControl::Die(bool goldBox) {
  if (ActorCtrlBase* actor = m_ActorCtrl.get()) {
    // The model is given back when its death ends; only then may its asset
    // go (dropping it now would clear the pool under the dying model).
    // It goes back as a scene model too, as Release gives one back; it dies
    // where it was shown, so only then.
    actor->AfterRelease([name = ModelName, model = engine::Ref<GameObject>(m_ModelObj.get()),
                         shownInUI = IsUIShow || DollType == DollTypeEnum::UIShowRt,
                         materials = std::move(m_ModelMaterials)] {
      RestoreModelForPool(model.get(), shownInUI);
      PutBackMaterialLists(model.get(), materials);
      ResourceManager::ReleaseResource(name);
    });
    if (goldBox) {
      actor->Die(std::string());
      const Vector3 p = actor->transform()->position();
      if (IBattleEffectLayer* battle = GetUpperLayers().battle)
        battle->PlayEffectOnPosition(kBoxGoldEffect, p.x, p.y, p.z, 2.0f);
    } else {
      actor->Die(kDieEffect);
    }

    m_ModelObj.reset();
    m_ModelMaterials.clear();
    m_ActorCtrl.reset();
    m_Animation.reset();
  }
  if (GameObject* doll = m_DollObj.get()) {
    m_DollObj.reset();
    engine::Object::Destroy(doll);
  }
}

// ---- engine calls ----

void DollControl::Awake() {
  if (SharedMaterial()) return;
  SharedMaterial() = engine::Resources::Load<engine::Material>(kMaterialPath);
  if (!SharedMaterial()) Debug::LogError("!!!m_MatNoAlpha Error: m_MatNoAlpha not find!!!");
}

void DollControl::Update() {
  if (IsUpdate) SyncModelTransform();
  UpdateRenderTexture();
}

// Whatever the doll holds goes back with it, switched off or not: its model
// (which stands under its pool's root, not under the doll, and would stay
// shown), the model's asset use, a render-texture doll's camera and texture
// (which would go on drawing for the run), and the word to whoever keeps it.
void DollControl::OnDestroy() { Release(); }

}  // namespace characters
