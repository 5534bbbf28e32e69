/*
 * Runs the interactive controls: pointer events reach a selectable, which checks its own flag and
 * the canvas groups above it, updates its state and then its sprite. Toggles, sliders, scroll
 * rects and dropdowns each funnel changes through one setter that stores the new state before
 * raising the event, so listeners read the new state. Toggles and their group hold raw pointers to
 * each other and must unregister before either goes. A scroll rect measures its content in the
 * viewport's space, moves it on drags and in LateUpdate, and keeps its scrollbars in step behind a
 * flag that stops echoes.
 */
#include "engine/ui/selectables.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/live_list.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace engine {

// ---- selectables -----------------------------------------------------------

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  static std::vector<CanvasGroup*> groups;  // kept: asked on every press and state check
  // Climbs from this object to the root, asking the canvas groups on each object on the way.
  for (const GameObject* g = gameObject(); g;) {
    groups.clear();
    g->GetComponents(groups);
    bool stop = false;
    for (const CanvasGroup* cg : groups) {
      if (!cg->enabled()) continue;
      // Tested before ignoreParentGroups: a group that ignores its parents still blocks with its
      // own flag.
      if (!cg->interactable) return false;
      stop = stop || cg->ignoreParentGroups;
    }
    // Stops only after all groups on this object were asked, so their order doesn't matter.
    if (stop) break;
    Transform* p = g->transform()->parent();
    g = p ? p->gameObject() : nullptr;
  }
  return true;
}

Selectable::SelectionState Selectable::currentSelectionState() const {
  // The order sets the precedence: a control that can't be used shows Disabled even while held,
  // and one held after the pointer slid off still shows Pressed.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (down_) return SelectionState::Pressed;
  if (inside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  // Recorded even when the control can't be used now; if a group frees it while the button is
  // held, it shows Pressed.
  down_ = true;
  if (IsInteractable()) {
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
  }
  ShowState();
}
void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  down_ = false;
  ShowState();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  inside_ = true;
  ShowState();
}
void Selectable::OnPointerExit(PointerEventData&) {
  inside_ = false;
  ShowState();
}
void Selectable::OnEnable() { ShowState(); }
void Selectable::OnDisable() {
  // The up and exit events may never reach a disabled control, so both flags are dropped here or
  // it would come back looking pressed.
  down_ = false;
  inside_ = false;
  ClearShownState();
  Unlist();
}
// The list holds a plain pointer to this object, which must not outlive it.
Selectable::~Selectable() { Unlist(); }

// ---- sprite-swap looks -------------------------------------------------------

namespace {

// The selectables whose sprite-swap look has to be rechecked when groups or the hierarchy change.
detail::LiveList<Selectable>& Shown() {
  static detail::LiveList<Selectable> l;
  return l;
}

// What the groups' flags and the hierarchy were when the looks were last
// checked: a frame that changed none of them leaves every look as it is.
struct GroupsSeen {
  // The hierarchy starts at the largest value, so the first check differs from a counter that
  // starts low and runs in full.
  std::uint64_t hierarchy = ~std::uint64_t{0}, components = 0, live = 0, flags = 0;
  bool operator==(const GroupsSeen&) const = default;
};
GroupsSeen& LastSeen() {
  static GroupsSeen s;
  return s;
}
GroupsSeen SeenNow() {
  GroupsSeen s{detail::hierarchyEpoch, detail::componentEpoch, detail::uiLiveEpoch, 14695981039346656037ull};
  for (const CanvasGroup* g : CanvasGroup::liveGroups()) {
    // Two flag bits are mixed into the low bits of the group's address, which alignment leaves
    // zero. Flipping a flag or changing the groups therefore changes the running hash.
    const std::uintptr_t flags = (g->interactable ? 1u : 0u) | (g->ignoreParentGroups ? 2u : 0u);
    s.flags = (s.flags ^ (reinterpret_cast<std::uintptr_t>(g) ^ flags)) * 1099511628211ull;
  }
  return s;
}

}  // namespace

void Selectable::List() {
  if (listed_) return;
  // The static initialiser runs once in the program, so the first selectable listed installs one
  // frame hook that serves them all.
  static const bool hooked = [] {
    Engine::Get().AddFrameHook(FramePhase::AfterLateUpdate, &Selectable::CheckShownStates);
    return true;
  }();
  (void)hooked;
  listed_ = true;
  Shown().Add(this, liveSlot_);
}
void Selectable::Unlist() {
  if (!listed_) return;
  listed_ = false;
  Shown().Remove(this, liveSlot_);
}

