#include "scenes/social/isle_of_conquest_scene_control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "camera/camera_module.h"
#include "camera/head_look_camera.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/math/random.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "ui/root/ui_manager.h"
#include "scenes/adventure/waypoint_walk.h"

namespace scenes {

using engine::Vector2;
using engine::Vector3;

IsleOfConquestSceneControl* IsleOfConquestSceneControl::Instance = nullptr;

// What a walk shares with the tweens it starts: they may outlive the
// routine (a stopped walk), so the flag they set lives here, not in the
// routine's frame.
struct IsleOfConquestSceneControl::Walk : WaypointWalk {};

namespace {

// Camera-aligned coordinates of a world vector, and back.
Vector3 ToCameraAxes(const engine::Camera& cam, const Vector3& v) { return cam.transform()->InverseTransformVector(v); }
Vector3 FromCameraAxes(const engine::Camera& cam, const Vector3& v) { return cam.transform()->TransformVector(v); }

using engine::Finite;

// A script forwarder in its slot: the one the slot held leaves the
// callback, so a second registration is heard once, not beside the first.
template <class... A>
void Replace(engine::Event<A...>& callback, std::optional<engine::ListenerId>& slot, std::function<void(A...)> fn) {
  if (slot) callback.RemoveListener(*slot);
  slot = callback.AddListener(std::move(fn));
}

template <class... A>
void Drop(engine::Event<A...>& callback, std::optional<engine::ListenerId>& slot) {
  if (slot) callback.RemoveListener(*slot);
  slot.reset();
}

// The engine's clamp: the lower limit is tested first.
float ClampLowFirst(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// The unsigned angle in degrees between two 2D directions (0 when either has no length).
float UnsignedAngle(const Vector2& a, const Vector2& b) {
  const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.0f;
  const float c = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
  return glm::degrees(std::acos(c));
}

}  // namespace

IsleOfConquestSceneControl::IsleOfConquestSceneControl()
    : m_TapRecognizer(std::make_shared<gestures::GkTapRecognizer>()),
      m_PanRecognizer(std::make_shared<gestures::GkPanRecognizer>(0.5f)) {}

IsleOfConquestSceneControl::~IsleOfConquestSceneControl() {
  // The engine's reset deletes objects without their destruction hook.
  if (Instance == this) Instance = nullptr;
}

// ---- lifecycle -------------------------------------------------------------------

void IsleOfConquestSceneControl::Awake() {
  Instance = this;
  m_SavedDistancePect = camera::HeadLookCamera::Patch_DistancePect;
  camera::HeadLookCamera::Patch_DistancePect = 0.0f;
  m_TapRecognizer->gestureRecognizedEvent.Add<&IsleOfConquestSceneControl::OnTap>(this);
  m_PanRecognizer->gestureCompleteEvent.Add<&IsleOfConquestSceneControl::OnPanComplete>(this);
  m_PanRecognizer->gestureRecognizedEvent.Add<&IsleOfConquestSceneControl::OnPan>(this);
  if (camera::HeadLookCameraConfig* look = HeadLook())
    m_DefaultLookOffset = look->m_CameraLookOffset;
  else
    engine::Debug::LogError("IsleOfConquestSceneControl: no HeadLookCameraConfigObj on " + gameObject()->name());
}

void IsleOfConquestSceneControl::OnEnable() {
  gestures::GestureKit::addGestureRecognizer(m_TapRecognizer);
  gestures::GestureKit::addGestureRecognizer(m_PanRecognizer);
}

void IsleOfConquestSceneControl::OnDisable() {
  gestures::GestureKit::removeGestureRecognizer(m_TapRecognizer);
  gestures::GestureKit::removeGestureRecognizer(m_PanRecognizer);
}

void IsleOfConquestSceneControl::Update() {
  SceneCharCtrl::Update();
  if (UpdateFun) UpdateFun();
}

void IsleOfConquestSceneControl::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  SceneCharCtrl::OnDestroy();
  camera::HeadLookCamera::Patch_DistancePect = m_SavedDistancePect;
  m_BoundPoints.clear();
}

IsleOfConquestSceneControl& IsleOfConquestSceneControl::Live(const char* entry) {
  if (!Instance) throw std::runtime_error(std::string("IsleOfConquestSceneControl.") + entry +
                                          ": no island scene controller is alive");
  return *Instance;
}

// ---- lookups ---------------------------------------------------------------------

engine::Camera* IsleOfConquestSceneControl::CurCamera() {
  if (engine::Camera* c = m_SceneCamera.get()) return c;
  engine::Camera* cam = nullptr;
  if (std::shared_ptr<camera::CameraModule> module = camera::FindCameraModule()) cam = module->GetCamera();
  if (!cam) cam = engine::Camera::main();
  m_SceneCamera = cam;
  return cam;
}

engine::Camera* IsleOfConquestSceneControl::UiCamera() {
  if (engine::Camera* c = m_UICamera.get()) return c;
  ui::UIManager* root = ui::UIManager::GetInst();
  m_UICamera = root ? root->UICamera() : nullptr;
  return m_UICamera.get();
}

camera::HeadLookCameraConfig* IsleOfConquestSceneControl::HeadLook() {
  if (m_HeadLookConfig) return m_HeadLookConfig.get();
  if (auto* obj = gameObject()->GetComponent<camera::HeadLookCameraConfigObj>()) m_HeadLookConfig = obj->m_Config;
  return m_HeadLookConfig.get();
}

Vector3 IsleOfConquestSceneControl::GetLookPoint() {
  const engine::Transform* t = CurCamera()->transform();
  return t->position() + t->forward() * kLookDistance;
}

// ---- characters ------------------------------------------------------------------

void IsleOfConquestSceneControl::CreatePlayer(const std::string& id, const std::string& modelName, float scale,
                                              std::function<void(engine::GameObject*)> loaded) {
  if (!std::isfinite(scale)) {
    engine::Debug::LogError("IsleOfConquestSceneControl.CreatePlayer: the scale of player " + id + " is not a number");
    return;
  }
  const std::optional<int> hundredths = DollControl::ScaleHundredths(scale);
  if (!hundredths) {
    engine::Debug::LogError("IsleOfConquestSceneControl.CreatePlayer: the scale of player " + id +
                            " is past any model's size");
    return;
  }
  auto onLoaded = [self = engine::Ref<IsleOfConquestSceneControl>(this), scale, fn = std::move(loaded),
                   id](DollControl* doll) mutable {
    if (!doll) return;
    doll->transform()->SetLocalScale(Vector3(scale));
    characters::ActorCtrlBase* actor = doll->ActorCtrl();
    if (actor)
      actor->transform()->SetLocalRotation(engine::kIdentity);
    else
      engine::Debug::LogWarning("IsleOfConquestSceneControl.CreatePlayer: no model came for the player " + id);
    if (fn) {
      // Called once, then let go of.
      std::function<void(engine::GameObject*)> call = std::move(fn);
      fn = nullptr;
      call(actor ? actor->gameObject() : nullptr);
    }
    // A walk the scripts began before the model came: the model joins it
    // where the doll is, walking, and follows the doll to the walk's end,
    // where the walk leaves it standing like any walker.
    if (self && self->IsWalking(id, doll)) {
      doll->SetCustomCtrlModel(false, false);
      doll->SyncModelTransform();
      if (actor) actor->PlayAnim(AnimType::WALK, kWalkFade);
      return;
    }
    doll->SetCustomCtrlModel(false, true);
    doll->IsCustomCtrlModel = true;
  };
  GetOrCreateDoll(modelName, *hundredths, id, m_dollRoot.get(this), Vector3(0.0f),
                  DollTypeEnum::Player, false, false, false, std::move(onLoaded));
}

void IsleOfConquestSceneControl::PlayPlayerAnime(int id, AnimType anim, bool stopDieFirst) {
  DollControl* doll = FindDoll(std::to_string(id));
  if (!doll) {
    engine::Debug::LogWarning("Can't find player Doll for id=" + std::to_string(id));
    return;
  }
  characters::ActorCtrlBase* actor = doll->ActorCtrl();
  if (!actor) {
    engine::Debug::LogWarning("IsleOfConquestSceneControl.PlayPlayerAnime: the model of player " +
                              std::to_string(id) + " has not loaded");
    return;
  }
  if (stopDieFirst) actor->StopAnim(AnimType::DIE);
  actor->PlayAnim(anim);
}

bool IsleOfConquestSceneControl::IsWalking(const std::string& id, const DollControl* doll) const {
  auto it = m_WalkRoutines.find(id);
  // The walk of a doll let go of lasts until it sees its doll go, a frame
  // later: the doll made anew under the id in the meantime is not walking.
  return it != m_WalkRoutines.end() && it->second.routine.running() && doll && FindDoll(id) == doll &&
         it->second.doll.get() == doll;
}

void IsleOfConquestSceneControl::StopWalk(const std::string& id) {
  auto it = m_WalkRoutines.find(id);
  if (it == m_WalkRoutines.end()) return;
  StopRoutine(it->second.routine);
  // Its tweens go with it, or they would pull the doll back toward its old point.
  if (it->second.walk) it->second.walk->KillTweens();
  if (DollControl* doll = FindDoll(id)) {
    doll->SyncModelTransform();
    doll->IsCustomCtrlModel = true;
  }
}

void IsleOfConquestSceneControl::MovePlayer(const std::string& id, const std::vector<float>& path,
                                            std::function<void()> done) {
  StopWalk(id);
  auto walk = std::make_shared<Walk>();
  const engine::Ref<DollControl> walker(FindDoll(id));
  const auto before = m_WalkRoutines.find(id);
  const std::shared_ptr<Walk> replaced = before == m_WalkRoutines.end() ? nullptr : before->second.walk;
  engine::RoutineHandle handle = StartRoutine(WalkPath(id, path, std::move(done), walk));
  // A walk that ended inside the start (a path of no point) has called its
  // function, and the script may have started the player's next walk from
  // there: that walk is in the table now and stays, to be replaced or
  // stopped like any later one.
  if (auto it = m_WalkRoutines.find(id); it != m_WalkRoutines.end() && it->second.walk != replaced) return;
  m_WalkRoutines[id] = WalkEntry{handle, walk, walker};
}

engine::Routine IsleOfConquestSceneControl::WalkPath(std::string id, std::vector<float> path,
                                                     std::function<void()> done, std::shared_ptr<Walk> walk) {
  engine::Ref<DollControl> doll(FindDoll(id));
  if (!doll) {
    if (done) done();
    engine::Debug::LogError(kMissingWalkDoll + id);
    co_return;
  }
  characters::ActorCtrlBase* actor = doll->ActorCtrl();
  const std::vector<Vector3> points = WaypointWalk::Path(path);
  if (actor) actor->PlayAnim(AnimType::WALK, kWalkFade);
  doll->SetCustomCtrlModel(false, true);
  for (std::size_t index = 0; index < points.size(); ++index) {
    walk->BeginSegment(doll->transform(), points[index], WalkSpeed, kTurnTime);
    // A doll destroyed on the way drops its tweens, which would leave the
    // walk waiting for ever: it ends with the doll (done is not called, as
    // for any walk that does not reach its last point).
    co_await engine::WaitUntil{[&] { return walk->arrived || !doll; }};
    if (!doll) {
      walk->KillTweens();
      if (auto it = m_WalkRoutines.find(id); it != m_WalkRoutines.end() && it->second.walk == walk)
        m_WalkRoutines.erase(it);
      engine::Debug::LogWarning("IsleOfConquestSceneControl: the doll of player " + id + " went during its walk");
      co_return;
    }
  }
  walk->move.reset();
  walk->turn.reset();
  doll->SyncModelTransform();  // the model stands where the walk ended, not a frame short of it
  doll->IsCustomCtrlModel = true;
  if (characters::ActorCtrlBase* idle = doll->ActorCtrl()) idle->PlayAnim(AnimType::NONE, kWalkFade);
  m_WalkRoutines.erase(id);
  if (done) done();
}

void IsleOfConquestSceneControl::Clear() {
  SceneCharCtrl::Clear();
  m_WalkRoutines.clear();
}

// ---- gestures --------------------------------------------------------------------

void IsleOfConquestSceneControl::OnTap(gestures::GkTapRecognizer& tap) {
  if (tap.isOnUI) return;
  engine::GameObject* tapped = nullptr;
  if (engine::Camera* cam = CurCamera()) {
    const engine::Ray ray = cam->ScreenPointToRay(Vector3(tap.touchLocation(), 0.0f));
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray, hit, kTapReach, kTapLayerMask)) {
      if (engine::Transform* parent = hit.transform()->parent()) tapped = parent->gameObject();
    }
  }
  if (OnGestureTapCallback.ListenerCount() > 0) OnGestureTapCallback.Invoke(tapped);
}

