#include "story/tutorial_helper.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/kept_string.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "scenes/scene_scheduler_native.h"
#include "ui/interaction/event_forward.h"
#include "ui/root/ui_manager.h"
#include "ui/text/hollow_out_mask.h"

namespace story {

namespace {

using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// The box, in `space`'s own coordinates, around the rectangle and the
// rectangles of all its descendants, hidden ones included.
struct Box {
  Vector3 lo{std::numeric_limits<float>::max()};
  Vector3 hi{std::numeric_limits<float>::lowest()};
  Vector3 center() const { return (lo + hi) * 0.5f; }
  Vector3 size() const { return hi - lo; }
};

void Enclose(const Transform& space, const Transform& node, Box& box) {
  if (const auto* rect = dynamic_cast<const RectTransform*>(&node)) {
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    for (const Vector3& c : corners) {
      const Vector3 p = space.InverseTransformPoint(c);
      box.lo = glm::min(box.lo, p);
      box.hi = glm::max(box.hi, p);
    }
  }
  for (int i = 0; i < node.childCount(); ++i) Enclose(space, *node.GetChild(i), box);
}

Box BoundsIn(const Transform& space, const RectTransform& target) {
  Box box;
  Enclose(space, target, box);
  return box;
}

void SetSize(RectTransform& rect, const Vector2& size) {
  rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
  rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

}  // namespace

// ---- highlight ----

void TutorialHelper::SetTarget(engine::RectTransform* target, bool passThrough) {
  const engine::Ref<RectTransform> kept(target);
  if (!kept) return;
  m_highlightTarget = kept;
  m_sameRoot = target->root() == transform()->root();
  RefreshHighlight();
  if (ui::HollowOutMask* mask = m_hollowMask.get(this)) mask->IsHollowEvent = passThrough;
  // The refresh runs on the helper's own runner, not as one of its routines:
  // hiding the overlay does not end it, only its destruction or the next target.
  m_refreshRunner.Stop(m_refresh);
  m_refresh = m_refreshRunner.Start(RefreshRoutine());
}

engine::Routine TutorialHelper::RefreshRoutine() {
  for (;;) {
    co_await engine::WaitForSeconds{kRefreshSeconds};
    // Destroyed and not yet freed: the runner goes with the helper's memory.
    if (!IsAlive()) co_return;
    RefreshHighlight();
  }
}

void TutorialHelper::RefreshHighlight() {
  if (m_highlightTarget) PlaceHighlight(false);
}

void TutorialHelper::PlaceHighlight(bool positionOnly) {
  RectTransform* target = m_highlightTarget.get();
  if (!target) return;
  // The target may have moved into or out of the overlay's own hierarchy
  // since SetTarget: it is placed as it stands now.
  m_sameRoot = target->root() == transform()->root();
  if (m_sameRoot) {
    PlaceInSameRoot(*target, positionOnly);
  } else {
    PlaceThroughScreen(target, positionOnly);
  }
}

void TutorialHelper::PlaceInSameRoot(RectTransform& target, bool positionOnly) {
  const Box box = BoundsIn(*transform(), target);
  RectTransform* proxy = m_transProxy.get(this);
  RectTransform* block = m_transBlock.get(this);
  if (proxy) proxy->SetLocalPosition(box.center());
  if (block) block->SetLocalPosition(box.center());
  if (positionOnly) return;
  const Vector2 size(box.size());
  if (proxy) SetSize(*proxy, size);
  if (block) SetSize(*block, size);
  if (ui::HollowOutMask* mask = m_hollowMask.get(this)) mask->SetTarget(proxy);
}

void TutorialHelper::PlaceThroughScreen(RectTransform* target, bool positionOnly) {
  const engine::Camera* cam = engine::Camera::main();
  if (!cam || !target) return;
  const Box box = BoundsIn(*target, *target);
  const Vector3 a = cam->WorldToScreenPoint(target->TransformPoint(box.hi));
  const Vector3 b = cam->WorldToScreenPoint(target->TransformPoint(box.lo));
  // A corner behind the camera (or on its plane) has no place on the screen:
  // its projection comes out mirrored through the centre, or unbounded. The
  // placement waits, as without a camera, until the target is in front.
  if (!(a.z > 0.0f) || !(b.z > 0.0f)) return;
  const Vector2 hiScreen(std::max(a.x, b.x), std::max(a.y, b.y));
  const Vector2 loScreen(std::min(a.x, b.x), std::min(a.y, b.y));
  ui::UIManager* root = ui::UIManager::GetInst();
  const engine::Camera* uiCam = root ? root->UICamera() : nullptr;
  const auto* own = dynamic_cast<const RectTransform*>(transform());
  Vector2 hi(0.0f), lo(0.0f);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(own, hiScreen, uiCam, hi);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(own, loScreen, uiCam, lo);
  RectTransform* proxy = m_transProxy.get(this);
  if (!proxy) return;
  proxy->SetLocalPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0.0f});
  if (positionOnly) return;
  SetSize(*proxy, hi - lo);
  if (ui::HollowOutMask* mask = m_hollowMask.get(this)) mask->SetTarget(proxy);
}