// Catches changes that send a selectable no event of its own, such as a parent group losing
// interactable.
void Selectable::CheckShownStates() {
  if (Shown().items().empty()) return;
  const GroupsSeen now = SeenNow();
  if (now == LastSeen()) return;
  // Stored before the looks are refreshed, so a change made during the refresh is seen as new next
  // frame.
  LastSeen() = now;
  // ShowState may unlist the selectable being visited, so ForEach has to allow removal during the
  // walk.
  Shown().ForEach([](Selectable& s) { s.ShowState(); });
}

// Brings the image in line with the current state; it can be called at any time and repeated
// without harm.
void Selectable::ShowState() {
  if (transition != Transition::SpriteSwap || !isActiveAndEnabled()) {
    ClearShownState();
    Unlist();
    return;
  }
  // Listed even without a target image, so a later check can pick one up.
  List();
  Image* image = dynamic_cast<Image*>(targetGraphic());
  // When the target has changed, the former image must lose its override or it would keep the old
  // state's sprite.
  if (shownOn_.get() != image) ClearShownState();
  if (!image) return;
  const std::shared_ptr<Sprite>* sprite = nullptr;
  switch (currentSelectionState()) {
    case SelectionState::Highlighted: sprite = &spriteState_.highlightedSprite; break;
    case SelectionState::Pressed: sprite = &spriteState_.pressedSprite; break;
    case SelectionState::Disabled: sprite = &spriteState_.disabledSprite; break;
    default: break;
  }
  // Normal has no sprite here, so a null override brings back the image's own.
  image->set_overrideSprite(sprite ? *sprite : nullptr);
  if (shownOn_.get() != image) shownOn_ = Ref<Image>(image);
}

// Undoes the override on the image it was last put on, which may no longer be the target.
void Selectable::ClearShownState() {
  if (Image* image = shownOn_.get()) image->set_overrideSprite(nullptr);
  shownOn_.reset();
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
  // A button going at the frame's end (its click closed its panel, say) is
  // still hit by the frame's later taps; it has done its work and presses
  // no more.
  if (gameObject()->goingAway()) return;
  Press();
}

void Button::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  onClick.CopyPersistentFrom(static_cast<const Button&>(other).onClick);
}

// The checks sit here, so any caller of Press, not only a click, is held to them.
void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- toggles ---------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* t) {
  // Both set_group and OnEnable register, so a toggle already in the list is not added twice.
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}
void ToggleGroup::UnregisterToggle(Toggle* t) { std::erase(toggles_, t); }

// Turns the group's other toggles off. The one passed in must already be on, or with
// allowSwitchOff false the last of the others would refuse to go off.
void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  // The toggles to turn off are gathered first (listeners may change the
  // group while they run); a group keeps few on, so a small buffer on the
  // stack holds them and a switch allocates nothing.
  constexpr std::size_t kInline = 8;
  Toggle* inlineOn[kInline];
  std::vector<Toggle*> moreOn;
  std::size_t count = 0;
  for (Toggle* t : toggles_) {
    if (t == toggle || !t->isOn()) continue;
    if (count < kInline) {
      inlineOn[count] = t;
    } else {
      moreOn.push_back(t);
    }
    ++count;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // The ninth toggle, i = 8, is moreOn[0].
    Toggle* t = i < kInline ? inlineOn[i] : moreOn[i - kInline];
    // An earlier toggle's listener may have taken this one out of the group or destroyed it, so
    // the pointer is only compared until it is found in the list.
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) continue;
    t->Set(false, sendCallback);
  }
}

bool ToggleGroup::AnyOtherOn(const Toggle* toggle) const {
  return std::any_of(toggles_.begin(), toggles_.end(), [toggle](const Toggle* t) { return t != toggle && t->isOn(); });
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
  const bool old = allowSwitchOff;
  // Without this, Toggle::Set would refuse to turn the last one off.
  allowSwitchOff = true;
  const std::vector<Toggle*> all = toggles_;
  for (Toggle* t : all) t->Set(false, sendCallback);
  allowSwitchOff = old;
}