void IsleOfConquestSceneControl::OnPan(gestures::GkPanRecognizer& pan) {
  if (pan.isOnUI) return;
  engine::Camera* cam = CurCamera();
  camera::HeadLookCameraConfig* look = HeadLook();
  if (!cam || !look) return;
  Vector3 step = Vector3(-pan.deltaTranslation.x, 0.0f, -pan.deltaTranslation.y) * DragSpeed;
  // Keep the point ahead of the camera inside the bound rectangle.
  const Vector3 s = ToCameraAxes(*cam, GetLookPoint()) + step;
  if (s.x < m_BoundFarLeft.x)
    step.x += m_BoundFarLeft.x - s.x;
  else if (s.x > m_BoundNearRight.x)
    step.x += m_BoundNearRight.x - s.x;
  if (s.z < m_BoundNearRight.z)
    step.z += m_BoundNearRight.z - s.z;
  else if (s.z > m_BoundFarLeft.z)
    step.z += m_BoundFarLeft.z - s.z;
  // At most a tenth of the bound's width and depth per event.
  const Vector3 size = m_BoundNearRight - m_BoundFarLeft;
  step.x = ClampLowFirst(step.x, -0.1f * size.x, 0.1f * size.x);
  step.z = ClampLowFirst(step.z, 0.1f * size.z, -0.1f * size.z);
  const Vector3 world = FromCameraAxes(*cam, step);
  m_PanStep = Vector3(world.x, 0.0f, world.z);
  // A view that is not a number (a broken camera) must not carry the offset away.
  if (!Finite(m_PanStep)) m_PanStep = Vector3(0.0f);
  look->m_CameraLookOffset += m_PanStep;
  if (OnGesturePanCallback.ListenerCount() > 0) OnGesturePanCallback.Invoke(m_PanStep.x, m_PanStep.z);
}

