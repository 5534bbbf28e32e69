#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/render/render_log.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {
// Templates name the built-in types before any code refers to them.
const bool kTypesRegistered = (RegisterUiComponents(), true);
}  // namespace

// ---- references ------------------------------------------------------------

namespace detail {

std::optional<std::string> RelativePath(const GameObject* owner, const GameObject* target) {
  std::string path;
  if (!RelativePathInto(owner, target, path)) return std::nullopt;
  return path;
}

bool RelativePathInto(const GameObject* owner, const GameObject* target, std::string& out) {
  if (!owner || !target) return false;
  // The chain from the target up, kept from call to call.
  thread_local std::vector<const GameObject*> chain;
  chain.clear();
  for (const GameObject* g = target; g; g = g->transform()->parent() ? g->transform()->parent()->gameObject() : nullptr) {
    if (g == owner) {
      out.clear();
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name();
      }
      return true;
    }
    chain.push_back(g);
  }
  return false;
}

Component* FindByPath(const Component* owner, const std::string& path, Component* (*pick)(GameObject*)) {
  if (!owner || !owner->gameObject()) return nullptr;
  Transform* t = path.empty() ? owner->transform() : owner->transform()->Find(path);
  return t ? pick(t->gameObject()) : nullptr;
}

}  // namespace detail

// ---- sorting layers --------------------------------------------------------

namespace {
std::vector<std::string>& Layers() {
  static std::vector<std::string> l{"Default"};
  return l;
}
}  // namespace

void SortingLayer::Define(const std::vector<std::string>& names) {
  auto& l = Layers();
  l = names;
  if (std::find(l.begin(), l.end(), "Default") == l.end()) l.insert(l.begin(), "Default");
}

int SortingLayer::GetLayerValueFromName(const std::string& name) {
  const auto& l = Layers();
  const auto def = std::find(l.begin(), l.end(), "Default") - l.begin();
  auto it = std::find(l.begin(), l.end(), name);
  if (it == l.end()) return 0;
  return static_cast<int>((it - l.begin()) - def);
}

const std::vector<std::string>& SortingLayer::layers() { return Layers(); }

// ---- canvas ----------------------------------------------------------------

namespace {
// Enabled canvases on active objects, and every canvas that exists, each in
// the order they joined: a canvas keeps its place in both, so that a frame
// that hides or destroys many (a list's rows each with a canvas) pays once.
detail::SlotList<Canvas>& LiveCanvasSlots() {
  static detail::SlotList<Canvas> l;
  return l;
}
detail::SlotList<Canvas>& AllCanvasSlots() {
  static detail::SlotList<Canvas> l;
  return l;
}
const std::vector<Canvas*>& LiveCanvases() { return LiveCanvasSlots().items(); }
const std::vector<Canvas*>& AllCanvases() { return AllCanvasSlots().items(); }
std::vector<GraphicRaycaster*>& AllRaycasters() {
  static std::vector<GraphicRaycaster*> v;
  return v;
}
std::vector<EventSystem*>& LiveEventSystems() {
  static std::vector<EventSystem*> v;
  return v;
}
std::vector<EventSystem*>& AllEventSystems() {
  static std::vector<EventSystem*> v;
  return v;
}

detail::SlotList<CanvasGroup>& LiveGroups() {
  static detail::SlotList<CanvasGroup> l;
  return l;
}

Canvas* ParentCanvas(const Canvas* c) {
  Transform* p = c->transform()->parent();
  return p ? Canvas::NearestTo(p->gameObject()) : nullptr;
}
}  // namespace

Camera* Canvas::worldCamera() const { return camera_.get(this); }
void Canvas::set_worldCamera(Camera* c) { camera_.set(c); }

bool Canvas::isRootCanvas() const { return ParentCanvas(this) == nullptr; }

