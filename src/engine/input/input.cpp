#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>

#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/draw_order_key.h"
#include "engine/ui/ui.h"

namespace engine {

bool ExecuteEvents::ShouldSend(const Component* c) {
  if (const auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->gameObject() && c->gameObject()->activeInHierarchy();
}

namespace {

enum class EvType { Down, Move, Up, Cancel, KeyDown, KeyUp, Text };

struct Ev {
  EvType type;
  int id;
  Vector2 pos;
  KeyCode key;
  int tapCount = 0;  // a device's own count (0: the engine counts)
};

// The end of a finger's last touch, for counting quick taps.
struct LastTap {
  int fingerId = 0;
  float endTime = 0.0f;
  Vector2 position{0.0f};
  int tapCount = 0;
};

constexpr int kKeys = static_cast<int>(KeyCode::Count);
constexpr float kDoubleClickTime = 0.3f;

struct PointerState {
  PointerEventData data;
  Ref<GameObject> lastPress;
  bool pressed = false;
  bool overScene = false;  // what the pointer is over is a scene object, not UI
  bool seenThisFrame = false;
};

struct State {
  std::vector<Ev> queue;
  std::vector<Ev> work;
  // Typed texts; a Text event carries its index in `id`. Each text keeps
  // the count of editing events queued before it, which the field takes
  // first: keys and texts go in the order they came.
  struct Typed {
    std::string text;
    std::uint64_t keysBefore = 0;
  };
  std::vector<Typed> texts;
  std::vector<Typed> workTexts;
  std::vector<Touch> touches;
  // Touch events that the touch list shows from the next frame on (each
  // phase of a touch stays visible for one frame at least).
  std::vector<Ev> touchBacklog;
  std::vector<Ev> touchWork;
  std::vector<int> heldFingers;     // fingers whose later events wait this frame
  std::vector<int> refusedFingers;  // downs refused while multi-touch is off
  std::vector<LastTap> lastTaps;
  Vector3 acceleration{0.0f, 0.0f, -1.0f};
  Vector3 pendingAcceleration{0.0f, 0.0f, -1.0f};
  GyroReading gyro, pendingGyro;
  Gyroscope gyroscope;
  std::array<bool, 3> mouse{}, mouseDown{}, mouseUp{};
  std::array<bool, 3> mouseReleased{};  // let go this frame, not cancelled
  std::array<Vector2, 3> mousePressPos{};
  Vector2 mousePos{0.0f};
  std::array<bool, kKeys> keys{}, keysDown{}, keysUp{};
  std::map<int, PointerState> pointers;
  std::deque<KeyEvent> keyEvents;  // the selected field's
  // Editing events queued and taken (or dropped) so far; the queue holds
  // the difference. While a typed text waits for the events queued before
  // it, PopKeyEvent gives none past `keyEventsUpTo`.
  std::uint64_t keyEventsQueued = 0;
  std::uint64_t keyEventsTaken = 0;
  std::uint64_t keyEventsUpTo = std::numeric_limits<std::uint64_t>::max();
  std::string composition;
  std::string clipboard;
  bool multiTouch = true;
  bool hooked = false;
  int lastFrame = 0;  // frame count seen last; going back means the engine was reset
};

State& S() {
  static State s;
  return s;
}

void EnsureHook() {
  auto& s = S();
  if (s.hooked) return;
  s.hooked = true;
  s.queue.reserve(32);
  s.work.reserve(32);
  s.touches.reserve(10);
  s.touchBacklog.reserve(16);
  s.touchWork.reserve(48);
  s.heldFingers.reserve(10);
  s.refusedFingers.reserve(10);
  s.lastTaps.reserve(10);
  Engine::Get().AddFrameHook(FramePhase::BeforeUpdate, [] {
    auto& st = S();
    // After an engine reset the objects that pointers pressed or hovered are
    // gone: start from no touches and no pressed pointers (queued events stay).
    if (Time::frameCount() <= st.lastFrame) {
      st.touches.clear();
      st.touchBacklog.clear();
      st.lastTaps.clear();
      st.mouse.fill(false);
      st.keys.fill(false);
      st.pointers.clear();
    }
    st.lastFrame = Time::frameCount();
    Input::ProcessFrame();
  });
}

void Push(EvType t, int id, const Vector2& pos, KeyCode key = KeyCode::None, int tapCount = 0) {
  EnsureHook();
  // A pointer reported at no point of the screen (not a number, infinite)
  // places nothing: such a down or move is dropped, and such an up ends the
  // press as a cancel (no click), so that no press is left held.
  const bool placed = t == EvType::Down || t == EvType::Move || t == EvType::Up;
  if (placed && !(std::isfinite(pos.x) && std::isfinite(pos.y))) {
    Debug::LogWarning("Input: pointer " + std::to_string(id) + " reported at no screen point; " +
                      (t == EvType::Up ? "its release is taken as a cancel" : "the report is dropped"));
    if (t != EvType::Up) return;
    t = EvType::Cancel;
  }
  S().queue.push_back({t, id, pos, key, tapCount});
}

int MouseButtonOf(int pointerId) {
  if (pointerId == 0) return 0;  // the first touch stands in for the mouse
  if (pointerId < 0 && pointerId >= -3) return -pointerId - 1;
  return -1;
}

// ---- hit testing ------------------------------------------------------------

// The point in the rect's space under a screen point, seen through `cam`
// (null: screen-space pixels, looking along +z).
bool LocalPoint(const RectTransform* rect, const Vector2& screen, const Camera* cam, Vector2& local) {
  Vector3 origin, dir;
  if (cam) {
    const Ray ray = cam->ScreenPointToRay({screen, 0.0f});
    origin = ray.origin;
    dir = ray.direction;
  } else {
    origin = {screen, -1.0e5f};
    dir = vec::forward;
  }
  const Vector3 n = rect->rotation() * vec::forward;
  const float denom = glm::dot(dir, n);
  if (std::abs(denom) < 1e-6f) return false;
  const float t = glm::dot(rect->position() - origin, n) / denom;
  if (t < 0.0f) return false;
  local = Vector2(rect->InverseTransformPoint(origin + dir * t));
  return true;
}

bool BlockedByGroups(const GameObject* go) {
  for (const GameObject* g = go; g;) {
    bool stop = false;
    const std::size_t n = g->componentCount();
    for (std::size_t i = 0; i < n; ++i) {
      const auto* cg = dynamic_cast<const CanvasGroup*>(g->GetComponentAt(i));
      if (!cg || !cg->enabled()) continue;
      if (!cg->blocksRaycasts) return true;
      stop = stop || cg->ignoreParentGroups;
    }
    if (stop) return false;
    const Transform* p = g->transform()->parent();
    g = p ? p->gameObject() : nullptr;
  }
  return false;
}

bool ClippedByMasks(const GameObject* go, const Vector2& pos, const Camera* cam) {
  for (const GameObject* g = go; g;) {
    const std::size_t n = g->componentCount();
    for (std::size_t i = 0; i < n; ++i) {
      const Component* c = g->GetComponentAt(i);
      const auto* mask = dynamic_cast<const Mask*>(c);
      const auto* rect = dynamic_cast<const RectMask2D*>(c);
      if ((!mask || !mask->isActiveAndEnabled()) && (!rect || !rect->isActiveAndEnabled())) continue;
      const RectTransform* rt = g->rectTransform();
      if (!rt) continue;
      Vector2 local;
      if (!LocalPoint(rt, pos, cam, local)) return true;
      Rect r = rt->rect();
      if (rect) {
        r.x += rect->padding.x;
        r.y += rect->padding.y;
        r.width -= rect->padding.x + rect->padding.z;
        r.height -= rect->padding.y + rect->padding.w;
      }
      if (!r.Contains(local)) return true;
    }
    if (g->GetComponent<Canvas>() && g->GetComponent<Canvas>()->isRootCanvas()) return false;
    const Transform* p = g->transform()->parent();
    g = p ? p->gameObject() : nullptr;
  }
  return false;
}

// The outermost canvas above `c` (itself when none), found through the canvas list.
const Canvas* RootCanvasOf(const Canvas& c) {
  const Canvas* root = &c;
  const auto& canvases = Canvas::allCanvases();
  for (const Transform* t = c.transform()->parent(); t; t = t->parent()) {
    for (const Canvas* other : canvases)
      if (other->gameObject() == t->gameObject()) {
        root = other;
        break;
      }
  }
  return root;
}

const Camera* EventCamera(const Canvas& canvas) {
  const Canvas* root = RootCanvasOf(canvas);
  if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (Camera* c = root->worldCamera()) return c;
  return root->renderMode == RenderMode::WorldSpace ? Camera::main() : nullptr;
}

// The nearest canvas and raycaster at or above an object. Walks the few
// existing canvases and raycasters instead of casting every component on the way up.
void FindCanvasAndRaycaster(const GameObject* go, const Canvas*& canvas, const GraphicRaycaster*& raycaster) {
  const auto& canvases = Canvas::allCanvases();
  const auto& raycasters = GraphicRaycaster::all();
  for (const GameObject* g = go; g && (!canvas || !raycaster);) {
    if (!canvas)
      for (const Canvas* c : canvases)
        if (c->gameObject() == g) {
          canvas = c;
          break;
        }
    if (!raycaster)
      for (const GraphicRaycaster* r : raycasters)
        if (r->gameObject() == g) {
          raycaster = r;
          break;
        }
    const Transform* p = g->transform()->parent();
    g = p ? p->gameObject() : nullptr;
  }
}

// Whether a graphic takes a raycast at the point; fills its key when it does.
bool Hits(const Graphic& g, const Vector2& pos, DrawOrderKey& key) {
  if (!g.raycastTarget || !g.isActiveAndEnabled()) return false;
  const RectTransform* rt = g.rectTransform();
  if (!rt) return false;
  const Canvas* canvas = nullptr;
  const GraphicRaycaster* raycaster = nullptr;
  FindCanvasAndRaycaster(g.gameObject(), canvas, raycaster);
  if (!canvas || !canvas->isActiveAndEnabled()) return false;
  if (!raycaster || !raycaster->isActiveAndEnabled()) return false;
  const Camera* cam = EventCamera(*canvas);
  Vector2 local;
  if (!LocalPoint(rt, pos, cam, local) || !rt->rect().Contains(local)) return false;
  if (!g.IsRaycastLocationValid(pos, cam)) return false;
  if (BlockedByGroups(g.gameObject())) return false;
  if (ClippedByMasks(g.gameObject(), pos, cam)) return false;
  DrawOrderKey::Make(g, *canvas, key);
  return true;
}

GameObject* Raycast(const Vector2& pos) {
  Canvas::UpdateAllRoots();
  GameObject* best = nullptr;
  // Kept between calls: a key's path is as long as the graphic is deep, and a
  // pointer held down asks every frame.
  static DrawOrderKey bestKey, key;
  for (const Graphic* g : Graphic::liveGraphics()) {
    if (!Hits(*g, pos, key)) continue;
    if (!best || DrawOrderKey::Above(key, bestKey)) {
      best = g->gameObject();
      bestKey = key;
    }
  }
  return best;
}

// What a pointer is over: the topmost UI element, else the nearest scene
// collider that a physics raycaster's camera sees there (cameras drawn last first).
GameObject* PointerTarget(const Vector2& pos, bool& scene) {
  scene = false;
  if (GameObject* ui = Raycast(pos)) return ui;
  if (PhysicsRaycaster::all().empty()) return nullptr;
  for (const PhysicsRaycaster* r : PhysicsRaycaster::ByDrawingOrder())
    if (GameObject* g = r->Raycast(pos)) {
      scene = true;
      return g;
    }
  return nullptr;
}

// ---- dispatch ---------------------------------------------------------------

GameObject* ParentOf(GameObject* g) {
  Transform* p = g ? g->transform()->parent() : nullptr;
  return p ? p->gameObject() : nullptr;
}

GameObject* CommonRoot(GameObject* a, GameObject* b) {
  for (GameObject* x = a; x; x = ParentOf(x))
    for (GameObject* y = b; y; y = ParentOf(y))
      if (x == y) return x;
  return nullptr;
}

void HandleEnterExit(PointerEventData& d, GameObject* target) {
  auto& hovered = d.mutable_hovered();
  if (!target || !d.pointerEnter()) {
    // Everything hovered is left.
    for (std::size_t i = 0; i < hovered.size(); ++i) {
      if (GameObject* h = hovered[i].get())
        ExecuteEvents::Execute<IPointerExitHandler>(h, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    }
    hovered.clear();
    d.set_pointerEnter(nullptr);
    if (!target) return;
  }
  if (d.pointerEnter() == target) return;
  GameObject* common = CommonRoot(d.pointerEnter(), target);
  if (GameObject* old = d.pointerEnter()) {
    for (GameObject* t = old; t && t != common; t = ParentOf(t)) {
      ExecuteEvents::Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
      std::erase_if(hovered, [t](const Ref<GameObject>& r) { return r.raw() == t; });
    }
  }
  d.set_pointerEnter(target);
  for (GameObject* t = target; t && t != common; t = ParentOf(t)) {
    ExecuteEvents::Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
    hovered.push_back(Ref<GameObject>(t));
  }
}

float DragThreshold() {
  EventSystem* es = EventSystem::current();
  return es ? static_cast<float>(es->pixelDragThreshold) : 10.0f;
}

void ProcessDrag(PointerState& p) {
  PointerEventData& d = p.data;
  if (!p.pressed) return;
  if (!d.dragging) {
    const Vector2 moved = d.position - d.pressPosition;
    const float th = DragThreshold();
    if (glm::dot(moved, moved) < th * th) return;
    // Moved too far to be a click, whoever takes the drag.
    d.eligibleForClick = false;
    if (GameObject* drag = d.pointerDrag()) {
      ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
      d.dragging = true;
      if (d.pointerPress() && d.pointerPress() != d.pointerDrag()) {
        ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.set_pointerPress(nullptr);
        d.set_rawPointerPress(nullptr);
      }
    }
  }
  if (d.dragging) {
    if (GameObject* drag = d.pointerDrag())
      ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
  }
}

InputButton ButtonOf(int id) {
  if (id == -2) return InputButton::Right;
  if (id == -3) return InputButton::Middle;
  return InputButton::Left;
}

void UiDown(int id, const Vector2& pos) {
  PointerState& p = S().pointers[id];
  PointerEventData& d = p.data;
  if (p.pressed) return;  // a second down without an up: ignored
  d.pointerId = id;
  d.button = ButtonOf(id);
  d.used = false;
  d.eligibleForClick = true;
  d.delta = Vector2(0.0f);
  d.dragging = false;
  d.position = pos;
  d.pressPosition = pos;
  p.pressed = true;
  p.seenThisFrame = true;
  GameObject* hit = PointerTarget(pos, p.overScene);
  d.set_pointerCurrentRaycast(hit);
  d.set_pointerPressRaycast(hit);
  HandleEnterExit(d, hit);
  GameObject* pressed =
      ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  const float now = Time::unscaledTime();
  if (pressed && pressed == p.lastPress.get() && now - d.clickTime < kDoubleClickTime) {
    ++d.clickCount;
  } else {
    d.clickCount = 1;
  }
  d.clickTime = now;
  d.set_pointerPress(pressed);
  d.set_rawPointerPress(hit);
  p.lastPress = Ref<GameObject>(pressed);
  d.set_pointerDrag(ExecuteEvents::GetEventHandler<IDragHandler>(hit));
  if (GameObject* drag = d.pointerDrag()) {
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }
}

void UiMove(int id, const Vector2& pos) {
  PointerState& p = S().pointers[id];
  PointerEventData& d = p.data;
  d.pointerId = id;
  d.button = ButtonOf(id);
  d.delta = pos - d.position;
  d.position = pos;
  p.seenThisFrame = true;
  // A lifted finger hovers nothing; the mouse hovers while it moves.
  if (id >= 0 && !p.pressed) return;
  GameObject* hit = PointerTarget(pos, p.overScene);
  d.set_pointerCurrentRaycast(hit);
  HandleEnterExit(d, hit);
  ProcessDrag(p);
}

void UiRelease(int id, const Vector2* pos, bool cancelled) {
  auto it = S().pointers.find(id);
  if (it == S().pointers.end() || !it->second.pressed) return;
  PointerState& p = it->second;
  PointerEventData& d = p.data;
  if (pos && *pos != d.position) {
    UiMove(id, *pos);
  } else if (!cancelled) {
    // A finger held still: what lay under it when it last moved may have
    // moved away (or another object come over it) since; the lift goes to
    // what is under it now.
    GameObject* now = PointerTarget(d.position, p.overScene);
    d.set_pointerCurrentRaycast(now);
    HandleEnterExit(d, now);
  }
  p.seenThisFrame = true;
  d.canceled = cancelled;
  GameObject* hit = d.pointerCurrentRaycast();
  if (GameObject* press = d.pointerPress())
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  if (!cancelled) {
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    GameObject* press = d.pointerPress();
    if (press && press == clickHandler && d.eligibleForClick) {
      ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    } else if (d.pointerDrag() && d.dragging) {
      ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(d); });
    }
  }
  if (d.pointerDrag() && d.dragging) {
    ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
  d.eligibleForClick = false;
  d.set_pointerPress(nullptr);
  d.set_rawPointerPress(nullptr);
  d.dragging = false;
  d.set_pointerDrag(nullptr);
  p.pressed = false;
  // A lifted finger leaves what it was over; the mouse stays over it.
  if (id >= 0 || cancelled) HandleEnterExit(d, nullptr);
  d.canceled = false;
}

Touch* FindTouch(int id) {
  for (auto& t : S().touches)
    if (t.fingerId == id) return &t;
  return nullptr;
}

bool Contains(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }
bool HasEnded(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

float PixelsPerCm() {
  const float dpi = Screen::dpi();
  return (dpi > 0.0f ? dpi : 160.0f) / 2.54f;
}

int CountTap(int id, const Vector2& pos) {
  const float now = Time::unscaledTime();
  const float reach = Input::kMultiTapDistanceCm * PixelsPerCm();
  for (const LastTap& l : S().lastTaps) {
    if (l.fingerId != id) continue;
    const Vector2 d = pos - l.position;
    if (now - l.endTime <= Input::kMultiTapTime + 1e-6f && glm::dot(d, d) <= reach * reach) return l.tapCount + 1;
    return 1;
  }
  return 1;
}

void RememberTap(const Touch& t) {
  auto& taps = S().lastTaps;
  for (LastTap& l : taps)
    if (l.fingerId == t.fingerId) {
      l = {t.fingerId, Time::unscaledTime(), t.position, t.tapCount};
      return;
    }
  taps.push_back({t.fingerId, Time::unscaledTime(), t.position, t.tapCount});
}

// Applies one frame's touch events (the held ones of the last frame first)
// to the touch list. A touch that began this frame keeps Began: its end
// waits for the next frame, with every later event of that finger; so does
// a new down of a finger whose touch ended this frame.
void ApplyTouchEvents(float dt) {
  auto& s = S();
  std::erase_if(s.touches, HasEnded);
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vector2(0.0f);
  }
  s.touchWork.clear();
  s.touchWork.insert(s.touchWork.end(), s.touchBacklog.begin(), s.touchBacklog.end());
  s.touchBacklog.clear();
  for (const Ev& e : s.work)
    if (e.id >= 0 && (e.type == EvType::Down || e.type == EvType::Move || e.type == EvType::Up || e.type == EvType::Cancel))
      s.touchWork.push_back(e);
  s.heldFingers.clear();
  s.refusedFingers.clear();
  for (const Ev& e : s.touchWork) {
    if (Contains(s.heldFingers, e.id)) {
      s.touchBacklog.push_back(e);
      continue;
    }
    Touch* t = FindTouch(e.id);
    switch (e.type) {
      case EvType::Down:
        if (t && HasEnded(*t)) {
          s.heldFingers.push_back(e.id);
          s.touchBacklog.push_back(e);
        } else if (t) {
          t->position = e.pos;  // a second down without an up
        } else if (!s.multiTouch && !s.touches.empty()) {
          s.refusedFingers.push_back(e.id);
        } else {
          Touch nt;
          nt.fingerId = e.id;
          nt.position = nt.rawPosition = e.pos;
          nt.deltaTime = dt;
          nt.phase = TouchPhase::Began;
          nt.tapCount = e.tapCount > 0 ? e.tapCount : CountTap(e.id, e.pos);
          s.touches.push_back(nt);
        }
        break;
      case EvType::Move:
        if (t && !HasEnded(*t)) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
          t->deltaTime = dt;
          if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
        break;
      case EvType::Up:
      case EvType::Cancel:
        if (!t || HasEnded(*t)) break;
        if (t->phase == TouchPhase::Began) {
          s.heldFingers.push_back(e.id);
          s.touchBacklog.push_back(e);
          break;
        }
        if (e.type == EvType::Up) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
        }
        t->deltaTime = dt;
        t->phase = e.type == EvType::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        if (e.type == EvType::Up) RememberTap(*t);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// ---- injection ----------------------------------------------------------------

void Input::InjectPointerDown(int id, const Vector2& pos) { Push(EvType::Down, id, pos); }
void Input::InjectPointerMove(int id, const Vector2& pos) { Push(EvType::Move, id, pos); }
void Input::InjectPointerUp(int id, const Vector2& pos) { Push(EvType::Up, id, pos); }
void Input::InjectPointerCancel(int id) { Push(EvType::Cancel, id, Vector2(0.0f)); }
void Input::InjectTouch(int fingerId, TouchPhase phase, const Vector2& pos, int tapCount) {
  if (fingerId < 0) return;  // the negative ids are the mouse's
  switch (phase) {
    case TouchPhase::Began: Push(EvType::Down, fingerId, pos, KeyCode::None, tapCount); break;
    case TouchPhase::Moved: Push(EvType::Move, fingerId, pos); break;
    case TouchPhase::Stationary: EnsureHook(); break;
    case TouchPhase::Ended: Push(EvType::Up, fingerId, pos); break;
    case TouchPhase::Canceled: Push(EvType::Cancel, fingerId, pos); break;
  }
}
void Input::InjectText(std::string text) {
  auto& s = S();
  const int index = static_cast<int>(s.texts.size());
  s.texts.push_back({std::move(text), s.keyEventsQueued});
  Push(EvType::Text, index, Vector2(0.0f));
}

void Input::InjectKeyDown(KeyCode key) { Push(EvType::KeyDown, 0, Vector2(0.0f), key); }
void Input::InjectKeyUp(KeyCode key) { Push(EvType::KeyUp, 0, Vector2(0.0f), key); }

void Input::InjectKeyEvent(KeyCode key, int modifiers, char32_t character) {
  EnsureHook();
  KeyEvent e;
  e.keyCode = key;
  e.modifiers = modifiers;
  e.character = character;
  S().keyEvents.push_back(std::move(e));
  ++S().keyEventsQueued;
}

void Input::InjectCommand(std::string name, bool execute) {
  EnsureHook();
  KeyEvent e;
  e.type = execute ? KeyEvent::Type::ExecuteCommand : KeyEvent::Type::ValidateCommand;
  e.commandName = std::move(name);
  S().keyEvents.push_back(std::move(e));
  ++S().keyEventsQueued;
}

bool Input::PopKeyEvent(KeyEvent& out) {
  auto& s = S();
  if (s.keyEvents.empty() || s.keyEventsTaken >= s.keyEventsUpTo) return false;
  out = std::move(s.keyEvents.front());
  s.keyEvents.pop_front();
  ++s.keyEventsTaken;
  return true;
}

int Input::pendingKeyEvents() { return static_cast<int>(S().keyEvents.size()); }
const std::string& Input::compositionString() { return S().composition; }
void Input::SetCompositionString(std::string text) { S().composition = std::move(text); }
const std::string& GUIUtility::systemCopyBuffer() { return S().clipboard; }
void GUIUtility::set_systemCopyBuffer(std::string text) { S().clipboard = std::move(text); }

void Input::EnsureFrameHook() { EnsureHook(); }

void Input::ProcessFrame() {
  auto& s = S();
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.mouseReleased.fill(false);
  s.keysDown.fill(false);
  s.keysUp.fill(false);
  for (auto& [id, p] : s.pointers) {
    p.seenThisFrame = false;
    p.data.delta = Vector2(0.0f);
    if (id >= 0 && !p.pressed) p.data.set_pointerCurrentRaycast(nullptr);
  }
  Canvas::UpdateAllRoots();

  // Events injected by handlers while this runs wait for the next frame.
  std::swap(s.work, s.queue);
  s.queue.clear();
  std::swap(s.workTexts, s.texts);
  s.texts.clear();
  const float dt = Time::unscaledDeltaTime();
  s.acceleration = s.pendingAcceleration;
  s.gyro = s.pendingGyro;
  ApplyTouchEvents(dt);
  for (const Ev& e : s.work) {
    // With the UI's event systems switched off (also by a handler of an
    // earlier event), no pointer reaches the UI: a press held from before
    // ends as a cancel (its up, no click).
    const bool uiOff = EventSystem::AllSwitchedOff();
    const int button = MouseButtonOf(e.id);
    switch (e.type) {
      case EvType::Down: {
        if (e.id >= 0 && Contains(s.refusedFingers, e.id)) break;
        if (button >= 0) {
          s.mouse[button] = true;
          s.mouseDown[button] = true;
          s.mousePressPos[button] = e.pos;
          s.mousePos = e.pos;
        }
        if (!uiOff) UiDown(e.id, e.pos);
        break;
      }
      case EvType::Move: {
        if (button >= 0 || e.id == -1) s.mousePos = e.pos;
        if (!uiOff) UiMove(e.id, e.pos);
        break;
      }
      case EvType::Up:
      case EvType::Cancel: {
        const bool cancel = e.type == EvType::Cancel;
        if (button >= 0 && s.mouse[button]) {
          s.mouse[button] = false;
          s.mouseUp[button] = true;
          s.mouseReleased[button] = !cancel;
          if (!cancel) s.mousePos = e.pos;
        }
        if (uiOff)
          UiRelease(e.id, nullptr, true);
        else
          UiRelease(e.id, cancel ? nullptr : &e.pos, cancel);
        break;
      }
      case EvType::Text: {
        if (e.id < 0 || static_cast<std::size_t>(e.id) >= s.workTexts.size()) break;
        const State::Typed& typed = s.workTexts[static_cast<std::size_t>(e.id)];
        // The keys that came before the text go in first (a Backspace
        // before a typed "q" must not take the "q"); one of them may end the edit.
        if (InputField* field = InputField::focused(); field && s.keyEventsTaken < typed.keysBefore) {
          s.keyEventsUpTo = typed.keysBefore;
          struct Lift {  // also when a listener of the edit throws
            ~Lift() { S().keyEventsUpTo = std::numeric_limits<std::uint64_t>::max(); }
          } lift;
          field->OnUpdateSelected();
        }
        if (InputField* field = InputField::focused()) field->AppendText(typed.text);
        break;
      }
      case EvType::KeyDown: {
        const int k = static_cast<int>(e.key);
        if (k > 0 && k < kKeys && !s.keys[k]) {
          s.keys[k] = true;
          s.keysDown[k] = true;
        }
        break;
      }
      case EvType::KeyUp: {
        const int k = static_cast<int>(e.key);
        if (k > 0 && k < kKeys && s.keys[k]) {
          s.keys[k] = false;
          s.keysUp[k] = true;
        }
        break;
      }
    }
  }
  s.work.clear();
  // The field that has the keyboard takes its editing events.
  // Events a field left when its edit ended are dropped with the keyboard.
  if (InputField* field = InputField::focused()) field->OnUpdateSelected();
  if (!InputField::focused()) {
    s.keyEventsTaken += s.keyEvents.size();
    s.keyEvents.clear();
  }
}

const std::vector<Touch>& Input::touches() { return S().touches; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
  return t[static_cast<std::size_t>(index)];
}
bool Input::multiTouchEnabled() { return S().multiTouch; }

Vector3 Input::acceleration() { return S().acceleration; }
void Input::SetAcceleration(const Vector3& g) {
  EnsureHook();
  S().pendingAcceleration = g;
}
Gyroscope& Input::gyro() { return S().gyroscope; }
void Input::SetGyro(const GyroReading& r) {
  EnsureHook();
  S().pendingGyro = r;
}
GyroReading Input::gyroReading() { return S().gyro; }

Quaternion Gyroscope::attitude() const { return enabled ? S().gyro.attitude : kIdentity; }
Vector3 Gyroscope::rotationRate() const { return enabled ? S().gyro.rotationRate : Vector3(0.0f); }
Vector3 Gyroscope::rotationRateUnbiased() const { return rotationRate(); }
Vector3 Gyroscope::gravity() const { return enabled ? S().gyro.gravity : Vector3(0.0f); }
Vector3 Gyroscope::userAcceleration() const { return enabled ? S().gyro.userAcceleration : Vector3(0.0f); }
void Input::set_multiTouchEnabled(bool on) { S().multiTouch = on; }

bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouse[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[static_cast<std::size_t>(b)]; }
Vector3 Input::mousePosition() { return {S().mousePos, 0.0f}; }
bool Input::GetMouseRelease(int b, Vector2& pressPosition, Vector2& releasePosition) {
  if (b < 0 || b >= 3 || !S().mouseReleased[static_cast<std::size_t>(b)]) return false;
  pressPosition = S().mousePressPos[static_cast<std::size_t>(b)];
  releasePosition = S().mousePos;
  return true;
}

bool Input::GetKey(KeyCode k) {
  const int i = static_cast<int>(k);
  return i > 0 && i < kKeys && S().keys[static_cast<std::size_t>(i)];
}
bool Input::GetKeyDown(KeyCode k) {
  const int i = static_cast<int>(k);
  return i > 0 && i < kKeys && S().keysDown[static_cast<std::size_t>(i)];
}
bool Input::GetKeyUp(KeyCode k) {
  const int i = static_cast<int>(k);
  return i > 0 && i < kKeys && S().keysUp[static_cast<std::size_t>(i)];
}
bool Input::anyKey() {
  const auto& s = S();
  return std::any_of(s.keys.begin(), s.keys.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouse.begin(), s.mouse.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  const auto& s = S();
  return std::any_of(s.keysDown.begin(), s.keysDown.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

const PointerEventData* Input::GetPointerEventData(int id) {
  auto it = S().pointers.find(id);
  return it == S().pointers.end() ? nullptr : &it->second.data;
}

GameObject* Input::RaycastUI(const Vector2& pos) { return Raycast(pos); }

bool Input::InjectTapOn(const GameObject* go) {
  if (!go || !go->activeInHierarchy()) return false;
  const Vector2 at = RectTransformUtility::ScreenCentreOf(go);
  for (const GameObject* g = RaycastUI(at); g; g = g->transform()->parent() ? g->transform()->parent()->gameObject() : nullptr) {
    if (g == go) {
      InjectTap(0, at);
      return true;
    }
  }
  return false;
}

std::vector<GameObject*> Input::RaycastAllUI(const Vector2& pos) {
  Canvas::UpdateAllRoots();
  std::vector<std::pair<DrawOrderKey, GameObject*>> hits;
  DrawOrderKey key;
  for (const Graphic* g : Graphic::liveGraphics())
    if (Hits(*g, pos, key)) hits.emplace_back(key, g->gameObject());
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return DrawOrderKey::Above(a.first, b.first); });
  std::vector<GameObject*> out;
  for (auto& h : hits) out.push_back(h.second);
  return out;
}

void Input::Reset() {
  auto& s = S();
  const bool hooked = s.hooked;
  s.queue.clear();
  s.work.clear();
  s.texts.clear();
  s.workTexts.clear();
  s.touches.clear();
  s.touchBacklog.clear();
  s.touchWork.clear();
  s.heldFingers.clear();
  s.refusedFingers.clear();
  s.lastTaps.clear();
  s.acceleration = s.pendingAcceleration = Vector3(0.0f, 0.0f, -1.0f);
  s.gyro = s.pendingGyro = GyroReading{};
  s.gyroscope = Gyroscope{};
  s.mouse.fill(false);
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.mouseReleased.fill(false);
  s.mousePos = Vector2(0.0f);
  s.keys.fill(false);
  s.keysDown.fill(false);
  s.keysUp.fill(false);
  s.pointers.clear();
  s.keyEvents.clear();
  s.keyEventsQueued = s.keyEventsTaken = 0;
  s.keyEventsUpTo = std::numeric_limits<std::uint64_t>::max();
  s.composition.clear();
  s.clipboard.clear();
  s.multiTouch = true;
  s.hooked = hooked;
  s.lastFrame = 0;
}

// ---- event system and rect utilities -------------------------------------------

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto& ps = S().pointers;
  auto it = ps.find(pointerId);
  if (it == ps.end() && pointerId == -1) it = ps.find(0);
  if (it == ps.end()) return false;
  // Scene objects under the pointer (through a physics raycaster) are not UI.
  return it->second.data.pointerCurrentRaycast() != nullptr && !it->second.overScene;
}

namespace {
// The camera through which a rect's canvas is seen (null: overlay pixels);
// false when a world-space canvas has none.
bool CanvasCamera(const RectTransform* rect, const Camera*& cam) {
  const Canvas* canvas = rect->gameObject()->GetComponentInParent<Canvas>();
  const Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
  if (root && root->renderMode != RenderMode::ScreenSpaceOverlay) {
    if (!cam) cam = root->worldCamera();
    if (!cam && root->renderMode == RenderMode::WorldSpace) cam = Camera::main();
    if (!cam && root->renderMode == RenderMode::WorldSpace) return false;
  } else {
    cam = nullptr;  // overlay UI needs no camera
  }
  return true;
}
}  // namespace

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screen,
                                                             const Camera* cam, Vector2& local) {
  if (!rect || !CanvasCamera(rect, cam)) return false;
  return LocalPoint(rect, screen, cam, local);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screen,
                                                             const Camera* cam, Vector3& world) {
  Vector2 local;
  if (!rect || !CanvasCamera(rect, cam) || !LocalPoint(rect, screen, cam, local)) return false;
  world = rect->TransformPoint(Vector3(local, 0.0f));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screen,
                                                       const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screen, cam, local)) return false;
  return rect->rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const Vector3& world) {
  if (!cam) return Vector2(world);
  return Vector2(cam->WorldToScreenPoint(world));
}

Vector2 RectTransformUtility::ScreenCentreOf(const GameObject* go) {
  auto* rect = dynamic_cast<const RectTransform*>(go->transform());
  const Canvas* canvas = go->GetComponentInParent<Canvas>();
  const Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->worldCamera() : nullptr;
  const Vector3 centre = rect ? rect->TransformPoint(Vector3(rect->rect().center(), 0.0f)) : go->transform()->position();
  return WorldToScreenPoint(cam, centre);
}

namespace {
// Queued and held input.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::Input", engine::reset_rank::kEngine + 3, [] { Input::Reset(); }};
}  // namespace

}  // namespace engine