void ToggleGroup::OnDestroy() {
  // Toggles that outlive the group must forget it, or their OnDisable would unregister from a dead
  // object.
  for (Toggle* t : toggles_) t->registeredIn_ = nullptr;
  toggles_.clear();
}
// Running it a second time is harmless: the list is empty by then.
ToggleGroup::~ToggleGroup() { OnDestroy(); }

void Toggle::set_group(ToggleGroup* g) {
  group_.set(g);
  // A toggle that isn't active only stores the reference; OnEnable joins the group later.
  if (isActiveAndEnabled()) {
    if (registeredIn_ && registeredIn_ != g) registeredIn_->UnregisterToggle(this);
    registeredIn_ = g;
    if (g) {
      g->RegisterToggle(this);
      // A toggle that arrives switched on wins over those already on in the group.
      if (isOn_) g->NotifyToggleOn(this);
    }
  }
}

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  // An inactive toggle is treated as having no group, so it can go off even as the last one on.
  ToggleGroup* g = isActiveAndEnabled() ? group() : nullptr;
  // In a group that must keep one toggle on, the last one on stays on.
  if (!on && g && !g->allowSwitchOff) {
    if (!g->AnyOtherOn(this)) return;
  }
  // Must precede NotifyToggleOn: the others go off only because AnyOtherOn already finds this one
  // on.
  isOn_ = on;
  if (Graphic* gr = graphic()) gr->CrossFadeAlpha(on ? 1.0f : 0.0f, 0.0f, true);
  // The others go off first. With A on and B clicked, A's listeners hear false before B's hear
  // true, and by then only B is on.
  if (on && g) g->NotifyToggleOn(this, notify);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  // As for a button: a toggle going at the frame's end is not flipped again.
  if (gameObject()->goingAway()) return;
  // For the only toggle on in a group that must keep one, Set drops this and the click does
  // nothing.
  set_isOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group()) {
    registeredIn_ = g;
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Leaves the group it actually joined, which need not be the one group() gives now.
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
  // Written directly, so copying raises no event and turns no other toggle off; the copy joins its
  // group when enabled.
  isOn_ = o.isOn_;
  group_.CopyFrom(o.group_, &o);
  graphic_.CopyFrom(o.graphic_, &o);
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

// ---- slider ----------------------------------------------------------------

float Slider::Clamp(float v) const {
  // The bounds are sorted because a slider may run from a higher minimum to a lower maximum, while
  // std::clamp needs them in order.
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  // std::clamp would pass a NaN through, and since a NaN never equals itself, Set would raise its
  // event on every call.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  const float c = Clamp(v);
  // Compared after clamping, so dragging on past an end raises nothing.
  if (c == value_) return;
  value_ = c;
  if (notify) onValueChanged.Invoke(c);
}

void Slider::set_minValue(float v) {
  if (v == min_) return;
  min_ = v;
  // Re-clamps the present value to the new bound and tells listeners if it moved: at 8 in 0..10, a
  // maximum of 5 stores 5 and raises 5. The other two setters do the same.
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
  // An empty range would divide zero by zero.
  if (max_ == min_) return 0.0f;
  // Also holds for a reversed range: from 10 to 0 a value of 7 gives -3 / -10 = 0.3.
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}
void Slider::set_normalizedValue(float n) { set_value(min_ + std::clamp(n, 0.0f, 1.0f) * (max_ - min_)); }

// Puts the value where the pointer is along the rect, whether or not it hit the handle.
void Slider::ValueFromPointer(const PointerEventData& e) {
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, nullptr, local)) return;
  const Rect r = rt->rect();
  const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  const float extent = horizontal ? r.width : r.height;
  if (extent <= 0.0f) return;
  // r.x and r.y are the rect's lower edges in its own space: with x = -50 and width 200, a local x
  // of 0 gives 0.25, or 0.75 after the flip for RightToLeft.
  float n = horizontal ? (local.x - r.x) / r.width : (local.y - r.y) / r.height;
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1.0f - n;
  set_normalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base runs first, so the press is recorded and shown before listeners hear of a new value.
  Selectable::OnPointerDown(e);
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  ValueFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  // A pointer dragged outside the rect still counts; set_normalizedValue holds it at the nearer
  // end.
  ValueFromPointer(e);
}