Canvas* Canvas::rootCanvas() const {
  // The walk up finds another root only after a parent set or lost, a
  // component added or destroyed, or a canvas deleted.
  if (rootSeen_[0] != detail::hierarchyEpoch || rootSeen_[1] != detail::componentEpoch ||
      rootSeen_[2] != detail::uiLiveEpoch) {
    const Canvas* c = this;
    while (Canvas* p = ParentCanvas(c)) c = p;
    root_ = const_cast<Canvas*>(c);
    rootSeen_[0] = detail::hierarchyEpoch;
    rootSeen_[1] = detail::componentEpoch;
    rootSeen_[2] = detail::uiLiveEpoch;
  }
  return root_;
}

const Canvas* Canvas::sortingCanvas() const {
  const Canvas* c = this;
  while (!c->overrideSorting) {
    Canvas* p = ParentCanvas(c);
    if (!p) break;
    c = p;
  }
  return c;
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  if (root != this) return root->scaleFactor();
  if (renderMode == RenderMode::WorldSpace) return scale_;
  if (const auto* s = GetComponent<CanvasScaler>(); s && s->enabled()) {
    // A camera canvas drawn into a texture (a capture of the screen) is
    // scaled for that texture, so that it shows the layout the screen shows.
    const Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
    if (cam && cam->targetTexture())
      return s->ComputeScale(static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight()));
    return s->ComputeScale(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  }
  return scale_;
}