void IsleOfConquestSceneControl::OnPanComplete(gestures::GkPanRecognizer& pan) {
  if (pan.isOnUI || OnGesturePanCompleteCallback.ListenerCount() == 0) return;
  OnGesturePanCompleteCallback.Invoke(pan.endPoint().x, pan.endPoint().y);
}

// ---- camera and bound ------------------------------------------------------------

void IsleOfConquestSceneControl::CameraFollowTarget(engine::Transform* target) {
  if (auto* follow = gameObject()->GetComponent<camera::HeadLookCamera>()) {
    follow->SetTarget(target, nullptr, false);
    follow->CameraAniState(true, false);
    follow->CameraAniState(false, false);
  } else {
    engine::Debug::LogError("IsleOfConquestSceneControl.CameraFollowTarget: no HeadLookCamera on " +
                            gameObject()->name());
  }
  if (camera::HeadLookCameraConfig* look = HeadLook()) look->m_CameraLookOffset = m_DefaultLookOffset;
}

bool IsleOfConquestSceneControl::ComputeBoundCorners(const std::vector<float>& points, const engine::Camera& cam,
                                                     Vector3& farLeft, Vector3& nearRight) {
  constexpr float kMax = std::numeric_limits<float>::max();
  float minX = kMax, minZ = kMax, maxX = -kMax, maxZ = -kMax;
  bool any = false;
  for (std::size_t k = 0; k + 1 < points.size(); k += 2) {
    const Vector3 c = ToCameraAxes(cam, Vector3(points[k], 0.0f, points[k + 1]));
    if (!Finite(c)) continue;  // a point that is not a number bounds nothing
    any = true;
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minZ = std::min(minZ, c.z);
    maxZ = std::max(maxZ, c.z);
  }
  if (!any) return false;
  farLeft = Vector3(minX, 0.0f, maxZ);
  nearRight = Vector3(maxX, 0.0f, minZ);
  return true;
}

