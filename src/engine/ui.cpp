/*
 * Runs the retained UI: it sizes and places root canvases, measures text, and turns pointer events
 * into state changes on buttons, toggles, sliders, scroll areas, input fields and dropdowns.
 * Enabled canvases, graphics and event systems sit in function-local lists of raw pointers, so
 * their disable and destroy paths must take them out again. Controls funnel changes through a Set
 * method that normalises the value, returns early when nothing changed, stores it and only then
 * calls listeners. CopyFrom methods mostly write fields directly instead, so that copying raises
 * no events. Pointer handlers act on the left button and check that the control is active and, for
 * selectables, interactable.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <utf8.h>

#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/input.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {

namespace {
// Templates name the built-in types before any code refers to them.
const bool kTypesRegistered = (RegisterUiComponents(), true);
}  // namespace

// ---- references ------------------------------------------------------------

namespace detail {

// Climbs from target towards the root, collecting names until it meets owner, then joins them in
// reverse. For owner A with child B and grandchild C, target C gives "B/C". The owner itself gives
// an empty path, while a target outside its subtree gives nullopt, so callers must tell the two
// apart.
std::optional<std::string> RelativePath(const GameObject* owner, const GameObject* target) {
  if (!owner || !target) return std::nullopt;
  std::vector<const GameObject*> chain;
  for (const GameObject* g = target; g; g = g->transform()->parent() ? g->transform()->parent()->gameObject() : nullptr) {
    if (g == owner) {
      std::string path;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
      }
      return path;
    }
    chain.push_back(g);
  }
  return std::nullopt;
}

// The counterpart of RelativePath: an empty path means the owner's own object. The pick callback
// chooses the component on the object found; null comes back when the path leads nowhere.
Component* FindByPath(const Component* owner, const std::string& path, Component* (*pick)(GameObject*)) {
  if (!owner || !owner->gameObject()) return nullptr;
  Transform* t = path.empty() ? owner->transform() : owner->transform()->Find(path);
  return t ? pick(t->gameObject()) : nullptr;
}

}  // namespace detail

// ---- sorting layers --------------------------------------------------------

namespace {
// Starts with "Default" so that lookups work before Define is called.
std::vector<std::string>& Layers() {
  static std::vector<std::string> l{"Default"};
  return l;
}
}  // namespace

void SortingLayer::Define(const std::vector<std::string>& names) {
  auto& l = Layers();
  l = names;
  // GetLayerValueFromName measures from "Default", so the list must contain it. When the given
  // names lack it, it goes in front and the named layers get positive values.
  if (std::find(l.begin(), l.end(), "Default") == l.end()) l.insert(l.begin(), "Default");
}

// The value is the distance from "Default" in the list. With {"Back", "Default", "Front"} the
// results are -1, 0 and 1; an unknown name yields 0, the same as "Default".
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
// Enabled canvases only: OnEnable adds, OnDisable and the destructor remove. AllCanvases, in
// contrast, holds a canvas from construction to destruction.
std::vector<Canvas*>& LiveCanvases() {
  static std::vector<Canvas*> v;
  return v;
}
std::vector<Graphic*>& LiveGraphics() {
  static std::vector<Graphic*> v;
  return v;
}
std::vector<Canvas*>& AllCanvases() {
  static std::vector<Canvas*> v;
  return v;
}
std::vector<GraphicRaycaster*>& AllRaycasters() {
  static std::vector<GraphicRaycaster*> v;
  return v;
}
std::vector<EventSystem*>& LiveEventSystems() {
  static std::vector<EventSystem*> v;
  return v;
}

// The search begins at the parent transform, which keeps c's own object out of it; otherwise a
// canvas could find itself and the loops climbing through here would not end.
Canvas* ParentCanvas(const Canvas* c) {
  Transform* p = c->transform()->parent();
  return p ? p->gameObject()->GetComponentInParent<Canvas>() : nullptr;
}
}  // namespace

Camera* Canvas::worldCamera() const { return camera_.get(this); }
void Canvas::set_worldCamera(Camera* c) { camera_.set(c); }

bool Canvas::isRootCanvas() const { return ParentCanvas(this) == nullptr; }

// Climbs one enclosing canvas at a time until there is none above. A canvas with no canvas above
// it returns itself.
Canvas* Canvas::rootCanvas() const {
  const Canvas* c = this;
  while (Canvas* p = ParentCanvas(c)) c = p;
  return const_cast<Canvas*>(c);
}

// Finds the canvas whose sorting settings apply: the nearest one, starting here, that overrides
// sorting, or else the root.
const Canvas* Canvas::sortingCanvas() const {
  const Canvas* c = this;
  while (!c->overrideSorting) {
    Canvas* p = ParentCanvas(c);
    if (!p) break;
    c = p;
  }
  return c;
}

// Nested canvases take the root's factor. On a root, world space uses the stored scale_, and an
// enabled CanvasScaler on the same object computes the factor from the screen size; without one
// scale_ applies again.
float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  if (root != this) return root->scaleFactor();
  if (renderMode == RenderMode::WorldSpace) return scale_;
  if (const auto* s = GetComponent<CanvasScaler>(); s && s->enabled()) {
    return s->ComputeScale(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  }
  return scale_;
}

// Rewrites the root's rect from the current screen or camera size, so values set by hand on a
// screen-space root's transform are overwritten. World-space and nested canvases keep their own
// placement.
void Canvas::UpdateRootPlacement() {
  if (renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  float s = scaleFactor();
  // Written as a negated comparison so that NaN is caught along with zero and negative factors; s
  // is a divisor below.
  if (!(s > 0.0f)) s = 1.0f;
  // Null when a camera-space canvas has no camera; it is then placed like an overlay.
  const Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
  const float w = cam ? static_cast<float>(cam->pixelWidth()) : static_cast<float>(Screen::width());
  const float h = cam ? static_cast<float>(cam->pixelHeight()) : static_cast<float>(Screen::height());
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.5f, 0.5f});
  // With both anchors at one point the size delta is the full size. A 1920x1080 screen at factor 2
  // gives a 960x540 canvas, which the scale set below brings back to 1920x1080.
  rt->SetSizeDelta({w / s, h / s});
  // World placement, whatever the parents: the parent's scale is divided out.
  Vector3 parentScale(1.0f);
  if (const Transform* p = rt->parent()) parentScale = p->lossyScale();
  // Divides per axis, and skips the division on an axis where the parent's scale is zero.
  auto localFor = [&](float worldScale) {
    return Vector3(parentScale.x != 0.0f ? worldScale / parentScale.x : worldScale,
                   parentScale.y != 0.0f ? worldScale / parentScale.y : worldScale,
                   parentScale.z != 0.0f ? worldScale / parentScale.z : worldScale);
  };
  if (cam && h > 0.0f) {
    // In front of the camera at planeDistance, filling its view: one canvas
    // pixel is one screen pixel through the camera.
    const Transform* ct = cam->transform();
    const float d = std::clamp(planeDistance, cam->nearClipPlane, cam->farClipPlane);
    // Height of the camera's view in world units at distance d. An orthographic size of 5 gives 10
    // at any distance; a 60 degree field of view at d = 100 gives about 115.5.
    const float worldHeight = cam->orthographic ? 2.0f * cam->orthographicSize
                                                : 2.0f * d * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    // The canvas is h / s units high, so this scale makes it worldHeight high. With worldHeight
    // 10, h 1080 and s 2 the scale is about 0.0185, and 540 units times that is 10.
    rt->SetLocalScale(localFor(worldHeight * s / h));
    rt->SetRotation(ct->rotation());
    rt->SetPosition(ct->position() + ct->forward() * d);
    return;
  }
  // Overlay: world space under the canvas is screen pixels.
  rt->SetLocalScale(localFor(s));
  rt->SetRotation(kIdentity);
  // The pivot is the centre, so placing it at half the screen puts the canvas's lower left corner
  // at the world origin.
  rt->SetPosition({w * 0.5f, h * 0.5f, 0.0f});
}

// Places the canvas at once, so its rect is already valid before the next UpdateAllRoots pass.
void Canvas::OnEnable() {
  LiveCanvases().push_back(this);
  Input::EnsureFrameHook();
  UpdateRootPlacement();
}
void Canvas::OnDisable() { std::erase(LiveCanvases(), this); }
// The engine's reset deletes objects without OnDisable.
Canvas::~Canvas() {
  std::erase(LiveCanvases(), this);
  std::erase(AllCanvases(), this);
}
Canvas::Canvas() { AllCanvases().push_back(this); }
const std::vector<Canvas*>& Canvas::allCanvases() { return AllCanvases(); }
GraphicRaycaster::GraphicRaycaster() { AllRaycasters().push_back(this); }
GraphicRaycaster::~GraphicRaycaster() { std::erase(AllRaycasters(), this); }
const std::vector<GraphicRaycaster*>& GraphicRaycaster::all() { return AllRaycasters(); }
const std::vector<Canvas*>& Canvas::liveCanvases() { return LiveCanvases(); }
void Canvas::UpdateAllRoots() {
  for (Canvas* c : LiveCanvases()) c->UpdateRootPlacement();
}

void Canvas::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const Canvas&>(other);
  camera_.CopyFrom(o.camera_, &o);
  scale_ = o.scale_;
}

// Maps a screen of w by h pixels to the canvas factor. The two constant modes ignore the size.
float CanvasScaler::ComputeScale(float w, float h) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ConstantPhysicalSize: {
      // A screen that reports no dpi counts as having physicalDpi, which makes the factor 1.
      // Otherwise 192 dpi against a physicalDpi of 96 gives 2.
      const float dpi = Screen::dpi() > 0.0f ? Screen::dpi() : physicalDpi;
      return physicalDpi > 0.0f ? dpi / physicalDpi : 1.0f;
    }
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // Guards the divisions and the logarithms below, which need positive ratios.
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || w <= 0.0f || h <= 0.0f) return 1.0f;
  const float sx = w / referenceResolution.x, sy = h / referenceResolution.y;
  // For a 1920x540 screen and a 960x540 reference, sx is 2 and sy is 1. Expand takes 1, so the
  // whole reference area fits; Shrink takes 2, so the canvas never exceeds the reference on either
  // axis.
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
  // The longest-enabled event system is the current one; when it is disabled the next in the list
  // takes over.
  auto& v = LiveEventSystems();
  return v.empty() ? nullptr : v.front();
}
void EventSystem::OnEnable() { LiveEventSystems().push_back(this); }
void EventSystem::OnDisable() { std::erase(LiveEventSystems(), this); }
EventSystem::~EventSystem() { std::erase(LiveEventSystems(), this); }

// ---- graphics --------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return gameObject()->rectTransform(); }

std::shared_ptr<Material> Graphic::material() const {
  if (material_) return material_;
  // One instance shared by the graphics that have no material of their own, so changing it changes
  // them together.
  static const auto kDefault = std::make_shared<Material>("Default UI Material", "UI/Default");
  return kDefault;
}

void Graphic::SetNativeSize() {
  const Vector2 n = NativeSize();
  // A negative width is the subclasses' sign for "no sprite or texture"; the rect then stays as it
  // is.
  if (n.x < 0.0f) return;
  if (RectTransform* rt = rectTransform()) {
    // Pulls the anchors together along both axes, because the size delta equals the rect's size
    // only when they coincide.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(n);
  }
}

void Graphic::OnEnable() { LiveGraphics().push_back(this); }
void Graphic::OnDisable() { std::erase(LiveGraphics(), this); }
Graphic::~Graphic() { std::erase(LiveGraphics(), this); }
const std::vector<Graphic*>& Graphic::liveGraphics() { return LiveGraphics(); }

// Handles Image and RawImage here as well, by testing the dynamic type of this. The static_casts
// rely on other being the same type as this object.
void Graphic::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  material_ = static_cast<const Graphic&>(other).material_;
  if (auto* img = dynamic_cast<Image*>(this)) {
    const auto& o = static_cast<const Image&>(other);
    img->set_sprite(o.sprite());
    // Must follow set_sprite, which overwrites the name: an image that has a name but no sprite
    // would otherwise lose it.
    img->set_spriteName(o.spriteName());
    // An override equal to the main sprite is copied as none, not as a second fixed reference.
    img->set_overrideSprite(o.overrideSprite() == o.sprite() ? nullptr : o.overrideSprite());
  } else if (auto* raw = dynamic_cast<RawImage*>(this)) {
    raw->texture = static_cast<const RawImage&>(other).texture;
  }
}

void Image::set_spriteName(std::string n) {
  // Keeps name and sprite in step: a sprite with a different name is dropped, while one that
  // already matches survives.
  if (sprite_ && sprite_->name() != n) sprite_.reset();
  spriteName_ = std::move(n);
}
void Image::set_sprite(std::shared_ptr<Sprite> s) {
  sprite_ = std::move(s);
  spriteName_ = sprite_ ? sprite_->name() : std::string();
}
void Image::set_fillAmount(float f) { fill_ = std::clamp(f, 0.0f, 1.0f); }
Vector2 Image::NativeSize() const {
  auto s = overrideSprite();
  if (!s) return Vector2(-1.0f);
  return {s->rect.z, s->rect.w};
}

Vector2 RawImage::NativeSize() const {
  if (!texture) return Vector2(-1.0f);
  // Only the part of the texture shown by uvRect counts. A 256x128 texture with a uvRect 0.5 wide
  // and 1 high measures 128x128.
  return {static_cast<float>(texture->width()) * uvRect.z, static_cast<float>(texture->height()) * uvRect.w};
}

namespace {

// Drops rich-text tags that the engine's text understands.
std::string StripRichText(const std::string& s) {
  // Tag names match exactly and case-sensitively, up to the first '=' or space.
  // "<color=red>hi</color>" becomes "hi", while "<br>" stays because "br" is not in the list.
  static const char* const kTags[] = {"b", "i", "color", "size", "material", "quad"};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      const std::size_t close = s.find('>', i);
      // A '<' with no '>' after it is ordinary text and falls through to be copied.
      if (close != std::string::npos) {
        std::string_view tag(s.data() + i + 1, close - i - 1);
        if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
        const auto end = tag.find_first_of("= ");
        const std::string_view name = tag.substr(0, end);
        bool known = false;
        for (const char* k : kTags) known = known || name == k;
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    // Copies one byte and resumes right after it, so a real tag following a stray bracket is still
    // found: "<<b>x" gives "<x".
    out += s[i++];
  }
  return out;
}

// Width of one line in font units.
float LineWidth(std::string_view line, float fontSize) {
  // Adds half a font size for code points below 0x80 and a full one for others. At size 20, "ab"
  // measures 20 and two CJK characters measure 40.
  float w = 0.0f;
  auto it = line.begin();
  while (it != line.end()) {
    std::uint32_t cp = 0;
    try {
      cp = utf8::next(it, line.end());
    } catch (const utf8::exception&) {
      ++it;  // a broken byte counts as one narrow character
      cp = '?';
    }
    w += cp < 0x80 ? fontSize * 0.5f : fontSize;
  }
  return w;
}

}  // namespace

std::string Text::visibleText() const { return supportRichText ? StripRichText(text_) : text_; }

float Text::preferredWidth() const {
  const std::string t = visibleText();
  float best = 0.0f;
  std::size_t start = 0;
  // The <= lets the loop visit the empty line after a final line break, and run once for an empty
  // text.
  while (start <= t.size()) {
    std::size_t nl = t.find('\n', start);
    if (nl == std::string::npos) nl = t.size();
    best = std::max(best, LineWidth(std::string_view(t).substr(start, nl - start), static_cast<float>(fontSize)));
    start = nl + 1;
  }
  return best;
}

float Text::preferredHeight() const {
  const std::string t = visibleText();
  const float size = static_cast<float>(fontSize);
  float wrapWidth = 0.0f;
  if (horizontalOverflow == HorizontalWrapMode::Wrap) {
    // Wrapping is estimated from the rect's current width, so the height is right only once the
    // width has been set. Without wrapping wrapWidth stays 0 and each line counts once.
    if (const RectTransform* rt = gameObject()->rectTransform()) wrapWidth = rt->rect().width;
  }
  int lines = 0;
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t nl = t.find('\n', start);
    if (nl == std::string::npos) nl = t.size();
    const float w = LineWidth(std::string_view(t).substr(start, nl - start), size);
    lines += wrapWidth > 0.0f && w > wrapWidth ? static_cast<int>(std::ceil(w / wrapWidth)) : 1;
    start = nl + 1;
  }
  return static_cast<float>(lines) * size * 1.15f * lineSpacing;
}

// ---- selectables -----------------------------------------------------------

bool Selectable::IsInteractable() const {
  // The control's own flag comes first, then the CanvasGroups on its object and its ancestors. One
  // enabled group that is not interactable is enough to block it.
  if (!interactable_) return false;
  for (const GameObject* g = gameObject(); g;) {
    std::vector<CanvasGroup*> groups;
    g->GetComponents(groups);
    bool stop = false;
    for (const CanvasGroup* cg : groups) {
      if (!cg->enabled()) continue;
      if (!cg->interactable) return false;
      // Only noted here, so the other groups on the same object are still checked before the climb
      // ends.
      stop = stop || cg->ignoreParentGroups;
    }
    if (stop) break;
    Transform* p = g->transform()->parent();
    g = p ? p->gameObject() : nullptr;
  }
  return true;
}

// The order sets the priority: disabled beats pressed, and pressed beats highlighted. A press held
// while the pointer leaves still shows as Pressed, since down_ clears only on release or disable.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (down_) return SelectionState::Pressed;
  if (inside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  down_ = true;
}
void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  down_ = false;
}
void Selectable::OnPointerEnter(PointerEventData&) { inside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { inside_ = false; }
void Selectable::OnDisable() {
  // A press or hover in progress is forgotten, so the control does not come back pressed or
  // highlighted when enabled again.
  down_ = false;
  inside_ = false;
}

void Selectable::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const Selectable&>(other);
  interactable_ = o.interactable_;
  target_.CopyFrom(o.target_, &o);
  spriteState_ = o.spriteState_;  // the same sprites, not name-only copies
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  Press();
}

void Button::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  onClick.CopyPersistentFrom(static_cast<const Button&>(other).onClick);
}

// Shared by clicks and direct calls, so the active and interactable checks live here and not in
// the click handler.
void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- toggles ---------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* t) {
  // Both set_group and OnEnable register, so a toggle may arrive twice; it is kept once.
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}
void ToggleGroup::UnregisterToggle(Toggle* t) { std::erase(toggles_, t); }

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  // A copy: listeners may change the group while it is walked.
  const std::vector<Toggle*> all = toggles_;
  for (Toggle* t : all) {
    // The list is searched again for each entry because an earlier callback may have unregistered
    // it. The search compares pointers only, so a toggle destroyed meanwhile is not touched.
    if (t == toggle || std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) continue;
    if (sendCallback) {
      t->Set(false, true);
    } else {
      t->Set(false, false);
    }
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles_)
    if (t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  // Toggle::Set refuses to switch off the last toggle of a group that does not allow it, so the
  // rule is lifted for the loop and then restored.
  const bool old = allowSwitchOff;
  allowSwitchOff = true;
  const std::vector<Toggle*> all = toggles_;
  for (Toggle* t : all) t->Set(false, sendCallback);
  allowSwitchOff = old;
}

void ToggleGroup::OnDestroy() {
  // Clears the toggles' back pointers, so that disabling one later does not call into a destroyed
  // group. The destructor runs this again, which is harmless once the list is empty.
  for (Toggle* t : toggles_) t->registeredIn_ = nullptr;
  toggles_.clear();
}
ToggleGroup::~ToggleGroup() { OnDestroy(); }

void Toggle::set_group(ToggleGroup* g) {
  group_.set(g);
  // An inactive toggle only stores the reference; OnEnable does the registration. An active one
  // leaves its old group before joining the new one, and if it is on it switches the others off.
  if (isActiveAndEnabled()) {
    if (registeredIn_ && registeredIn_ != g) registeredIn_->UnregisterToggle(this);
    registeredIn_ = g;
    if (g) {
      g->RegisterToggle(this);
      if (isOn_) g->NotifyToggleOn(this);
    }
  }
}

void Toggle::Set(bool on, bool notify) {
  // Also ends the recursion with NotifyToggleOn, since toggles that are already off return here.
  if (isOn_ == on) return;
  // Group rules bind active toggles only; an inactive one can always be switched off.
  ToggleGroup* g = isActiveAndEnabled() ? group() : nullptr;
  // In a group that must keep one toggle on, the last one on stays on.
  if (!on && g && !g->allowSwitchOff) {
    bool otherOn = false;
    for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
    if (!otherOn) return;
  }
  // Must be stored before NotifyToggleOn: the toggles switched off there check that another one is
  // on, and this is the one they find.
  isOn_ = on;
  if (Graphic* gr = graphic()) gr->CrossFadeAlpha(on ? 1.0f : 0.0f, 0.0f, true);
  // The others switch off and send their callbacks first, so listeners of this toggle see the
  // group already settled.
  if (on && g) g->NotifyToggleOn(this, notify);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  set_isOn(!isOn_);
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group()) {
    registeredIn_ = g;
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Uses registeredIn_ and not group(), so the toggle leaves the group it really joined even if
  // the reference has changed or no longer resolves.
  if (registeredIn_) registeredIn_->UnregisterToggle(this);
  registeredIn_ = nullptr;
}

void Toggle::OnDestroy() {
  if (registeredIn_) registeredIn_->UnregisterToggle(this);
  registeredIn_ = nullptr;
}
Toggle::~Toggle() { OnDestroy(); }

void Toggle::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const Toggle&>(other);
  // Written directly, without callbacks or group rules. registeredIn_ is not copied, as it records
  // this toggle's own membership, which OnEnable sets up.
  isOn_ = o.isOn_;
  group_.CopyFrom(o.group_, &o);
  graphic_.CopyFrom(o.graphic_, &o);
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

// ---- slider ----------------------------------------------------------------

float Slider::Clamp(float v) const {
  // Accepts a reversed range, where min_ is greater than max_, by sorting the ends first.
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  // NaN would pass through std::clamp and, being unequal to itself, would defeat the change test
  // in Set.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  const float c = Clamp(v);
  // Compares the clamped value, so setting 12 on a slider already at its maximum of 10 raises no
  // event.
  if (c == value_) return;
  value_ = c;
  if (notify) onValueChanged.Invoke(c);
}

void Slider::set_minValue(float v) {
  if (v == min_) return;
  min_ = v;
  // Fits the current value into the new range and tells listeners if it moved: a value of 2 with
  // the minimum raised to 5 becomes 5.
  Set(value_, true);
}
void Slider::set_maxValue(float v) {
  if (v == max_) return;
  max_ = v;
  Set(value_, true);
}
void Slider::set_wholeNumbers(bool on) {
  if (on == whole_) return;
  whole_ = on;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A reversed one works, as both differences change sign:
  // min 10, max 0 and value 7.5 give 0.25.
  if (max_ == min_) return 0.0f;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}
void Slider::set_normalizedValue(float n) { set_value(min_ + std::clamp(n, 0.0f, 1.0f) * (max_ - min_)); }

void Slider::ValueFromPointer(const PointerEventData& e) {
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, nullptr, local)) return;
  const Rect r = rt->rect();
  const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  const float extent = horizontal ? r.width : r.height;
  if (extent <= 0.0f) return;
  // Subtracting the rect's minimum makes the result independent of the pivot. With r.x = -100,
  // width 200 and local.x = 50, n is 0.75, or 0.25 when the direction is RightToLeft.
  float n = horizontal ? (local.x - r.x) / r.width : (local.y - r.y) / r.height;
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1.0f - n;
  // Clamps n, so a drag beyond the end of the slider holds it at that end.
  set_normalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base handler records the press first; the value then jumps to the pointer without waiting
  // for a drag.
  Selectable::OnPointerDown(e);
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  ValueFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  ValueFromPointer(e);
}

void Slider::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const Slider&>(other);
  // The setters are bypassed because each would clamp the old value against a half-copied range
  // and raise events.
  min_ = o.min_;
  max_ = o.max_;
  whole_ = o.whole_;
  value_ = o.value_;
  direction = o.direction;
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

// ---- scroll rect -----------------------------------------------------------

RectTransform* ScrollRect::viewport() const {
  // With no viewport assigned, the scroll area's own rect serves as the view.
  if (RectTransform* v = viewport_.get(this)) return v;
  return gameObject()->rectTransform();
}

// Gives both rects in the viewport's local space, so they can be compared directly. A missing
// content or viewport leaves the content rect all zero.
void ScrollRect::Bounds(Rect& view, Rect& content) const {
  RectTransform* vp = viewport();
  RectTransform* ct = this->content();
  view = vp ? vp->rect() : Rect{};
  content = Rect{};
  if (!ct || !vp) return;
  Vector3 corners[4];
  ct->GetWorldCorners(corners);
  // Starts inverted so that the first corner replaces both limits. The result is the axis-aligned
  // box around the four corners, which also covers rotated or scaled content.
  Vector2 lo(1e30f), hi(-1e30f);
  for (const auto& c : corners) {
    const Vector2 p(vp->InverseTransformPoint(c));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  content = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect view, content;
  Bounds(view, content);
  Vector2 out(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float csize = axis == 0 ? content.width : content.height;
    const float vsize = axis == 0 ? view.width : view.height;
    const float cmin = axis == 0 ? content.x : content.y;
    const float vmin = axis == 0 ? view.x : view.y;
    // Content that fits has no scroll range to divide by, so the answer is one of the two ends.
    if (csize <= vsize) {
      out[axis] = vmin > cmin ? 1.0f : 0.0f;
      continue;
    }
    // 0 means the left or bottom edges meet, 1 the right or top ones. With content 300 wide, a
    // view of 100, vmin 0 and cmin -50, the result is 0.25.
    out[axis] = (vmin - cmin) / (csize - vsize);
  }
  return out;
}

void ScrollRect::MoveContentTo(const Vector2& anchoredPos) {
  RectTransform* ct = content();
  if (!ct) return;
  const Vector2 old = ct->anchoredPosition();
  // Keeps the event to real moves; LateUpdate calls this even when the content is at rest.
  if (old == anchoredPos) return;
  ct->SetAnchoredPosition(anchoredPos);
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::set_normalizedPosition(const Vector2& p) {
  // The axes move one after the other, so listeners may be called twice, the first time with only
  // the horizontal part applied.
  set_horizontalNormalizedPosition(p.x);
  set_verticalNormalizedPosition(p.y);
}

namespace {
// Scale from the viewport's space to the content's parent space along one axis (1 when shared).
float ViewToContentParent(const RectTransform* vp, const RectTransform* ct, int axis) {
  const Transform* parent = ct->parent();
  if (!parent || parent == vp) return 1.0f;
  // Carries a unit axis of the viewport through world space into the content's parent. A viewport
  // scaled by 2 under an unscaled parent gives 2, so one viewport unit moves the anchored position
  // by 2.
  const Vector3 a = parent->InverseTransformVector(vp->TransformVector(axis == 0 ? vec::right : vec::up));
  const float len = axis == 0 ? a.x : a.y;
  return len == 0.0f ? 1.0f : len;
}
}  // namespace

void ScrollRect::set_horizontalNormalizedPosition(float v) {
  RectTransform* ct = content();
  if (!ct) return;
  Rect view, c;
  Bounds(view, c);
  const float hidden = c.width - view.width;
  if (hidden <= 0.0f) return;
  // Solves the formula of normalizedPosition for the content's minimum: view.x 0, hidden 200 and v
  // 0.25 give -50. v is not clamped, so values outside 0 to 1 place the content past its edge.
  const float target = view.x - v * hidden;  // content min wanted
  Vector2 pos = ct->anchoredPosition();
  // Moves by the difference from where the content is now, so its anchors and pivot do not matter.
  pos.x += (target - c.x) * ViewToContentParent(viewport(), ct, 0);
  MoveContentTo(pos);
}

void ScrollRect::set_verticalNormalizedPosition(float v) {
  RectTransform* ct = content();
  if (!ct) return;
  Rect view, c;
  Bounds(view, c);
  const float hidden = c.height - view.height;
  if (hidden <= 0.0f) return;
  const float target = view.y - v * hidden;
  Vector2 pos = ct->anchoredPosition();
  pos.y += (target - c.y) * ViewToContentParent(viewport(), ct, 1);
  MoveContentTo(pos);
}

// Returns the correction that would bring the content back inside the view after a move by delta,
// or zero if none is needed. With a view from 0 to 100 and content moved to 10 to 310, the x
// correction is -10.
Vector2 ScrollRect::Offset(const Vector2& delta) const {
  Rect view, c;
  Bounds(view, c);
  c.x += delta.x;
  c.y += delta.y;
  Vector2 off(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    // An axis that does not scroll gets no correction, wherever its content lies.
    if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
    const float cmin = axis == 0 ? c.x : c.y, cmax = axis == 0 ? c.xMax() : c.yMax();
    const float vmin = axis == 0 ? view.x : view.y, vmax = axis == 0 ? view.xMax() : view.yMax();
    const float csize = cmax - cmin, vsize = vmax - vmin;
    if (csize <= vsize) {
      // Smaller content sits at its start edge (left / top).
      off[axis] = axis == 0 ? vmin - cmin : vmax - cmax;
    } else if (cmin > vmin) {
      off[axis] = vmin - cmin;
    } else if (cmax < vmax) {
      off[axis] = vmax - cmax;
    }
  }
  return off;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  // Pressing the area stops content that is still coasting, before any drag begins.
  velocity_ = Vector2(0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled()) return;
  RectTransform* ct = content();
  if (!ct) return;
  // Measures from the point of the press, so the distance covered before the drag was recognised
  // counts too.
  dragStartPointer_ = e.pressPosition;
  dragStartContent_ = ct->anchoredPosition();
  prevPosition_ = dragStartContent_;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != InputButton::Left || !isActiveAndEnabled()) return;
  RectTransform* ct = content();
  if (!ct) return;
  Vector2 a, b;
  RectTransform* vp = viewport();
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(vp, dragStartPointer_, nullptr, a) ||
      !RectTransformUtility::ScreenPointToLocalPointInRectangle(vp, e.position, nullptr, b))
    return;
  // The whole distance since the press is added to the starting position, not step by step, so
  // rounding errors do not build up and the content stays under the pointer.
  Vector2 d = b - a;
  d.x *= ViewToContentParent(vp, ct, 0);
  d.y *= ViewToContentParent(vp, ct, 1);
  Vector2 pos = dragStartContent_ + d;
  if (!horizontal) pos.x = dragStartContent_.x;
  if (!vertical) pos.y = dragStartContent_.y;
  const Vector2 cur = ct->anchoredPosition();
  // How far the wanted position, not the current one, would overshoot.
  Vector2 off = Offset(pos - cur);
  if (movementType == MovementType::Clamped) {
    pos += off;
  } else if (movementType == MovementType::Elastic) {
    // Beyond the edge the content follows at a falling rate.
    Rect view, c;
    Bounds(view, c);
    for (int axis = 0; axis < 2; ++axis) {
      if (off[axis] == 0.0f) continue;
      const float vsize = axis == 0 ? view.width : view.height;
      const float over = -off[axis];
      // The shown overshoot grows ever more slowly and stays below vsize. Pulling 100 past the
      // edge of a 200 high view shows about 43: 100 * 0.55 / 200 = 0.275, and (1 - 1 / 1.275) *
      // 200 = 43.1.
      const float rubber = vsize > 0.0f ? (1.0f - 1.0f / (std::abs(over) * 0.55f / vsize + 1.0f)) * vsize : 0.0f;
      pos[axis] = pos[axis] + off[axis] + (over < 0.0f ? -rubber : rubber);
    }
  }
  MoveContentTo(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  // velocity_ is kept, so LateUpdate can let the content coast from here.
  dragging_ = false;
}

void ScrollRect::LateUpdate() {
  RectTransform* ct = content();
  if (!ct) return;
  const float dt = Time::unscaledDeltaTime();
  const Vector2 pos = ct->anchoredPosition();
  if (dragging_) {
    // Blends the latest speed into the old one, so a single jerky frame does not decide the throw.
    // At dt 0.02 the new sample weighs 0.2; from 0.1 seconds on it replaces the old value.
    if (inertia && dt > 0.0f) velocity_ = glm::mix(velocity_, (pos - prevPosition_) / dt, std::min(dt * 10.0f, 1.0f));
    prevPosition_ = pos;
    return;
  }
  // With no time passed there is nothing to advance.
  if (dt <= 0.0f) return;
  Vector2 off = Offset(Vector2(0.0f));
  Vector2 next = pos;
  for (int axis = 0; axis < 2; ++axis) {
    if (movementType == MovementType::Elastic && off[axis] != 0.0f) {
      // Back inside the bounds over about `elasticity` seconds.
      const float k = elasticity > 0.0f ? std::min(dt / elasticity, 1.0f) : 1.0f;
      next[axis] += off[axis] * k;
      // Jumps the rest of the way once less than half a unit would remain, since a fractional step
      // alone would only approach the edge.
      if (std::abs(off[axis] * (1.0f - k)) < 0.5f) next[axis] = pos[axis] + off[axis];
      velocity_[axis] = 0.0f;
    } else if (inertia) {
      // decelerationRate is the share of speed left after one second, whatever the frame rate: at
      // 0.1, a speed of 500 drops to 50. Below 1 unit per second it stops.
      velocity_[axis] *= std::pow(decelerationRate, dt);
      if (std::abs(velocity_[axis]) < 1.0f) velocity_[axis] = 0.0f;
      next[axis] += velocity_[axis] * dt;
    } else {
      velocity_[axis] = 0.0f;
    }
  }
  if (movementType == MovementType::Clamped) next += Offset(next - pos);
  // Stored before the move, because MoveContentTo may call listeners.
  prevPosition_ = next;
  MoveContentTo(next);
}

void ScrollRect::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const ScrollRect&>(other);
  // References and settings are copied, but not a drag in progress or its velocity.
  content_.CopyFrom(o.content_, &o);
  viewport_.CopyFrom(o.viewport_, &o);
  horizontal = o.horizontal;
  vertical = o.vertical;
  movementType = o.movementType;
  elasticity = o.elasticity;
  inertia = o.inertia;
  decelerationRate = o.decelerationRate;
  scrollSensitivity = o.scrollSensitivity;
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

// ---- input field -----------------------------------------------------------

namespace {
// The first `limit` characters of a UTF-8 text (0 = all); broken bytes are kept as they are.
std::string CutToCharacters(const std::string& s, int limit) {
  // Counts code points, not bytes, so a cut never splits a valid multi-byte character.
  if (limit <= 0) return s;
  auto it = s.begin();
  for (int i = 0; i < limit && it != s.end(); ++i) {
    try {
      utf8::next(it, s.end());
    } catch (const utf8::exception&) {
      ++it;
    }
  }
  return std::string(s.begin(), it);
}
// Characters in a UTF-8 text; a broken byte counts as one.
std::size_t CountCharacters(const std::string& s) {
  std::size_t n = 0;
  for (auto it = s.begin(); it != s.end(); ++n) {
    try {
      utf8::next(it, s.end());
    } catch (const utf8::exception&) {
      ++it;
    }
  }
  return n;
}
}  // namespace

void InputField::Set(std::string t, bool notify) {
  t = CutToCharacters(t, limit_);
  if (lineType == LineType::SingleLine) std::erase(t, '\n');
  // Compared after cutting and filtering, so typing into a full field changes nothing and raises
  // no event.
  if (t == text_) return;
  text_ = std::move(t);
  // The shown text is updated before listeners run. A password shows one asterisk per character
  // and not per byte, so a two-byte letter gives one.
  if (Text* tc = textComponent())
    tc->set_text(contentType == ContentType::Password ? std::string(CountCharacters(text_), '*') : text_);
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::set_characterLimit(int n) {
  // Negative limits become 0, which means unlimited. Text that is now too long is cut at once, and
  // listeners hear of it.
  limit_ = std::max(0, n);
  Set(text_, true);
}

void InputField::ActivateInputField() {
  if (!IsInteractable() || readOnly) return;
  focused_ = true;
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls this again does not raise onEndEdit twice.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::AppendText(const std::string& typed) {
  if (!focused_ || readOnly) return;
  // Goes through Set, so typed text obeys the character limit and the single-line rule.
  Set(text_ + typed, true);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled()) return;
  ActivateInputField();
}

void InputField::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const InputField&>(other);
  contentType = o.contentType;
  lineType = o.lineType;
  readOnly = o.readOnly;
  limit_ = o.limit_;
  text_ = o.text_;
  textComponent_.CopyFrom(o.textComponent_, &o);
  placeholder_.CopyFrom(o.placeholder_, &o);
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
  onEndEdit.CopyPersistentFrom(o.onEndEdit);
}

// ---- dropdown --------------------------------------------------------------

void Dropdown::Set(int v, bool notify) {
  const int n = static_cast<int>(options.size());
  // An empty list has to be handled apart, since std::clamp needs its lower bound not to exceed
  // the upper. With 3 options, 7 becomes 2.
  v = n == 0 ? 0 : std::clamp(v, 0, n - 1);
  if (v == value_) return;
  value_ = v;
  // Comes before the event, so listeners find the caption already showing the new choice.
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(v);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, {}});
  // The selected index stays, but options added to an empty list can give it a text to show for
  // the first time.
  RefreshShownValue();
}
void Dropdown::AddOptions(const std::vector<OptionData>& opts) {
  options.insert(options.end(), opts.begin(), opts.end());
  RefreshShownValue();
}
void Dropdown::ClearOptions() {
  options.clear();
  // Resets the choice without calling onValueChanged.
  value_ = 0;
  RefreshShownValue();
}
void Dropdown::RefreshShownValue() {
  if (Text* t = captionText()) {
    // An index with no option, as in an empty list, clears the caption.
    t->set_text(value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_].text : std::string());
  }
}
void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  expanded_ ? Hide() : Show();
}

void Dropdown::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const Dropdown&>(other);
  // The options are copied by value, so the two lists can change independently; whether the source
  // is expanded is not carried over.
  options = o.options;
  value_ = o.value_;
  caption_.CopyFrom(o.caption_, &o);
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

}  // namespace engine