void Slider::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const Slider&>(other);
  // Fields are written straight, since the setters would clamp against half-copied bounds and
  // raise events.
  min_ = o.min_;
  max_ = o.max_;
  whole_ = o.whole_;
  value_ = o.value_;
  direction = o.direction;
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

// ---- scroll rect -----------------------------------------------------------

RectTransform* ScrollRect::viewport() const {
  // Without a viewport of its own, the scroll rect's own rect is the window.
  if (RectTransform* v = viewport_.get(this)) return v;
  return gameObject()->rectTransform();
}

namespace {
// Canvas units. A content this close to its bound is on it: the placement's
// float arithmetic leaves no more than that.
constexpr float kInBounds = 1e-3f;
// The elastic return lands on its bound from this close.
constexpr float kLandDistance = 0.1f;
// Units per second: slower than this a glide has ended.
constexpr float kStopSpeed = 1.0f;

// A point of t's space in the space of its ancestor a (the world when a is null).
Vector3 UpTo(const Transform* t, const Transform* a, Vector3 p) {
  // Each step applies scale, then rotation, then position, taking the point from t's space into
  // its parent's.
  for (; t && t != a; t = t->parent()) p = t->localRotation() * (p * t->localScale()) + t->localPosition();
  return p;
}
// A point of the space of t's ancestor a (the world when a is null) in t's space.
Vector3 DownTo(const Transform* a, const Transform* t, Vector3 p) {
  if (!t || t == a) return p;
  // Recursion reaches the ancestor first, and each level then undoes position, rotation and scale
  // on the way back down.
  p = DownTo(a, t->parent(), p);
  const Vector3 s = t->localScale();
  p = glm::inverse(t->localRotation()) * (p - t->localPosition());
  // An axis scaled to zero has no inverse; 0 keeps infinities out of the bounds.
  return {s.x != 0.0f ? p.x / s.x : 0.0f, s.y != 0.0f ? p.y / s.y : 0.0f, s.z != 0.0f ? p.z / s.z : 0.0f};
}
// Null when the two share no ancestor, which UpTo and DownTo take as the world.
const Transform* CommonAncestor(const Transform* a, const Transform* b) {
  for (const Transform* t = a; t; t = t->parent())
    if (b->IsChildOf(t)) return t;
  return nullptr;
}
}  // namespace

// Gives both rects in the viewport's space. Content that is turned gets the upright box around its
// four corners, and missing content an empty rect.
void ScrollRect::Bounds(Rect& view, Rect& content) const {
  RectTransform* vp = viewport();
  RectTransform* ct = this->content();
  view = vp ? vp->rect() : Rect{};
  content = Rect{};
  if (!ct || !vp) return;
  // Through the transforms between the two alone, not through world space:
  // a canvas far from the world's origin at a small scale (the UI camera's)
  // would lose thousandths of a unit on the way, and the elastic and
  // clamped steps would chase that rounding for ever.
  const Transform* shared = CommonAncestor(ct, vp);
  Vector3 corners[4];
  ct->GetLocalCorners(corners);
  // Starts inside out, so the first corner sets both ends.
  Vector2 lo(1e30f), hi(-1e30f);
  for (const auto& c : corners) {
    const Vector2 p(DownTo(shared, vp, UpTo(ct, shared, c)));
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
    // Content that fits has nothing to scroll, and the division below would be by zero or a
    // negative; only 0 or 1 comes out.
    if (csize <= vsize) {
      out[axis] = vmin > cmin ? 1.0f : 0.0f;
      continue;
    }
    // With a view from 0 to 100 and content 300 wide starting at -50, this is 50 / 200 = 0.25.
    out[axis] = (vmin - cmin) / (csize - vsize);
  }
  return out;
}

// Drags, glides and position setters all move the content through here, so bars and listeners
// follow every such move and a move to the same place raises nothing.
void ScrollRect::MoveContentTo(const Vector2& anchoredPos) {
  RectTransform* ct = content();
  if (!ct) return;
  const Vector2 old = ct->anchoredPosition();
  if (old == anchoredPos) return;
  ct->SetAnchoredPosition(anchoredPos);
  // A scrollbar's listeners run inside UpdateBars and may destroy this scroll rect; the reference
  // shows whether it still exists before its own event is raised.
  const Ref<ScrollRect> self(this);
  UpdateBars();
  if (!self) return;
  onValueChanged.Invoke(normalizedPosition());
}