// ---- the off-screen pointers -----------------------------------------------------

bool IsleOfConquestSceneControl::IsInFrustum(engine::Transform* target) {
  engine::Camera* cam = CurCamera();
  if (!target || !cam) return false;
  const Vector3 vp = cam->WorldToViewportPoint(target->position());
  // Behind the camera the viewport point is mirrored: such a target is never in view.
  return vp.z > 0.0f && vp.x >= 0.0f && vp.x <= 1.0f && vp.y >= 0.0f && vp.y <= 1.0f;
}

std::optional<Vector3> IsleOfConquestSceneControl::ProjectOntoNearPlane(engine::Transform* target) {
  engine::Camera* cam = CurCamera();
  if (!cam || !target) return std::nullopt;
  m_NearPlane.SetCamera(*cam);
  const Vector3 reference = m_NearPlane.Center + m_NearPlane.Forward;
  const Vector3 p = target->position();
  if (m_NearPlane.NearPlane.SameSide(p, reference)) return std::nullopt;
  Vector3 out{0.0f};
  if (!m_NearPlane.ProjectPoint(p, out)) return std::nullopt;
  return out;
}

void IsleOfConquestSceneControl::SetPointerRot(engine::Transform* target, engine::Transform* pointer) {
  engine::Camera* cam = CurCamera();
  engine::Camera* uiCam = UiCamera();
  if (!target || !pointer || !cam || !uiCam) {
    engine::Debug::LogWarning("IsleOfConquestSceneControl.SetPointerRot: no target, pointer or camera");
    return;
  }
  const Vector3 p = ProjectOntoNearPlane(target).value_or(target->position());
  const Vector3 uiCentre = uiCam->ViewportToWorldPoint(Vector3(m_ViewCentre, 0.0f));
  const Vector3 v = cam->WorldToViewportPoint(p);
  const Vector2 vp(v.x, v.y);
  const Vector3 uiTarget = uiCam->ViewportToWorldPoint(Vector3(vp, 0.0f));
  const engine::RaycastHit2D hit =
      engine::Physics2D::Linecast(Vector2(uiCentre.x, uiCentre.y), Vector2(uiTarget.x, uiTarget.y), kPointerStopMask);
  // Without a stop on the line the pointer stays where it stood.
  if (hit) pointer->SetPosition(Vector3(hit.point, 0.0f));
  Vector2 direction = vp - m_ViewCentre;
  const float len = glm::length(direction);
  direction = len > 1e-5f && std::isfinite(len) ? direction / len : Vector2(0.0f);
  const float angle = UnsignedAngle(Vector2(0.0f, -1.0f), direction);
  if (pointer->childCount() == 0) {
    engine::Debug::LogWarning("IsleOfConquestSceneControl.SetPointerRot: the pointer " +
                              pointer->gameObject()->name() + " has no arrow");
    return;
  }
  pointer->GetChild(0)->SetRotation(engine::Euler(0.0f, 0.0f, direction.x < 0.0f ? -angle : angle));
}