// ---- arrow ----

Vector2 TutorialHelper::GetSideOffset(ElementSide side, const Vector2& e, const Vector2& g) {
  switch (side) {
    case ElementSide::Top: return {0.0f, e.y + g.y};
    case ElementSide::RightTop: return {e.x + g.x, e.y + g.y};
    case ElementSide::Right: return {e.x + g.x, 0.0f};
    case ElementSide::RightBottom: return {e.x + g.x, -e.y - g.y};
    case ElementSide::Bottom: return {0.0f, -e.y - g.y};
    case ElementSide::LeftBottom: return {-e.x - g.x, -e.y - g.y};
    case ElementSide::Left: return {-e.x - g.x, 0.0f};
    case ElementSide::LeftTop: return {-e.x - g.x, e.y + g.y};
  }
  return Vector2(0.0f);  // any other value: on the centre
}

Vector3 TutorialHelper::GetArrowPosition(ElementSide side) const {
  const RectTransform* proxy = m_transProxy.get(this);
  if (!proxy) return Vector3(0.0f);
  const Vector3 p = proxy->localPosition();
  const engine::Rect r = proxy->rect();
  const Vector2 d = GetSideOffset(side, {r.width * 0.5f, r.height * 0.5f}, m_arrowOffset);
  return {p.x + d.x, p.y + d.y, 0.0f};
}

void TutorialHelper::ArrowFollow(ElementSide side) {
  if (!m_transProxy.get(this)) {
    ReleaseFollow();
    return;
  }
  m_following = true;
  m_arrowSide = side;
  if (Transform* arrow = m_arrowParent.get(this)) arrow->SetLocalPosition(GetArrowPosition(side));
}

void TutorialHelper::ReleaseFollow() {
  if (Transform* arrow = m_arrowParent.get(this)) arrow->SetLocalPosition(Vector3(0.0f));
  m_highlightTarget = {};
  m_following = false;
}

// ---- per frame ----

void TutorialHelper::OnEnable() { SyncForwardSurface(); }

void TutorialHelper::Update() {
  // The forward target may have gone since the last frame.
  SyncForwardSurface();
  if (m_following && m_highlightTarget) {
    PlaceHighlight(true);
    ArrowFollow(m_arrowSide);
  }
  if (!AnyClickAction) return;
  const bool down = engine::Input::GetMouseButtonDown(0);
  const bool up = engine::Input::GetMouseButtonUp(0);
  if (m_pointerDown) {
    if (!up) return;
    m_pointerDown = false;
    AnyClickAction.Invoke();
    // A new press may follow the release within the frame.
    if (!down || !AnyClickAction) return;
  } else if (!down) {
    return;
  }
  // A press of this frame: still held, it waits for its release; a quick
  // tap goes down and up within one frame and is a click of this frame.
  if (engine::Input::GetMouseButton(0)) {
    m_pointerDown = true;
  } else if (up) {
    AnyClickAction.Invoke();
  }
}

// ---- forwarding ----

void TutorialHelper::ForwardEvent(engine::GameObject* object) {
  ui::EventForward* forward = m_forward.get(this);
  if (!object || !forward) return;
  forward->Target = engine::Ref<engine::GameObject>(object);
  forward->SuccessAction = ForwardSuccess{this};
  m_forwardedTo = engine::Ref<ui::EventForward>(forward);
  SyncForwardSurface();
}