Scrollbar* ScrollRect::horizontalScrollbar() const {
  // The bar reference may lead to another bar than at the last call, so the listener is brought up
  // to date on use.
  HookBars();
  return bars_[0].get(this);
}
Scrollbar* ScrollRect::verticalScrollbar() const {
  HookBars();
  return bars_[1].get(this);
}
void ScrollRect::set_horizontalScrollbar(Scrollbar* bar) {
  bars_[0].set(bar);
  HookBars();
  UpdateBars();
}
void ScrollRect::set_verticalScrollbar(Scrollbar* bar) {
  bars_[1].set(bar);
  HookBars();
  UpdateBars();
}

// Moves this scroll rect's listener to whichever bar is now named on each axis. It returns quickly
// when nothing changed, so it can be called every frame.
void ScrollRect::HookBars() const {
  for (int axis = 0; axis < 2; ++axis) {
    Scrollbar* bar = bars_[axis].get(this);
    if (hooked_[axis].get() == bar) continue;
    if (Scrollbar* old = hooked_[axis].get()) old->onValueChanged.RemoveListener(hookIds_[axis]);
    hooked_[axis] = Ref<Scrollbar>(bar);
    hookIds_[axis] = 0;
    if (!bar) continue;
    // The bar may outlive the scroll rect, so the listener holds a checked reference instead of
    // this.
    const Ref<ScrollRect> self(const_cast<ScrollRect*>(this));
    hookIds_[axis] = bar->onValueChanged.AddListener([self, axis](float v) {
      if (self) self->OnBarValue(axis, v);
    });
  }
}

void ScrollRect::OnBarValue(int axis, float value) {
  // The bar's own echo of a move of the content changes nothing.
  if (settingFromBar_) return;
  // Moving the content updates the bars, which would call back here; the flag ends that loop.
  settingFromBar_ = true;
  if (axis == 0) set_horizontalNormalizedPosition(value);
  else set_verticalNormalizedPosition(value);
  settingFromBar_ = false;
}

void ScrollRect::UpdateBars() const {
  HookBars();
  if (!hooked_[0] && !hooked_[1]) return;
  Rect view, c;
  Bounds(view, c);
  const Vector2 pos = normalizedPosition();
  auto* self = const_cast<ScrollRect*>(this);
  // The former flag is put back at the end, since this may run inside OnBarValue, which still
  // needs it set.
  const bool outer = settingFromBar_;
  self->settingFromBar_ = true;
  for (int axis = 0; axis < 2; ++axis) {
    Scrollbar* bar = hooked_[axis].get();
    if (!bar) continue;
    const float csize = axis == 0 ? c.width : c.height;
    const float vsize = axis == 0 ? view.width : view.height;
    // A view of 100 over content of 400 gives a handle of 0.25; set_size bounds content smaller
    // than the view to 1.
    bar->set_size(csize > 0.0f ? vsize / csize : 1.0f);
    // Other listeners of the bar still hear this; only this scroll rect's own listener is muted by
    // the flag.
    bar->set_value(pos[axis]);
  }
  self->settingFromBar_ = outer;
}

void ScrollRect::set_normalizedPosition(const Vector2& p) {
  set_horizontalNormalizedPosition(p.x);
  set_verticalNormalizedPosition(p.y);
}