// ---- class-wide entry points -----------------------------------------------------

void IsleOfConquestSceneControl::Lua_CameraFollowTarget(engine::Transform* target) {
  Live("Lua_CameraFollowTarget").CameraFollowTarget(target);
}

void IsleOfConquestSceneControl::Lua_InitSceneBound(const std::vector<float>& points) {
  IsleOfConquestSceneControl& self = Live("Lua_InitSceneBound");
  if (points.size() % 2 != 0)
    throw std::invalid_argument("IsleOfConquestSceneControl.Lua_InitSceneBound: " + std::to_string(points.size()) +
                                " values do not make (x, z) pairs; the bound is left as it was");
  engine::Camera* cam = self.CurCamera();
  if (!cam)
    throw std::runtime_error("IsleOfConquestSceneControl.Lua_InitSceneBound: no scene camera; the bound is left as it was");
  Vector3 farLeft{0.0f}, nearRight{0.0f};
  // A list without a usable pair leaves no area: drags hold still, as before any bound.
  if (!ComputeBoundCorners(points, *cam, farLeft, nearRight)) {
    engine::Debug::LogWarning("IsleOfConquestSceneControl.Lua_InitSceneBound: no bound points; drags hold still");
    farLeft = nearRight = Vector3(0.0f);
  }
  self.m_BoundFarLeft = farLeft;
  self.m_BoundNearRight = nearRight;
  self.m_BoundPoints = points;
}