void Canvas::UpdateRootPlacement() {
  if (renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  float s = scaleFactor();
  if (!(s > 0.0f)) s = 1.0f;
  const Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
  const float w = cam ? static_cast<float>(cam->pixelWidth()) : static_cast<float>(Screen::width());
  const float h = cam ? static_cast<float>(cam->pixelHeight()) : static_cast<float>(Screen::height());
  // World placement, whatever the parents: the parent's scale is divided out.
  Vector3 parentScale(1.0f);
  if (const Transform* p = rt->parent()) parentScale = p->lossyScale();
  auto localFor = [&](float worldScale) {
    return Vector3(parentScale.x != 0.0f ? worldScale / parentScale.x : worldScale,
                   parentScale.y != 0.0f ? worldScale / parentScale.y : worldScale,
                   parentScale.z != 0.0f ? worldScale / parentScale.z : worldScale);
  };
  Placement want;
  want.size = {w / s, h / s};
  if (cam && h > 0.0f) {
    // In front of the camera at planeDistance, filling its view: one canvas
    // pixel is one screen pixel through the camera.
    const Transform* ct = cam->transform();
    const float d = std::clamp(planeDistance, cam->nearClipPlane, cam->farClipPlane);
    const float worldHeight = cam->orthographic ? 2.0f * cam->orthographicSize
                                                : 2.0f * d * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    want.scale = localFor(worldHeight * s / h);
    // A camera below the canvas moves with it: placing the canvas in front
    // of it would carry the camera along, and every placement would move
    // both again. That canvas stays where it stands and takes the scale only.
    want.carried = ct->IsChildOf(rt);
    if (!want.carried) {
      want.rotation = ct->rotation();
      want.position = ct->position() + ct->forward() * d;
    }
  } else {
    // Overlay: world space under the canvas is screen pixels.
    want.scale = localFor(s);
    want.rotation = kIdentity;
    want.position = {w * 0.5f, h * 0.5f, 0.0f};
  }
  // Placed every frame and before every hit test: a placement that would
  // write what the last one wrote, on a transform nothing else moved since,
  // leaves it (and its change serial) alone, so that what is drawn from it
  // is known unchanged.
  if (placed_ && *placed_ == want && rt->placementSerial() == placedAt_) return;
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta(want.size);
  rt->SetLocalScale(want.scale);
  if (!want.carried) {
    rt->SetRotation(want.rotation);
    rt->SetPosition(want.position);
  }
  placed_ = want;
  placedAt_ = rt->placementSerial();
}

void Canvas::OnEnable() {
  LiveCanvasSlots().Add(this, liveSlot_);
  ++detail::uiLiveEpoch;
  Input::EnsureFrameHook();
  // The frame's render phase paints the canvases, with or without a camera.
  RenderLog::EnsureFrameHook();
  UpdateRootPlacement();
}
void Canvas::OnDisable() {
  LiveCanvasSlots().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
// The engine's reset deletes objects without OnDisable.
Canvas::~Canvas() {
  ++detail::uiLiveEpoch;
  LiveCanvasSlots().Remove(this, liveSlot_);
  AllCanvasSlots().Remove(this, allSlot_);
}
Canvas::Canvas() { AllCanvasSlots().Add(this, allSlot_); }
const std::vector<Canvas*>& Canvas::allCanvases() { return AllCanvases(); }
GraphicRaycaster::GraphicRaycaster() { AllRaycasters().push_back(this); }
GraphicRaycaster::~GraphicRaycaster() { std::erase(AllRaycasters(), this); }
const std::vector<GraphicRaycaster*>& GraphicRaycaster::all() { return AllRaycasters(); }
const std::vector<Canvas*>& Canvas::liveCanvases() { return LiveCanvases(); }

Canvas* Canvas::NearestTo(const GameObject* go) {
  // A few canvases are looked through at each object on the way up, faster
  // than a cast of its components; past that many (a long list whose rows
  // each hold a canvas) each object's own components are asked, so that a
  // frame in which every graphic asks costs the graphics, not their product
  // with the canvases.
  constexpr std::size_t kFewCanvases = 32;
  const auto& canvases = AllCanvases();
  const bool few = canvases.size() <= kFewCanvases;
  for (const GameObject* g = go; g;) {
    if (few) {
      for (Canvas* c : canvases)
        if (c->gameObject() == g) return c;
    } else if (Canvas* c = g->GetComponent<Canvas>()) {
      return c;
    }
    const Transform* p = g->transform()->parent();
    g = p ? p->gameObject() : nullptr;
  }
  return nullptr;
}

void CanvasGroup::OnEnable() {
  LiveGroups().Add(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
void CanvasGroup::OnDisable() {
  LiveGroups().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
// The engine's reset deletes objects without OnDisable.
CanvasGroup::~CanvasGroup() {
  LiveGroups().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
const std::vector<CanvasGroup*>& CanvasGroup::liveGroups() { return LiveGroups().items(); }
void Canvas::UpdateAllRoots() {
  for (Canvas* c : LiveCanvases()) c->UpdateRootPlacement();
}

void Canvas::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const Canvas&>(other);
  camera_.CopyFrom(o.camera_, &o);
  scale_ = o.scale_;
}

float CanvasScaler::ComputeScale(float w, float h) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ConstantPhysicalSize: {
      const float dpi = Screen::dpi() > 0.0f ? Screen::dpi() : physicalDpi;
      return physicalDpi > 0.0f ? dpi / physicalDpi : 1.0f;
    }
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || w <= 0.0f || h <= 0.0f) return 1.0f;
  const float sx = w / referenceResolution.x, sy = h / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Interpolated in log space so that a half match between a doubled width
  // and an unchanged height scales by sqrt(2), not 1.5.
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::pow(2.0f, std::log2(sx) * (1.0f - m) + std::log2(sy) * m);
}

// ---- event system ----------------------------------------------------------

EventSystem* EventSystem::current() {
  auto& v = LiveEventSystems();
  return v.empty() ? nullptr : v.front();
}
bool EventSystem::AllSwitchedOff() {
  if (!LiveEventSystems().empty()) return false;
  for (const EventSystem* es : AllEventSystems())
    if (es->IsAlive()) return true;
  return false;
}
EventSystem::EventSystem() { AllEventSystems().push_back(this); }
void EventSystem::OnEnable() { LiveEventSystems().push_back(this); }
void EventSystem::OnDisable() { std::erase(LiveEventSystems(), this); }
EventSystem::~EventSystem() {
  std::erase(LiveEventSystems(), this);
  std::erase(AllEventSystems(), this);
}

}  // namespace engine

namespace engine {

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selected_.get() == go) return;
  GameObject* old = selected_.get();
  selected_ = Ref<GameObject>(go);
  if (old) ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  // A deselect handler may have moved the selection again.
  if (go && selected_.get() == go) ExecuteEvents::Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

}  // namespace engine