namespace {
// Scale from the viewport's space to the content's parent space along one axis (1 when shared).
float ViewToContentParent(const RectTransform* vp, const RectTransform* ct, int axis) {
  // Sends the viewport's unit axis through world space into the content's parent. If that parent
  // sits in the viewport at scale 2, the result is 0.5: 10 view units are 5 of anchoredPosition.
  const Transform* parent = ct->parent();
  if (!parent || parent == vp) return 1.0f;
  const Vector3 a = parent->InverseTransformVector(vp->TransformVector(axis == 0 ? vec::right : vec::up));
  const float len = axis == 0 ? a.x : a.y;
  // Never zero, because LateUpdate divides by it.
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
  // The inverse of normalizedPosition: with view.x = 0, 200 units hidden and v = 0.25, the
  // content's left edge belongs at -50. v is not clamped, so values outside 0..1 go past the
  // bounds.
  const float target = view.x - v * hidden;  // content min wanted
  Vector2 pos = ct->anchoredPosition();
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
  // 0 lines up the bottom edges and 1 the top edges, since y grows upwards.
  const float target = view.y - v * hidden;
  Vector2 pos = ct->anchoredPosition();
  pos.y += (target - c.y) * ViewToContentParent(viewport(), ct, 1);
  MoveContentTo(pos);
}

// How far the content, once moved by delta, must go to be back on its bounds; zero on an axis that
// is within them or doesn't scroll.
Vector2 ScrollRect::Offset(const Vector2& delta) const {
  Rect view, c;
  Bounds(view, c);
  c.x += delta.x;
  c.y += delta.y;
  Vector2 off(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
    const float cmin = axis == 0 ? c.x : c.y, cmax = axis == 0 ? c.xMax() : c.yMax();
    const float vmin = axis == 0 ? view.x : view.y, vmax = axis == 0 ? view.xMax() : view.yMax();
    const float csize = cmax - cmin, vsize = vmax - vmin;
    if (csize <= vsize) {
      // Smaller content sits at its start edge (left / top).
      off[axis] = axis == 0 ? vmin - cmin : vmax - cmax;
    } else if (cmin > vmin) {
      // A gap at the low edge: content from 20 to 320 in a view from 0 to 100 gives -20. The next
      // case is a gap at the high edge, where content ending at 50 gives 50.
      off[axis] = vmin - cmin;
    } else if (cmax < vmax) {
      off[axis] = vmax - cmax;
    }
    // What the arithmetic of the placement leaves over is no distance.
    if (std::abs(off[axis]) < kInBounds) off[axis] = 0.0f;
  }
  return off;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  // Pressing on gliding content stops it, even if no drag follows.
  velocity_ = Vector2(0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled()) return;
  RectTransform* ct = content();
  if (!ct) return;
  // Measured from the press, not from where the drag was recognised, so the pointer's first
  // movement counts too.
  dragStartPointer_ = e.pressPosition;
  dragStartContent_ = ct->anchoredPosition();
  // Otherwise the first velocity sample would include movement from before the drag.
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
  Vector2 d = b - a;
  d.x *= ViewToContentParent(vp, ct, 0);
  d.y *= ViewToContentParent(vp, ct, 1);
  // Built from the start of the drag each time, so nothing accumulates, and a pointer that returns
  // brings the content back with it.
  Vector2 pos = dragStartContent_ + d;
  if (!horizontal) pos.x = dragStartContent_.x;
  if (!vertical) pos.y = dragStartContent_.y;
  const Vector2 cur = ct->anchoredPosition();
  Vector2 off = Offset(pos - cur);
  if (movementType == MovementType::Clamped) {
    pos += off;
    // Held at its bound, the content stays where it stands.
    for (int axis = 0; axis < 2; ++axis)
      if (off[axis] != 0.0f && std::abs(pos[axis] - cur[axis]) < kInBounds) pos[axis] = cur[axis];
  } else if (movementType == MovementType::Elastic) {
    // Beyond the edge the content follows at a falling rate.
    Rect view, c;
    Bounds(view, c);
    for (int axis = 0; axis < 2; ++axis) {
      if (off[axis] == 0.0f) continue;
      const float vsize = axis == 0 ? view.width : view.height;
      const float over = -off[axis];
      // Rises ever more slowly and stays below the view's size: in a view of 100, a pull 100 past
      // the edge shows as (1 - 1 / 1.55) * 100, about 35.5.
      const float rubber = vsize > 0.0f ? (1.0f - 1.0f / (std::abs(over) * 0.55f / vsize + 1.0f)) * vsize : 0.0f;
      pos[axis] = pos[axis] + off[axis] + (over < 0.0f ? -rubber : rubber);
    }
  }
  MoveContentTo(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  // The velocity is kept, so LateUpdate carries on with a glide or the elastic return.
  dragging_ = false;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = Vector2(0.0f);
}

void ScrollRect::LateUpdate() {
  RectTransform* ct = content();
  if (!ct) return;
  // Unscaled time keeps scrolling alive while the game's time is slowed or paused.
  const float dt = Time::unscaledDeltaTime();
  const Vector2 pos = ct->anchoredPosition();
  if (dragging_) {
    // Blends in the drag's speed rather than taking one frame's: at dt = 0.02 a fifth of the new
    // sample counts, from 0.1 seconds on all of it.
    if (inertia && dt > 0.0f) velocity_ = glm::mix(velocity_, (pos - prevPosition_) / dt, std::min(dt * 10.0f, 1.0f));
    prevPosition_ = pos;
    return;
  }
  if (dt <= 0.0f) return;
  const RectTransform* vp = viewport();
  const Vector2 toParent(ViewToContentParent(vp, ct, 0), ViewToContentParent(vp, ct, 1));
  const Vector2 off = Offset(Vector2(0.0f));
  Vector2 next = pos;
  for (int axis = 0; axis < 2; ++axis) {
    if (movementType == MovementType::Elastic && off[axis] != 0.0f) {
      // Back to the bound over about `elasticity` seconds, carrying the
      // speed the content has, and onto it exactly once it is close: from
      // then on the content is inside and nothing moves it.
      const float bound = pos[axis] + off[axis] * toParent[axis];
      float speed = velocity_[axis];
      next[axis] = elasticity > 0.0f ? SmoothDamp(pos[axis], bound, speed, elasticity, dt) : bound;
      if (std::abs(bound - next[axis]) < kLandDistance) {
        next[axis] = bound;
        speed = 0.0f;
      }
      velocity_[axis] = speed;
    } else if (inertia) {
      // decelerationRate is the share of speed left after one second, so frame rate doesn't
      // matter: at 0.25, half a second turns 1000 into 500.
      velocity_[axis] *= std::pow(decelerationRate, dt);
      if (std::abs(velocity_[axis]) < kStopSpeed) velocity_[axis] = 0.0f;
      next[axis] += velocity_[axis] * dt;
    } else {
      velocity_[axis] = 0.0f;
    }
  }
  if (movementType == MovementType::Clamped) {
    // Offset works in the viewport's units, so the planned step is divided into them and the
    // correction multiplied back.
    const Vector2 stop = Offset((next - pos) / toParent);
    for (int axis = 0; axis < 2; ++axis) {
      if (stop[axis] == 0.0f) continue;
      // Held at the bound: the glide ends there.
      next[axis] += stop[axis] * toParent[axis];
      // A difference this small is rounding; keeping the old position avoids a move and an event
      // every frame.
      if (std::abs(next[axis] - pos[axis]) < kInBounds) next[axis] = pos[axis];
      velocity_[axis] = 0.0f;
    }
  }
  prevPosition_ = next;
  if (next != pos) MoveContentTo(next);
  else UpdateBars();  // the content's size may have changed
}

void ScrollRect::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const ScrollRect&>(other);
  // Settings and references are copied, but not the drag, the velocity or the bar listeners;
  // HookBars attaches the copy's own on first use.
  content_.CopyFrom(o.content_, &o);
  viewport_.CopyFrom(o.viewport_, &o);
  bars_[0].CopyFrom(o.bars_[0], &o);
  bars_[1].CopyFrom(o.bars_[1], &o);
  horizontal = o.horizontal;
  vertical = o.vertical;
  movementType = o.movementType;
  elasticity = o.elasticity;
  inertia = o.inertia;
  decelerationRate = o.decelerationRate;
  scrollSensitivity = o.scrollSensitivity;
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

// ---- dropdown --------------------------------------------------------------

void Dropdown::Set(int v, bool notify) {
  const int n = static_cast<int>(options.size());
  // Without options the upper bound would be -1, which std::clamp can't take, so the value is 0.
  // With 3 options, 7 becomes 2.
  v = n == 0 ? 0 : std::clamp(v, 0, n - 1);
  if (v == value_) return;
  value_ = v;
  // The caption changes before the event, so listeners see the new text.
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(v);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, {}});
  RefreshShownValue();
}
void Dropdown::AddOptions(const std::vector<OptionData>& opts) {
  options.insert(options.end(), opts.begin(), opts.end());
  RefreshShownValue();
}
void Dropdown::ClearOptions() {
  options.clear();
  // Goes back to 0 without raising onValueChanged.
  value_ = 0;
  RefreshShownValue();
}
void Dropdown::RefreshShownValue() {
  if (Text* t = captionText()) {
    // The options can be changed directly, so the index is checked again; without a matching
    // option the caption is emptied.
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
  // Options and value are taken together without going through Set, so no event is raised.
  options = o.options;
  value_ = o.value_;
  caption_.CopyFrom(o.caption_, &o);
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

}  // namespace engine