float IsleOfConquestSceneControl::Lua_GetRandomHeight() {
  const std::vector<float>& list = Live("Lua_GetRandomHeight").RandomHeightList;
  if (list.empty()) return 0.0f;
  return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

void IsleOfConquestSceneControl::Lua_RegisterGestureEventHandlers(std::function<void(engine::GameObject*)> tap,
                                                                  std::function<void(float, float)> pan,
                                                                  std::function<void(float, float)> panEnd) {
  IsleOfConquestSceneControl& self = Live("Lua_RegisterGestureEventHandlers");
  if (tap) Replace(self.OnGestureTapCallback, self.m_TapScriptHandler, std::move(tap));
  if (pan) Replace(self.OnGesturePanCallback, self.m_PanScriptHandler, std::move(pan));
  if (panEnd) Replace(self.OnGesturePanCompleteCallback, self.m_PanCompleteScriptHandler, std::move(panEnd));
}

void IsleOfConquestSceneControl::Lua_ClearGestureEventHandlers() {
  IsleOfConquestSceneControl& self = Live("Lua_ClearGestureEventHandlers");
  Drop(self.OnGestureTapCallback, self.m_TapScriptHandler);
  Drop(self.OnGesturePanCallback, self.m_PanScriptHandler);
  Drop(self.OnGesturePanCompleteCallback, self.m_PanCompleteScriptHandler);
}

void IsleOfConquestSceneControl::ResetForTests() { Instance = nullptr; }

bool IsleOfConquestSceneControl::HasScriptHandlers(bool& tap, bool& pan, bool& panEnd) const {
  tap = m_TapScriptHandler.has_value();
  pan = m_PanScriptHandler.has_value();
  panEnd = m_PanCompleteScriptHandler.has_value();
  return tap || pan || panEnd;
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{
    "scenes::IsleOfConquestSceneControl", engine::reset_rank::kWorld, [] { IsleOfConquestSceneControl::ResetForTests(); }};
}  // namespace

}  // namespace scenes