void TutorialHelper::SyncForwardSurface() {
  ui::EventForward* forward = m_forward.get(this);
  if (!forward) return;
  if (engine::Graphic* surface = forward->GetComponent<engine::Graphic>())
    surface->raycastTarget = static_cast<bool>(forward->Target);
}

TutorialHelper::~TutorialHelper() {
  // A success action of this helper left on a forwarder would call into
  // freed memory: the forwarder keeps nothing of it.
  if (ui::EventForward* forward = m_forwardedTo.get())
    if (const auto* action = forward->SuccessAction.target<ForwardSuccess>(); action && action->helper == this)
      forward->SuccessAction = nullptr;
  engine::KeptString::GiveRoom(std::move(m_findPath));
}

void TutorialHelper::OnForwardSuccess() {
  // Only the first handled tap after ForwardEvent reports.
  if (ui::EventForward* forward = m_forward.get(this)) forward->SuccessAction = nullptr;
  if (EventAction) EventAction.Invoke();
}

// ---- search ----

void TutorialHelper::FindGameObject(std::string_view path, float delay, float timeout, bool skipActive) {
  // One search at a time: the one before would look for the new path too
  // and report a second time. It stops before the path it reads changes.
  if (m_find) StopRoutine(m_find);
  if (m_findPath.capacity() < path.size()) m_findPath = engine::KeptString::Room(path.size());
  m_findPath.assign(path);
  m_find = StartRoutine(FindRoutine(delay, timeout, skipActive));
}

bool TutorialHelper::ConsumeFindTime(double& remaining, double& mark) {
  const double now = engine::Time::time();
  remaining -= now - mark;
  mark = now;
  // A limit met to within float rounding has run out.
  if (remaining > 1e-6) return false;
  if (FindAction) FindAction.Invoke();
  return true;
}

engine::Routine TutorialHelper::FindRoutine(float delay, float timeout, bool skipActive) {
  using scenes::SceneSchedulerNative;
  const std::string& path = m_findPath;
  if (!FindAction || path.empty()) co_return;
  co_await engine::NextFrame{};
  double remaining = std::max(timeout, 0.0f);
  double mark = engine::Time::time();
  for (;;) {
    // A scene switch that loads holds the search without counting its time.
    while (SceneSchedulerNative::IsInLoading()) {
      co_await m_pollWait;
      mark = engine::Time::time();
    }
    const engine::Ref<engine::GameObject> found(engine::GameObject::Find(path));
    if (!found) {
      co_await m_pollWait;
      if (ConsumeFindTime(remaining, mark)) co_return;
      continue;
    }
    while (found && !skipActive && !found->activeInHierarchy()) {
      co_await m_pollWait;
      if (ConsumeFindTime(remaining, mark)) co_return;
    }
    if (!found) continue;  // destroyed while it waited to become active: look again
    while (SceneSchedulerNative::IsInLoading()) co_await m_pollWait;
    if (delay > 0.0f) co_await engine::WaitForSeconds{delay};
    mark = engine::Time::time();
    if (!found) continue;  // destroyed before the report: look again
    if (FindAction) FindAction.Invoke(found.get());
    co_return;
  }
}

// ---- delayed calls and copies ----

void TutorialHelper::Wait(float seconds, lua::LuaFunction function) {
  StartRoutine(WaitRoutine(seconds, std::move(function)));
}

engine::Routine TutorialHelper::WaitRoutine(float seconds, lua::LuaFunction function) {
  co_await engine::WaitForSeconds{seconds};
  if (function) {
    function.Invoke();
    function.Release();
  }
}

void TutorialHelper::CoypBatch(const std::vector<std::string>* names, engine::Transform* parent) {
  if (!names) return;
  for (const std::string& name : *names)
    if (const engine::GameObject* found = engine::GameObject::Find(name)) CopyObject(found, parent);
}

void TutorialHelper::CopyObject(const engine::GameObject* source, engine::Transform* parent) {
  if (!source) return;
  engine::GameObject* copy = engine::Object::Instantiate(source);
  if (!copy) return;
  const Transform* from = source->transform();
  copy->transform()->SetParent(parent, true);
  copy->transform()->SetPosition(from->position());
  copy->transform()->SetLocalScale(from->localScale());
  copy->transform()->SetRotation(from->rotation());
}

}  // namespace story
